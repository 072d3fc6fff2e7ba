#pragma once
// The texts of a widget tree that are still in the language it left: a
// text shown where it is a row of the new language's table with another
// wording there. Only what the widgets hold (labels, buttons, fields,
// tooltips, accessible names) is read, not what delegates paint.
#include "core/i18n/app_l10n.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

// `shownAsTheyAre` names the widgets whose texts are shown without a lookup.
inline QStringList oldLanguageTexts(const QWidget *root, const QString &newLanguageCode,
                                    const QStringList &shownAsTheyAre = {}) {
    const UiMessageTable &table = uiMessageTable(newLanguageCode);
    QStringList found;
    const auto check = [&](const QWidget *widget, QString text) {
        // Names from outside come isolated; a text with a colon or the
        // like is still the table's row.
        text.remove(QChar(0x2068)).remove(QChar(0x2069));
        text = text.trimmed();
        if (text.isEmpty())
            return;
        const auto row = table.constFind(text);
        if (row != table.constEnd() && *row != text)
            found << widget->objectName() + QStringLiteral(": ") + text;
    };
    QList<const QWidget *> widgets{root};
    for (const QWidget *child : root->findChildren<QWidget *>())
        widgets << child;
    for (const QWidget *widget : widgets) {
        if ((!widget->isVisibleTo(root->window()) && widget != root) ||
            shownAsTheyAre.contains(widget->objectName()))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            check(widget, label->text());
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            check(widget, button->text());
        if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            check(widget, field->placeholderText());
        if (const auto *field = qobject_cast<const QPlainTextEdit *>(widget))
            check(widget, field->placeholderText());
        check(widget, widget->toolTip());
        check(widget, widget->accessibleName());
    }
    return found;
}
