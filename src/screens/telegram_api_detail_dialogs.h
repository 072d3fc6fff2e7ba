#pragma once

#include "models/telegram_api_credential.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// The small dialogs of the Telegram API detail panel. Each opens over
// `context` and completes with what was typed, as typed, or with none when
// it was closed without its confirming button.

struct CreateSessionAnswer {
    QString username;
    QString phone;
};
// The create-session dialog, filled in from the credential.
QCoro::Task<std::optional<CreateSessionAnswer>> askCreateSession(QWidget *context,
                                                                 TelegramApiCredential credential);

// Both trimmed; the dialog stays open until the field the case needs is
// filled in (the password when `passwordOnly`, else the code).
struct LoginAnswer {
    QString code;
    QString password;
};
// The confirm-login dialog; `codeJustSent` explains that a code went out.
QCoro::Task<std::optional<LoginAnswer>> askLoginCode(QWidget *context, bool passwordOnly, bool codeJustSent);

// The join dialog: a user name, an invitation link or a chat id.
QCoro::Task<std::optional<QString>> askJoinTarget(QWidget *context);

struct CredentialEdit {
    QString name, username, apiId, apiHash, phone;
};
// The credential's edit dialog; the api_hash field starts empty (empty:
// unchanged).
QCoro::Task<std::optional<CredentialEdit>> askCredentialEdit(QWidget *context,
                                                             TelegramApiCredential credential);
