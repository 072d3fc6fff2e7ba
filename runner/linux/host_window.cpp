/*
 * Puts the engine's view into a Qt window and turns an ordinary close into hiding behind a tray
 * icon. closeEvent() chooses between hiding and ending the event loop, guided by the quit and
 * session flags and by whether a tray exists. The window takes over the view controller it is
 * given and destroys it in its destructor. The free functions serve the start-up before that: they
 * register the plugins and work out the first geometry.
 */
#include "host_window.h"

#include "window_geometry.h"

#include "core/media/image_pixels.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QResource>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

// The loop in RegisterHostPlugins() stops at the null entry, so it must stay last; the array's
// order is the order of registration.
constexpr const char *kPluginNames[] = {"DeepLinkPlugin", "FileDialogPlugin", "FirebaseCorePlugin",
                                        "UrlOpenerPlugin", nullptr};

} // namespace

const char *const *HostPluginNames() {
    return kPluginNames;
}

void RegisterHostPlugins(OstrelEngine engine) {
    // Each plugin attaches through its registrar; on this platform they are
    // small layers with nothing more to set up (Qt opens URLs and dialogs).
    for (const char *const *name = kPluginNames; *name; ++name)
        ostrel_engine_get_plugin_registrar(engine, *name);
}

QRect InitialWindowGeometry(const QRect &workArea) {
    // Qt's geometry is in logical pixels already, so the scale is 1.
    const window_geometry::Rect work{workArea.left(), workArea.top(), workArea.left() + workArea.width(),
                                     workArea.top() + workArea.height()};
    const window_geometry::Size size = window_geometry::InitialSize(window_geometry::kBaseDpi, work);
    const window_geometry::Rect placed =
        window_geometry::Centred(work, {0, 0, long(size.width), long(size.height)});
    return QRect(int(placed.left), int(placed.top), int(placed.Width()), int(placed.Height()));
}

// Stands outside any namespace because Q_INIT_RESOURCE cannot be used inside one. It must run
// before loadWindowIcon() looks the icon up.
static void initRunnerResources() {
    Q_INIT_RESOURCE(runner); // the icon lives in this static library
}

HostWindow::HostWindow(OstrelViewController controller, Options options, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_options(std::move(options)) {
    initRunnerResources();
    setObjectName(QStringLiteral("hostWindow"));
    loadWindowIcon();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view =
        static_cast<QWidget *>(ostrel_view_get_native_window(ostrel_view_controller_get_view(controller)));
    if (view)
        layout->addWidget(view);
}

void HostWindow::loadWindowIcon() {
    // The pixels were decoded at build time (icon_pixels.cpp): copied, not decoded.
    QImage image =
        imageFromPixelsData(QResource(QStringLiteral(":/runner/app_icon.argb32")).uncompressedData(),
                            QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    applyWindowIcon(QIcon(QPixmap::fromImage(std::move(image))));
}

void HostWindow::applyWindowIcon(const QIcon &icon) {
    setWindowIcon(icon);
    if (m_tray)
        m_tray->setIcon(icon);
}

HostWindow::~HostWindow() {
    removeTrayIcon();
    if (m_controller) {
        // The view belongs to the controller, not to this window's layout.
        auto *view = static_cast<QWidget *>(
            ostrel_view_get_native_window(ostrel_view_controller_get_view(m_controller)));
        // ~QWidget deletes the children still attached, and addWidget() made the view one of them,
        // so it is detached first.
        if (view)
            view->setParent(nullptr);
        ostrel_view_controller_destroy(m_controller);
    }
}

bool HostWindow::trayIconVisible() const {
    return m_tray && m_tray->isVisible();
}

void HostWindow::closeEvent(QCloseEvent *event) {
    // An empty trayAvailable function counts as having no tray.
    const bool trayAvailable = m_options.trayAvailable ? m_options.trayAvailable() : false;
    if (m_quitting || m_sessionEnding || !trayAvailable) {
        // Without a tray there would be no way back to a hidden window.
        removeTrayIcon();
        event->accept();
        // main() switches off quitting on the last closed window, so the loop has to be ended
        // here.
        QApplication::exit(0);
        return;
    }
    // Ignoring the event keeps Qt from closing the window; it is only hidden and the engine stays
    // alive.
    event->ignore();
    hide();
    showTrayIcon();
}

// Icon and menu are built at the first hide and reused later. removeTrayIcon() only hides them, so
// a non-null m_tray does not mean that the icon is visible.
void HostWindow::showTrayIcon() {
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(windowIcon(), this);
        m_tray->setToolTip(windowTitle());
        m_trayMenu = new QMenu(this);
        QAction *open = m_trayMenu->addAction(QStringLiteral("打开"));
        open->setObjectName(QStringLiteral("trayOpenAction"));
        QAction *quit = m_trayMenu->addAction(QStringLiteral("退出"));
        quit->setObjectName(QStringLiteral("trayQuitAction"));
        connect(open, &QAction::triggered, this, &HostWindow::restoreFromTray);
        connect(quit, &QAction::triggered, this, &HostWindow::quitFromTray);
        m_tray->setContextMenu(m_trayMenu);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // A right click arrives with another reason and is left to the context menu.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                restoreFromTray();
        });
    }
    m_tray->show();
}

void HostWindow::removeTrayIcon() {
    if (m_tray)
        m_tray->hide();
}

void HostWindow::restoreFromTray() {
    removeTrayIcon();
    showNormal();
    raise();
    activateWindow();
}

void HostWindow::quitFromTray() {
    // Must be set before close(), which runs closeEvent() at once and would otherwise hide the
    // window again.
    m_quitting = true;
    removeTrayIcon();
    close();
}
