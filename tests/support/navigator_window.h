#pragma once
// A shown window holding the root navigator, as the root view has, and ways
// to reach what it shows.
#include "flush_events.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/common/snack_bar.h"

#include <QLocale>
#include <QSize>
#include <QWidget>

#include <algorithm>

struct TestWindow {
    QWidget window;
    AppNavigator *navigator;
    explicit TestWindow(QSize size = QSize(1000, 820), const QString &locale = QStringLiteral("zh_CN")) {
        window.setLocale(QLocale(locale));
        window.resize(size);
        navigator = new AppNavigator(&window);
        navigator->setGeometry(window.rect());
        appNavigatorKey().attach(navigator);
        window.show();
    }
    void setHome(QWidget *home) { navigator->setHome(home); }
};

inline AppModalEntry *topModal(AppNavigator *navigator) {
    const auto entries = navigator->entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (auto *modal = qobject_cast<AppModalEntry *>(*it))
            return modal;
    return nullptr;
}

// Every page that slides in over `window` has come to rest.
inline bool pageSlidesDone(const QWidget *window) {
    const auto routes = window->findChildren<MobilePageRoute *>();
    return std::all_of(routes.begin(), routes.end(), [](const MobilePageRoute *r) { return r->x() == 0; });
}
inline QString toastText() {
    return currentAppToast() ? currentAppToast()->message() : QString();
}
