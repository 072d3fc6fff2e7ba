// The application library's entry point, run by the engine with the host's
// arguments (which it does not read).
#include "app/ostrel_app.h"
#include "base/platform/macos_menu_hook.h"
#include "core/auth/deep_link_stream.h"
#include "providers/app_providers.h"
#include "widgets/platform/keyboard_state_guard.h"

#include <QApplication>
#include <QVBoxLayout>

extern "C" __attribute__((visibility("default"))) int ostrel_app_main(int argc, const char *const *argv,
                                                                      void *view) {
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application)
        return 1; // the host must have made the widget application

    installKeyboardStateGuard();
    ensureMacosMenuChannelRegistered();

    auto *parent = static_cast<QWidget *>(view);
    auto *providers = new AppProviders(parent ? static_cast<QObject *>(parent) : application);
    AppProviders::setCurrent(providers);
    // The root view reads the controller through its provider; the screens
    // below get it from the root view.
    auto *root = new OstrelApp(ostrelControllerProvider(), parent);
    if (parent) {
        auto *layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
    } else {
        root->show();
    }
    return 0;
}

// Deep links of the app's scheme, handed over by the host.
extern "C" __attribute__((visibility("default"))) void ostrel_app_deliver_deep_link(const char *url) {
    DeepLinkStream::instance()->deliverText(QString::fromUtf8(url));
}
