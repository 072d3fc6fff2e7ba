/*
 * Brings up a controller session and a window on top of it, then offers lookups for modals, views,
 * buttons and toasts. open() must succeed before any lookup, since window and navigator are null
 * until it has built them. It settles the session first, signed in or merely initialized, and then
 * nests the widgets: background, optional keyboard dismissal, messenger, navigator.
 */
#pragma once
// A window with the root navigator and message area, as the root view has
// them, over a controller against the dev service.
#include "code_cooldown_probe.h"
#include "network_idle.h"
#include "state_fixture.h"

#include "screens/email_auth_screen.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/dismiss_keyboard.h"
#include "widgets/common/snack_bar.h"
#include "widgets/layout/app_background.h"
#include "widgets/theme/apply_app_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

struct SettingsRig : StateRig {
    // Being a member of the derived struct, the window and its child widgets are destroyed before
    // StateRig and its controller.
    std::unique_ptr<QWidget> window;
    AppNavigator *navigator = nullptr;
    AppMessenger *messenger = nullptr;
    // The root view's keyboard dismissal around the routes, set before open().
    bool keyboardDismissal = false;

    bool open(const DevCertificates &certificates, bool signedIn, QSize size = QSize(1200, 860),
              const QString &locale = QStringLiteral("zh_CN")) {
        if (!setUp(certificates))
            return false;
        if (signedIn)
            signIn();
        else
            awaitSync(controller->initialize());
        window = std::make_unique<QWidget>();
        window->setLocale(QLocale(locale));
        window->resize(size);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        messenger = new AppMessenger;
        navigator = new AppNavigator;
        messenger->setContent(navigator);
        QWidget *routes = messenger;
        // The wrapper goes outside the messenger, so it encloses the message area as well as the
        // routes.
        if (keyboardDismissal)
            routes = new DismissKeyboard(messenger);
        column->addWidget(new AppBackground(routes, window.get()));
        appNavigatorKey().attach(navigator);
        appMessengerKey().attach(messenger);
        navigator->setHome(new QWidget);
        window->show();
        // False if the window isn't exposed within Qt's default timeout. This waits for exposure
        // only, not for network traffic to settle.
        return QTest::qWaitForWindowExposed(window.get());
    }

    AppModalEntry *topModal() const {
        const auto entries = navigator->entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (auto *modal = qobject_cast<AppModalEntry *>(*it))
                return modal;
        return nullptr;
    }
    int entryCount() const { return int(navigator->entries().size()); }

    // The newest match: what was opened later lies above.
    template <typename T> T *find(const QString &name) const {
        const auto all = window->findChildren<T *>(name);
        return all.isEmpty() ? nullptr : all.last();
    }
    template <typename T> T *findView() const {
        // Matches by type alone, subclasses included, so choose a T specific enough that the last
        // hit is the wanted view.
        const auto all = window->findChildren<T *>();
        return all.isEmpty() ? nullptr : all.last();
    }
    QPushButton *dialogButton(const char *name) const {
        // Limits the search to the uppermost modal, so a button of the same name in a dialog
        // beneath is not returned.
        AppModalEntry *modal = topModal();
        return modal ? modal->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
    }
};

inline QString toastText() {
    AppToast *toast = currentAppToast();
    return toast ? toast->message() : QString();
}

inline void clearToast() {
    // Deleting null does nothing, so this may be called with no toast up.
    delete currentAppToast();
}

inline void typeInto(QLineEdit *field, const QString &text) {
    field->clear();
    field->insert(text);
}
