#pragma once
// The support page in a window with the root navigator, on a controller
// against the dev service.
#include "../state/state_fixture.h"
#include "cjk_fonts.h"
#include "network_idle.h"
#include "screens/channel_customer_service_page.h"
#include "state/support_chat_state.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/snack_bar.h"
#include "widgets/feed/reader_url_opener.h"
#include "widgets/layout/app_background.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QVBoxLayout>

struct SupportChatRig : StateRig {
    std::unique_ptr<QWidget> window;
    AppNavigator *navigator = nullptr;
    ChannelCustomerServicePage *page = nullptr;
    int loginRequests = 0;

    bool open(const DevCertificates &certificates, bool signedIn, QSize size = QSize(1440, 900),
              const QString &locale = QStringLiteral("en"), bool active = true) {
        if (!setUp(certificates))
            return false;
        if (signedIn)
            signIn();
        else
            awaitSync(controller->initialize());
        showPage(!signedIn, signedIn && active, size, locale);
        return true;
    }

    // The window with the page, for a rig already set up (and signed in).
    void showPage(bool guestMode = false, bool active = true, QSize size = QSize(1440, 900),
                  const QString &locale = QStringLiteral("en")) {
        window = std::make_unique<QWidget>();
        window->setLocale(QLocale(locale));
        window->resize(size);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new AppNavigator;
        column->addWidget(new AppBackground(navigator, window.get()));
        appNavigatorKey().attach(navigator);
        // The main screen's frame: 16 on every side around the workspace.
        auto *frame = new QWidget;
        frame->setAttribute(Qt::WA_TranslucentBackground);
        auto *inset = new QVBoxLayout(frame);
        inset->setContentsMargins(16, 16, 16, 16);
        navigator->setHome(frame);
        // Made inside the window, so that its texts are in the window's language.
        page = new ChannelCustomerServicePage(
            *controller, guestMode, active,
            [this]() -> QCoro::Task<> {
                ++loginRequests;
                co_return;
            },
            frame);
        inset->addWidget(page);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        drainEvents();
    }

    SupportChatState &state() const { return page->state(); }

    // Waits until the page has loaded its lists and any message load ended.
    bool waitLoaded(int ms = 8000) const {
        return QTest::qWaitFor([this] { return !state().loading() && !state().loadingMessages(); }, ms);
    }

    QList<DevRequest> requestsTo(const QString &pathPrefix) const {
        QList<DevRequest> found;
        for (const auto &r : service->envelopedRequests())
            if (r.path.startsWith(pathPrefix))
                found.append(r);
        return found;
    }

    template <typename T> T *find(const QString &name) const { return window->findChild<T *>(name); }

    ~SupportChatRig() {
        page = nullptr;
        window.reset();
    }
};
