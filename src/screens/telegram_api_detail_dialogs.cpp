/*
 * Builds the modal forms that collect a new session's details, a login code or password, a chat to
 * join and a credential's edits, and turns each into an awaitable answer. A form lays out its
 * fields in a dialog shell, ties them to a shared value on the heap and hands the shell's panel to
 * typedOnConfirm, which shows it and waits. The confirming button closes the panel with true, and
 * that result decides whether the caller gets the shared value or none. The login form checks its
 * required field itself; the others leave trimming and empty text to the caller.
 */
#include "screens/telegram_api_detail_dialogs.h"

#include "core/theme/app_colors.h"
#include "screens/telegram_api_editor_page.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/telegram/telegram_panel_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Opens `panel` over `context`; what `typed` holds once it closes with its
// confirming button (true), none otherwise.
template <typename T>
QCoro::Task<std::optional<T>> typedOnConfirm(QWidget *panel, QWidget *context, std::shared_ptr<T> typed) {
    QCoro::Task<std::optional<bool>> asking = showResponsiveModal<bool>(panel, context, kTelegramDialogWidth);
    const std::optional<bool> answer = co_await std::move(asking);
    // Closing without a result and closing with false count the same, so a dismissed dialog gives
    // none even when text had been typed.
    if (!answer.value_or(false))
        co_return std::nullopt;
    // Read after the dialog has closed, so this is the last state the handlers wrote. The shared
    // pointer in this frame keeps the value alive whether or not the line edits still exist.
    co_return *typed;
}

} // namespace

// The credential is taken by value: a coroutine copies its parameters into its frame, so the copy
// stays valid while the dialog is open, even if the controller's list changes meanwhile.
QCoro::Task<std::optional<CreateSessionAnswer>> askCreateSession(QWidget *context,
                                                                 TelegramApiCredential credential) {
    TelegramDialogShell shell = makeTelegramDialogShell(QStringLiteral("createSessionDialog"),
                                                        l10n(context, QStringLiteral("创建登录会话")));
    QLineEdit *username =
        addTelegramDialogField(QStringLiteral("createSessionUsername"),
                               l10n(context, QStringLiteral("用户名")), shell.column, shell.body);
    username->setPlaceholderText(l10n(context, QStringLiteral("例如 my_account")));
    username->setText(credential.username());
    QLineEdit *phone = addTelegramDialogField(QStringLiteral("createSessionPhone"),
                                              l10n(context, QStringLiteral("手机号（可选，登录发码时需要）")),
                                              shell.column, shell.body);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phone->setText(credential.phone());
    auto *create = makeTelegramDialogButton(QStringLiteral("createSessionConfirmButton"),
                                            l10n(context, QStringLiteral("创建")), shell.body);
    shell.column->addWidget(create);
    QWidget *card = shell.panel;
    // No check on the way out: a blank user name also closes with true, and the caller has to
    // refuse it after normalizing.
    QObject::connect(create, &QPushButton::clicked, card, [card] { popAppRoute(card, true); });
    // The typed values outlive the dialog's widgets.
    auto typed = std::make_shared<CreateSessionAnswer>(CreateSessionAnswer{username->text(), phone->text()});
    // Connected after the prefill, with the struct seeded from the fields just above. A field the
    // user leaves alone therefore comes back with its prefilled text instead of an empty string.
    QObject::connect(username, &QLineEdit::textChanged, card,
                     [typed](const QString &t) { typed->username = t; });
    QObject::connect(phone, &QLineEdit::textChanged, card, [typed](const QString &t) { typed->phone = t; });
    QCoro::Task<std::optional<CreateSessionAnswer>> asking = typedOnConfirm(shell.panel, context, typed);
    co_return co_await std::move(asking);
}

// The password-only case keeps both fields but swaps their labels, the focused field and the one
// that is required. Unlike the other forms, this one stays open on an empty required field and
// fills its answer at submission instead of on every change.
QCoro::Task<std::optional<LoginAnswer>> askLoginCode(QWidget *context, bool passwordOnly, bool codeJustSent) {
    TelegramDialogShell shell = makeTelegramDialogShell(QStringLiteral("confirmLoginDialog"),
                                                        l10n(context, QStringLiteral("提交登录")));
    // passwordOnly is tested first and so wins when both flags are set: the user then reads that
    // the code is accepted, not that one was just sent.
    const QString explanation =
        passwordOnly
            ? appText(context, QStringLiteral("短信验证码已通过，只需填写二级密码。"),
                      QStringLiteral("The SMS code is already accepted. Enter the two-step password."))
        : codeJustSent
            ? appText(
                  context, QStringLiteral("验证码已自动发送到该手机号，请填写后再确认。"),
                  QStringLiteral("A code was just sent to this phone number. Enter it before confirming."))
            : appText(
                  context, QStringLiteral("填写收到的短信验证码。如账号开启了二级密码，请一并填写。"),
                  QStringLiteral("Enter the SMS code you received. If this account uses a two-step password, "
                                 "enter that too."));
    QLabel *note = makeTelegramMutedLabel(explanation, shell.body);
    note->setObjectName(QStringLiteral("confirmLoginExplanation"));
    shell.column->addWidget(note);
    shell.column->addSpacing(6);
    QLineEdit *code =
        addTelegramDialogField(QStringLiteral("confirmLoginCode"),
                               passwordOnly ? appText(context, QStringLiteral("短信验证码（本次可留空）"),
                                                      QStringLiteral("SMS code (optional this time)"))
                                            : l10n(context, QStringLiteral("短信验证码")),
                               shell.column, shell.body);
    // The hint only steers an on-screen keyboard. Without a validator, pasted letters still reach
    // the answer.
    code->setInputMethodHints(Qt::ImhDigitsOnly);
    QLineEdit *password = addTelegramDialogField(
        QStringLiteral("confirmLoginPassword"),
        passwordOnly ? appText(context, QStringLiteral("二级密码"), QStringLiteral("Two-step password"))
                     : l10n(context, QStringLiteral("二级密码（如有）")),
        shell.column, shell.body);
    password->setEchoMode(QLineEdit::Password);
    auto *confirm = makeTelegramDialogButton(QStringLiteral("confirmLoginConfirmButton"),
                                             l10n(context, QStringLiteral("确认")), shell.body);
    shell.column->addWidget(confirm);
    // Once the dialog is up (the modal takes the focus when it opens).
    QLineEdit *first = passwordOnly ? password : code;
    // The zero delay lets the opening code run first, so its own focus change does not undo this
    // one. With the field as context object, the call is dropped if the field is destroyed before
    // it runs.
    QTimer::singleShot(0, first, [first] { first->setFocus(Qt::OtherFocusReason); });
    auto typed = std::make_shared<LoginAnswer>();
    QWidget *card = shell.panel;
    // The widgets are captured as plain pointers. That holds because the connections below use the
    // card as their context and end with it, and the fields live inside the same dialog.
    auto submitLogin = [card, code, password, typed, passwordOnly] {
        // Stored before the checks, which is harmless: a failed check leaves the dialog open, the
        // next attempt overwrites both values, and they are read only after a close with true.
        typed->code = code->text().trimmed();
        typed->password = password->text().trimmed();
        // Tested after trimming: with passwordOnly, a password of two spaces becomes empty and the
        // dialog stays open, while an empty code beside a filled password goes through.
        if (passwordOnly && typed->password.isEmpty()) {
            showAppSnackBar(card, appText(card, QStringLiteral("请填写二级密码"),
                                          QStringLiteral("Enter the two-step password")));
            return;
        }
        if (!passwordOnly && typed->code.isEmpty()) {
            showAppSnackBar(card, appText(card, QStringLiteral("请填写短信验证码"),
                                          QStringLiteral("Enter the SMS code")));
            return;
        }
        popAppRoute(card, true);
    };
    QObject::connect(confirm, &QPushButton::clicked, card, submitLogin);
    QObject::connect(password, &QLineEdit::returnPressed, card, submitLogin);
    // Return in the code field moves on to the password instead of submitting, so an account with
    // a two-step password is not sent off half filled. Return in the password field submits.
    QObject::connect(code, &QLineEdit::returnPressed, password, qOverload<>(&QWidget::setFocus));
    QCoro::Task<std::optional<LoginAnswer>> asking = typedOnConfirm(shell.panel, context, typed);
    co_return co_await std::move(asking);
}

// Confirming without typing gives an empty string, which differs from the none of a dismissed
// dialog; the caller must handle both. The text is passed on untrimmed.
QCoro::Task<std::optional<QString>> askJoinTarget(QWidget *context) {
    TelegramDialogShell shell = makeTelegramDialogShell(QStringLiteral("joinChatDialog"),
                                                        l10n(context, QStringLiteral("加入群 / 频道")));
    QLineEdit *target = addTelegramDialogField(QStringLiteral("joinChatTarget"),
                                               l10n(context, QStringLiteral("用户名 / 邀请链接 / chat id")),
                                               shell.column, shell.body);
    auto *confirm = makeTelegramDialogButton(QStringLiteral("joinChatConfirmButton"),
                                             l10n(context, QStringLiteral("确认")), shell.body);
    shell.column->addWidget(confirm);
    QWidget *card = shell.panel;
    QObject::connect(confirm, &QPushButton::clicked, card, [card] { popAppRoute(card, true); });
    auto typed = std::make_shared<QString>();
    QObject::connect(target, &QLineEdit::textChanged, card, [typed](const QString &t) { *typed = t; });
    QCoro::Task<std::optional<QString>> asking = typedOnConfirm(shell.panel, context, typed);
    co_return co_await std::move(asking);
}

// Shows the stored values except the hash, whose field starts blank with a masked placeholder. The
// answer holds plain text for every field, so turning api_id into a number is the caller's work.
QCoro::Task<std::optional<CredentialEdit>> askCredentialEdit(QWidget *context,
                                                             TelegramApiCredential credential) {
    TelegramDialogShell shell = makeTelegramDialogShell(QStringLiteral("editCredentialDialog"),
                                                        l10n(context, QStringLiteral("编辑 Telegram API")));
    QLineEdit *name = addTelegramDialogField(QStringLiteral("editCredentialName"),
                                             l10n(context, QStringLiteral("名称")), shell.column, shell.body);
    name->setText(credential.name());
    QLineEdit *username =
        addTelegramDialogField(QStringLiteral("editCredentialUsername"),
                               l10n(context, QStringLiteral("用户名")), shell.column, shell.body);
    username->setPlaceholderText(l10n(context, QStringLiteral("例如 my_account")));
    username->setText(credential.username());
    {
        // The fixed "@" before the text.
        auto *at = new QLabel(QStringLiteral("@"), username);
        at->setObjectName(QStringLiteral("editCredentialUsernamePrefix"));
        at->setProperty("variant", QStringLiteral("fieldPrefix"));
        // Clicks pass through the label to the line edit beneath, so pressing on the "@" still
        // places the cursor.
        at->setAttribute(Qt::WA_TransparentForMouseEvents);
        at->move(12, 0);
        // As tall as the field, so the label's default vertical centring lines the sign up with
        // the typed text.
        at->setFixedHeight(username->sizeHint().height());
        // Moves the text clear of the sign: an "@" 11 pixels wide gives a left margin of 13. The
        // sign is decoration and is not part of the field's text.
        username->setTextMargins(at->fontMetrics().horizontalAdvance(QLatin1Char('@')) + 2, 0, 0, 0);
    }
    QLineEdit *apiId = addTelegramDialogField(QStringLiteral("editCredentialApiId"), QStringLiteral("api_id"),
                                              shell.column, shell.body);
    // Accepts digits of any length as well as an empty field, so a confirmed value can still be
    // blank or too large for a 64-bit number.
    apiId->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), apiId));
    apiId->setInputMethodHints(Qt::ImhDigitsOnly);
    apiId->setText(QString::number(credential.apiId()));
    QLineEdit *apiHash = addTelegramDialogField(QStringLiteral("editCredentialApiHash"),
                                                l10n(context, QStringLiteral("api_hash（留空则不改）")),
                                                shell.column, shell.body);
    apiHash->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    // The stored hash only by its last characters, as the editor shows it.
    apiHash->setPlaceholderText(TelegramApiEditorPage::maskedApiHash(credential.apiHash()));
    QLineEdit *phone =
        addTelegramDialogField(QStringLiteral("editCredentialPhone"), l10n(context, QStringLiteral("手机号")),
                               shell.column, shell.body);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phone->setPlaceholderText(l10n(context, QStringLiteral("例如 +8613800000000")));
    phone->setText(credential.phone());
    auto *save = makeTelegramDialogButton(QStringLiteral("editCredentialSaveButton"),
                                          l10n(context, QStringLiteral("保存修改")), shell.body);
    shell.column->addWidget(save);
    QWidget *card = shell.panel;
    QObject::connect(save, &QPushButton::clicked, card, [card] { popAppRoute(card, true); });
    // The typed values outlive the dialog's widgets.
    auto typed = std::make_shared<CredentialEdit>(
        CredentialEdit{name->text(), username->text(), apiId->text(), QString(), phone->text()});
    // Pairs each line edit with the struct member it fills, so one handler body serves them all.
    // The struct was seeded in the same order as its members are declared, with an empty hash to
    // match the blank field.
    for (const auto &field :
         {std::pair{name, &CredentialEdit::name}, std::pair{username, &CredentialEdit::username},
          std::pair{apiId, &CredentialEdit::apiId}, std::pair{apiHash, &CredentialEdit::apiHash},
          std::pair{phone, &CredentialEdit::phone}}) {
        // Copied into a local so the handler captures the member pointer by value; the list behind
        // `field` is gone once the loop ends.
        QString CredentialEdit::*slot = field.second;
        QObject::connect(field.first, &QLineEdit::textChanged, card,
                         [typed, slot](const QString &t) { (*typed).*slot = t; });
    }
    QCoro::Task<std::optional<CredentialEdit>> asking = typedOnConfirm(shell.panel, context, typed);
    co_return co_await std::move(asking);
}
