#pragma once
// The time picker and the modal an opener shows a view in.
#include "navigator_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimeEdit>

// The open time picker's field, or null.
inline QTimeEdit *pickerField(AppNavigator *navigator) {
    AppModalEntry *modal = topModal(navigator);
    return modal ? modal->findChild<QTimeEdit *>(QStringLiteral("timePickerField")) : nullptr;
}

inline QAbstractButton *pickerButton(AppNavigator *navigator, const char *name) {
    AppModalEntry *modal = topModal(navigator);
    return modal ? modal->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
}

// Opens a view the way an opener does: in a modal of `maxWidth`.
inline void openModal(QWidget *view, AppNavigator *navigator, int maxWidth, bool expand = false) {
    [](QWidget *v, AppNavigator *n, int w, bool e) -> QCoro::Task<> {
        co_await showResponsiveModalValue(v, n, w, e);
    }(view, navigator, maxWidth, expand);
    QCoreApplication::processEvents();
}
