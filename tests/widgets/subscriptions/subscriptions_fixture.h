#pragma once
// A window with the root navigator, and ways to find the editor and dialogs.
#include "navigator_window.h"
#include "screens/subscription_editor_sheet.h"

#include <QApplication>
#include <QFontDatabase>
#include <QListView>
#include <QPushButton>
#include <QTest>

// The panel's editor hook, set as the main screen sets it.
inline QCoro::Task<> openEditorSheet(std::optional<SubscriptionRecord> existing,
                                     SubscriptionSourceLoader loadSources, SubscriptionSubmit submit) {
    return SubscriptionEditorSheet::showModal(nullptr, std::move(existing), std::move(loadSources),
                                              std::move(submit));
}

inline SubscriptionEditorSheet *openSheet(AppNavigator *navigator) {
    AppModalEntry *modal = topModal(navigator);
    return modal ? modal->findChild<SubscriptionEditorSheet *>() : nullptr;
}

inline void clickButton(QWidget *parent, const char *name) {
    auto *button = parent->findChild<QAbstractButton *>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    button->click();
}

// Clicks the picker row whose value is `value` ("" for all sources).
inline bool clickPickerRow(SubscriptionEditorSheet *sheet, const QString &value) {
    auto *list = sheet->findChild<QListView *>(QStringLiteral("subscriptionSourcesList"));
    if (!list)
        return false;
    auto *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(Qt::UserRole).toString() != value)
            continue;
        list->scrollTo(index);
        QCoreApplication::processEvents();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        return true;
    }
    return false;
}
