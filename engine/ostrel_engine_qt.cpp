// The engine layer over Qt: the host's only way into the application. It
// loads the application library, mounts its root view into a view widget
// and reports the first painted frame.
#define OSTREL_ENGINE_IMPLEMENTATION
#include "ostrel_engine.h"

#include <QApplication>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <memory>

// Carries an embedding host from a project description to a painted Qt widget. Creating an engine
// resolves the paths, loads the library and looks up its symbols, but runs nothing; the entry
// point runs either without a view or with the widget that a view controller makes. From then on
// the controller owns the engine, so the host destroys the controller and not both. A frame
// watcher inside the engine sees the widget's paint events and answers the host's next-frame
// request.
Q_LOGGING_CATEGORY(lcEngine, "ostrel.engine")

namespace {

// The application library's entry point: mounts the root view into `view`.
using AppEntryPoint = int (*)(int argc, const char *const *argv, void *view);
// Where the application takes deep links.
using AppDeepLinkSink = void (*)(const char *url);

constexpr const char kDefaultEntryPoint[] = "ostrel_app_main";

// An empty or null path stays empty instead of turning into the executable's directory. With the
// program in /opt/app, "data/x" becomes /opt/app/data/x.
QString resolvePath(const char *path) {
    const QString text = QString::fromUtf8(path ? path : "");
    if (text.isEmpty() || QDir::isAbsolutePath(text))
        return text;
    return QDir(QCoreApplication::applicationDirPath()).filePath(text);
}

// Fires the next-frame callback once the view has painted.
class FrameWatcher : public QObject {
public:
    OstrelNextFrameCallback callback = nullptr;
    void *userData = nullptr;

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && callback) {
            // After the paint has finished, not inside it.
            QTimer::singleShot(0, this, [this] {
                // Several paints may queue several timers before the first one runs; the first
                // takes the callback and the others find null, so one registration fires once.
                // Both fields are emptied before the call, so the callback may register a
                // successor without having it wiped afterwards.
                auto fire = std::exchange(callback, nullptr);
                if (fire)
                    fire(std::exchange(userData, nullptr));
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

struct OstrelPluginRegistrarState {
    QByteArray name;
    // Points back without owning: the engine holds its registrars.
    OstrelEngine engine;
};

struct OstrelViewState {
    // Turns null by itself when the widget is deleted elsewhere, for instance by a Qt parent the
    // host gave it.
    QPointer<QWidget> widget;
};

struct OstrelEngineState {
    QString assetsPath;
    QString icuDataPath;
    QLibrary library;
    AppEntryPoint entryPoint = nullptr;
    AppDeepLinkSink deepLinkSink = nullptr;
    QByteArrayList arguments;
    // Points into the buffers of `arguments`, which must not change once this is filled. No null
    // entry ends it, so the entry point has to go by the count.
    std::vector<const char *> argv;
    QHash<QByteArray, std::shared_ptr<OstrelPluginRegistrarState>> registrars;
    QByteArrayList registrarOrder;
    FrameWatcher frames;
    bool ran = false;
};

struct OstrelViewControllerState {
    OstrelEngine engine = nullptr;
    OstrelViewState view;
};

extern "C" {

OstrelEngine ostrel_engine_create(const OstrelEngineProject *project) {
    // A caller built with a smaller struct is refused, since reading the later fields would run
    // past its end; a larger one passes.
    if (!project || project->struct_size < sizeof(OstrelEngineProject))
        return nullptr;
    // Held by the unique_ptr so that each early return below frees the half-built engine.
    auto engine = std::make_unique<OstrelEngineState>();
    engine->assetsPath = resolvePath(project->assets_path);
    engine->icuDataPath = resolvePath(project->icu_data_path);
    const QString libraryPath = resolvePath(project->app_library_path);
    if (!QFileInfo::exists(libraryPath)) {
        qCWarning(lcEngine).noquote() << "application library not found:" << libraryPath;
        return nullptr;
    }
    engine->library.setFileName(libraryPath);
    if (!engine->library.load()) {
        qCWarning(lcEngine).noquote()
            << "cannot load the application library:" << engine->library.errorString();
        return nullptr;
    }
    const char *entryName = project->entry_point ? project->entry_point : kDefaultEntryPoint;
    engine->entryPoint = reinterpret_cast<AppEntryPoint>(engine->library.resolve(entryName));
    if (!engine->entryPoint) {
        qCWarning(lcEngine) << "the application library has no entry point" << entryName;
        return nullptr;
    }
    // Optional: without this symbol the engine is still created, and delivering a deep link
    // returns false.
    engine->deepLinkSink =
        reinterpret_cast<AppDeepLinkSink>(engine->library.resolve("ostrel_app_deliver_deep_link"));
    for (int i = 0; i < project->entry_point_argc; ++i)
        engine->arguments << QByteArray(project->entry_point_argv[i]);
    for (const QByteArray &argument : std::as_const(engine->arguments))
        engine->argv.push_back(argument.constData());
    return engine.release();
}

bool ostrel_engine_run(OstrelEngine engine) {
    if (!engine || engine->ran)
        return false;
    // Set before the call, so a failed run cannot be repeated and a nested one is refused. The
    // null view tells the entry point that there is nothing to mount into.
    engine->ran = true;
    return engine->entryPoint(int(engine->argv.size()), engine->argv.data(), nullptr) == 0;
}

void ostrel_engine_destroy(OstrelEngine engine) {
    delete engine; // the library stays loaded: Qt objects of the app may still be queued
}

OstrelViewController ostrel_view_controller_create(int width, int height, OstrelEngine engine) {
    if (!engine)
        return nullptr;
    auto controller = std::make_unique<OstrelViewControllerState>();
    controller->engine = engine;
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("ostrelEngineView"));
    view->resize(std::max(1, width), std::max(1, height));
    // Installed before the entry point runs, so a paint during mounting is seen too.
    view->installEventFilter(&engine->frames);
    controller->view.widget = view;
    // Keeps a later ostrel_engine_run from starting the entry point a second time.
    engine->ran = true;
    if (engine->entryPoint(int(engine->argv.size()), engine->argv.data(), view) != 0) {
        // Any result but 0 is a failure. The engine is freed here too, so the caller must not
        // touch its handle after a null return.
        delete view;
        ostrel_engine_destroy(engine);
        return nullptr;
    }
    return controller.release();
}

void ostrel_view_controller_destroy(OstrelViewController controller) {
    if (!controller)
        return;
    // The view goes first, while the engine whose watcher filters its events still exists. If the
    // widget is already gone this deletes null, which does nothing.
    delete controller->view.widget.data();
    ostrel_engine_destroy(controller->engine);
    delete controller;
}

OstrelEngine ostrel_view_controller_get_engine(OstrelViewController controller) {
    return controller ? controller->engine : nullptr;
}

OstrelView ostrel_view_controller_get_view(OstrelViewController controller) {
    // Points into the controller, so the handle ends with it, even if the widget is deleted
    // earlier.
    return controller ? &controller->view : nullptr;
}

void ostrel_view_controller_force_redraw(OstrelViewController controller) {
    if (!controller || !controller->view.widget)
        return;
    // Either branch brings a paint event to the view, which is what a registered next-frame
    // callback waits for.
    QWidget *view = controller->view.widget;
    if (view->isVisible())
        view->update();
    else
        view->grab(); // a hidden view draws its frame off screen, so the host can show it ready
}

OstrelNativeWindow ostrel_view_get_native_window(OstrelView view) {
    // The handle is a QWidget pointer, not a window id; the host must cast it back to exactly that
    // type.
    return view ? static_cast<QWidget *>(view->widget.data()) : nullptr;
}

bool ostrel_engine_process_window_message(OstrelEngine, OstrelNativeWindow, uint32_t, uintptr_t, intptr_t,
                                          intptr_t *) {
    return false; // Qt delivers its own window events; there are no raw messages to offer
}

void ostrel_engine_reload_system_fonts(OstrelEngine) {
    // fontconfig notices new fonts itself.
}

void ostrel_engine_set_next_frame_callback(OstrelEngine engine, OstrelNextFrameCallback callback,
                                           void *userData) {
    if (!engine)
        return;
    // A null callback cancels the pending one. Nothing is repainted here, so on an idle view the
    // callback waits for the next paint.
    engine->frames.callback = callback;
    engine->frames.userData = userData;
}

OstrelPluginRegistrar ostrel_engine_get_plugin_registrar(OstrelEngine engine, const char *pluginName) {
    if (!engine || !pluginName || !*pluginName)
        return nullptr;
    const QByteArray name(pluginName);
    // The lookup inserts an empty entry for a new name, filled below; a known name gives the same
    // handle again. Registrars live on the heap, so handles survive the hash growing.
    auto &registrar = engine->registrars[name];
    if (!registrar) {
        registrar = std::make_shared<OstrelPluginRegistrarState>(OstrelPluginRegistrarState{name, engine});
        engine->registrarOrder << name;
        qCDebug(lcEngine) << "plugin registrar" << name;
    }
    return registrar.get();
}

bool ostrel_engine_deliver_deep_link(OstrelEngine engine, const char *url) {
    if (!engine || !engine->deepLinkSink || !url)
        return false;
    engine->deepLinkSink(url);
    // Means the link was handed over; the sink returns nothing, so whether it was accepted is
    // unknown.
    return true;
}

uint32_t ostrel_get_dpi_for_monitor(OstrelNativeMonitor monitor) {
    // A monitor handle is a QScreen pointer here, and null means the primary screen. Adding 0.5
    // rounds to the nearest whole: a ratio of 1.33 gives 127.68, so 128.
    const QScreen *screen = monitor ? static_cast<QScreen *>(monitor) : QGuiApplication::primaryScreen();
    return screen ? uint32_t(96 * screen->devicePixelRatio() + 0.5) : 96;
}

void ostrel_resync_output_streams(void) {
    std::fflush(stdout);
    std::fflush(stderr);
}

} // extern "C"
