// ostrel: the Linux host. Builds the engine project from the data directory
// next to the executable, opens the main window and runs the event loop.
#include "deep_link_relay.h"
#include "host_window.h"
#include "ostrel_engine.h"

#include <QApplication>
#include <QScreen>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ostrel"));
    QApplication::setApplicationName(QStringLiteral("ostrel"));
    QApplication::setApplicationVersion(QStringLiteral(OSTREL_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start only hands its link to the program that is running.
    const QString startLink = DeepLinkRelay::linkFromArguments(QApplication::arguments().mid(1));
    if (!startLink.isEmpty() && DeepLinkRelay::handToRunningInstance(startLink)) {
        std::fprintf(stderr, "ostrel: deep link handed to the running program\n");
        return 0;
    }

    // Every argument after the program name goes to the entry point as UTF-8.
    std::vector<QByteArray> arguments;
    for (const QString &argument : QApplication::arguments().mid(1))
        arguments.push_back(argument.toUtf8());
    std::vector<const char *> argumentPointers;
    for (const QByteArray &argument : arguments)
        argumentPointers.push_back(argument.constData());

    OstrelEngineProject project{};
    project.struct_size = sizeof project;
    project.assets_path = "data/assets";
    project.icu_data_path = "data/icudtl.dat";
    project.app_library_path = "data/app.so";
    project.entry_point_argc = int(argumentPointers.size());
    project.entry_point_argv = argumentPointers.data();
    OstrelEngine engine = ostrel_engine_create(&project);
    if (!engine) {
        std::fprintf(stderr, "ostrel: the engine could not be created (is data/app.so there?)\n");
        return 1;
    }

    const QRect workArea = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                         : QRect(0, 0, 1920, 1080);
    const QRect geometry = InitialWindowGeometry(workArea);
    const qreal ratio =
        QApplication::primaryScreen() ? QApplication::primaryScreen()->devicePixelRatio() : 1.0;
    OstrelViewController controller =
        ostrel_view_controller_create(int(geometry.width() * ratio), int(geometry.height() * ratio), engine);
    if (!controller) {
        std::fprintf(stderr, "ostrel: the engine view could not be created\n");
        return 1;
    }
    RegisterHostPlugins(ostrel_view_controller_get_engine(controller));

    // The deep-link plugin's part on this platform: links from later starts
    // and the one this start was given.
    OstrelEngine running = ostrel_view_controller_get_engine(controller);
    DeepLinkRelay relay([running](const QString &link) {
        std::fprintf(stderr, "ostrel: deep link received (%lld bytes)\n",
                     static_cast<long long>(link.size()));
        ostrel_engine_deliver_deep_link(running, link.toUtf8().constData());
    });
    if (!relay.listen())
        std::fprintf(stderr, "ostrel: cannot take deep links from later starts\n");
    if (!startLink.isEmpty())
        QTimer::singleShot(0, [running, startLink] {
            ostrel_engine_deliver_deep_link(running, startLink.toUtf8().constData());
        });

    HostWindow window(controller, {[] { return QSystemTrayIcon::isSystemTrayAvailable(); }});
    window.setGeometry(geometry);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager &) { window.beginSessionEnd(); });

    // Shown at once: Qt paints the view in the window's first expose, so
    // the first frame is drawn once, in the window. Drawing it off screen
    // first and showing the window afterwards paid for that frame twice.
    window.show();

    return app.exec();
}
