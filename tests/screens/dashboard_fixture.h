#pragma once
// The main screen in a window with the root navigator and background, on a
// controller against the dev service.
#include "../state/state_fixture.h"
#include "dashboard_test_access.h"
#include "page_slides.h"
#include "screens/ostrel_dashboard.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/layout/app_background.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QVBoxLayout>

#include <functional>

struct DashboardRig : StateRig {
    std::unique_ptr<QWidget> window;
    AppNavigator *navigator = nullptr;
    OstrelDashboard *dashboard = nullptr;
    // Runs after the service is up and before the controller starts.
    std::function<void()> beforeStart;

    // Builds the window; `signIn` first signs the sample user in.
    bool open(const DevCertificates &certificates, bool signedIn, QSize size = QSize(1440, 900),
              const QString &locale = QStringLiteral("en"), OstrelDashboard::Options options = {}) {
        if (!setUp(certificates))
            return false;
        if (beforeStart)
            beforeStart();
        if (signedIn)
            signIn();
        else
            awaitSync(controller->initialize());
        window = std::make_unique<QWidget>();
        window->setLocale(QLocale(locale));
        window->resize(size);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new AppNavigator;
        column->addWidget(new AppBackground(navigator, window.get()));
        appNavigatorKey().attach(navigator);
        if (!options.now)
            options.now = [] { return QDateTime::currentDateTime(); };
        dashboard = new OstrelDashboard(*controller, options);
        navigator->setHome(dashboard);
        window->show();
        // The screen's own first loads (the open item, the lists) end too.
        return QTest::qWaitForWindowExposed(window.get()) && waitForIdle();
    }

    bool animationsDone() const { return pageSlidesDone(window.get()); }
    // idle() and the window's animations have ended: what a picture shows.
    // With a dialog open, the views' tasks (one waits on the dialog) do not
    // count.
    bool waitForStill(bool dialogOpen = false, int limitMs = 30000) {
        return waitFor(
            [this, dialogOpen] { return (dialogOpen ? sessionIdle() : idle()) && animationsDone(); },
            limitMs);
    }

    AppModalEntry *topModal() const {
        const auto entries = navigator->entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (auto *modal = qobject_cast<AppModalEntry *>(*it))
                return modal;
        return nullptr;
    }

    // The screen's private actions.
    DashboardTestAccess access() const { return DashboardTestAccess(dashboard); }
    FeedPane &feed() const { return access().feed(); }
    FeedDetailPane &detail() const { return access().detail(); }

    template <typename T> T *find(const QString &name) const { return window->findChild<T *>(name); }
};
