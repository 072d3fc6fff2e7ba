/*
 * Builds a dialog with one filtered text field and reports the result by popping its route. Typing
 * goes through filter, which rewrites the field when characters have to be dropped. Enter and the
 * add button both run accept, which pops with the text as a QString, while cancel pops without a
 * value; the opener tells the two apart by the type. Empty or duplicate text is not refused here
 * and is left to the opener.
 */
#include "widgets/bots/add_recipient_dialog.h"

#include "core/theme/app_theme.h"
#include "widgets/bots/recipient_dialog_card.h"
#include "widgets/bots/recipient_input.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

AddRecipientDialog::AddRecipientDialog(const QWidget *context) {
    const AppTheme &theme = buildAppTheme();
    setObjectName(QStringLiteral("addRecipientDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    RecipientDialogCard d = makeRecipientDialogCard(
        QStringLiteral("addRecipientDialogCard"),
        appText(context, QStringLiteral("添加接收账号"), QStringLiteral("Add recipient")), kWidth);
    column->addWidget(d.card);
    auto *label = new QLabel(appText(context, QStringLiteral("Telegram 用户名或手机号"),
                                     QStringLiteral("Telegram username or phone")),
                             d.card);
    label->setObjectName(QStringLiteral("addRecipientFieldLabel"));
    label->setTextFormat(Qt::PlainText);
    theme.text.labelLarge.applyTo(label);
    d.content->addWidget(label);
    m_field = new QLineEdit(d.card);
    m_field->setObjectName(QStringLiteral("addRecipientField"));
    m_field->setAccessibleName(label->text());
    m_field->setPlaceholderText(QStringLiteral("@my_account / +8613800000000"));
    m_field->setMinimumHeight(44);
    label->setBuddy(m_field);
    // textEdited comes only from the user's edits, not from setText, so the rewrite in filter does
    // not call filter again.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { filter(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { accept(); });
    d.content->addWidget(m_field);
    auto *cancel =
        makeAppDialogButton(l10n(context, QStringLiteral("取消")), QStringLiteral("addRecipientCancelButton"),
                            QStringLiteral("text"), d.card);
    connect(cancel, &QPushButton::clicked, this, [this] { popAppRoute(this); });
    auto *add =
        makeAppDialogButton(appText(context, QStringLiteral("添加"), QStringLiteral("Add")),
                            QStringLiteral("addRecipientConfirmButton"), QStringLiteral("filled"), d.card);
    connect(add, &QPushButton::clicked, this, [this] { accept(); });
    d.actions->addWidget(cancel);
    d.actions->addWidget(add);
    // Runs once control is back in the event loop, when the dialog has had a chance to be shown.
    // With the field as context, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

// The width is fixed; only the height follows the content.
QSize AddRecipientDialog::sizeHint() const {
    return QSize(kWidth, QWidget::sizeHint().height());
}

// Typed or pasted characters that do not match are dropped; the cursor stays
// after what was kept.
void AddRecipientDialog::filter(const QString &text) {
    const QString kept = RecipientInput::filterRecipientInput(text);
    // Text that needs no change is left alone, because setText would move the cursor to the end
    // and clear the undo history.
    if (kept == text)
        return;
    // Read before setText, which moves the cursor; the new position is worked out from the
    // unfiltered text and the old position.
    const int cursor = RecipientInput::filteredCursorPosition(text, m_field->cursorPosition());
    m_field->setText(kept);
    m_field->setCursorPosition(cursor);
}

void AddRecipientDialog::accept() {
    popAppRoute(this, QVariant(m_field->text()));
}
