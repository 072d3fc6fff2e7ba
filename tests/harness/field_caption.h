#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QString>
#include <QTest>

// With text in it, a field keeps its caption (the label named after the
// field with "Caption") above itself, and no placeholder stands in for it:
// a placeholder would vanish as the user types.
inline void verifyCaptionStaysAbove(QLineEdit *edit, const QString &label) {
    QVERIFY(edit);
    edit->clear();
    edit->insert(QStringLiteral("typed"));
    auto *caption = edit->window()->findChild<QLabel *>(edit->objectName() + QStringLiteral("Caption"));
    QVERIFY(caption);
    QTRY_VERIFY(caption->isVisible());
    QCOMPARE(caption->text(), label);
    QVERIFY(edit->placeholderText().isEmpty());
    QVERIFY(caption->mapToGlobal(QPoint(0, caption->height())).y() <= edit->mapToGlobal(QPoint(0, 0)).y());
}
