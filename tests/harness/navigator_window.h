#pragma once
// A shown window holding the root navigator, as the root view has, and ways
// to reach what it shows.
#include "flush_events.h"
#include "page_slides.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/snack_bar.h"

#include <QLocale>
#include <QSize>
#include <QWidget>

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

inline QString toastText() {
    return currentAppToast() ? currentAppToast()->message() : QString();
}
