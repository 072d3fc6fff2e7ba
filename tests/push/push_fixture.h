/*
 * Fills a plain window with a navigator, attaches it to appNavigatorKey() and gives tests helpers
 * that open views in it and look them up. Build a PushWindow first, then pass its navigator on.
 * The picker lookups go through topModal, so they search one modal and give null when none is
 * open.
 */
#pragma once
// A window with the root navigator, and ways to reach what it shows.
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimeEdit>

struct PushWindow {
    QWidget window;
    AppNavigator *navigator;
    explicit PushWindow(QSize size = QSize(1000, 820), const QString &locale = QStringLiteral("zh_CN")) {
        window.setLocale(QLocale(locale));
        window.resize(size);
        navigator = new AppNavigator(&window);
        navigator->setGeometry(window.rect());
        appNavigatorKey().attach(navigator);
        window.show();
    }
};

inline AppModalEntry *topModal(AppNavigator *navigator) {
    // Held in a local so both reverse iterators belong to one list. For page, modal A, modal B the
    // result is B.
    const auto entries = navigator->entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (auto *modal = qobject_cast<AppModalEntry *>(*it))
            return modal;
    return nullptr;
}

inline int modalCount(AppNavigator *navigator) {
    int n = 0;
    for (AppRouteEntry *entry : navigator->entries())
        n += qobject_cast<AppModalEntry *>(entry) ? 1 : 0;
    return n;
}

// The open time picker's field, or null.
inline QTimeEdit *pickerField(AppNavigator *navigator) {
    AppModalEntry *modal = topModal(navigator);
    return modal ? modal->findChild<QTimeEdit *>(QStringLiteral("timePickerField")) : nullptr;
}

inline QAbstractButton *pickerButton(AppNavigator *navigator, const char *name) {
    AppModalEntry *modal = topModal(navigator);
    return modal ? modal->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
}

inline QString toastText() {
    return currentAppToast() ? currentAppToast()->message() : QString();
}

// Opens a view the way an opener does: in a modal of `maxWidth`.
inline void openModal(QWidget *view, AppNavigator *navigator, int maxWidth, bool expand = false) {
    // The arguments are parameters rather than captures: a coroutine copies its parameters into
    // its frame, while captures would vanish with the temporary lambda once this statement ends.
    [](QWidget *v, AppNavigator *n, int w, bool e) -> QCoro::Task<> {
        co_await showResponsiveModalValue(v, n, w, e);
    }(view, navigator, maxWidth, expand);
    QCoreApplication::processEvents();
}
