#pragma once

#include "models/telegram_account_record.h"

#include <QFrame>

// The login session's card in the Telegram API detail panel: the account's
// name, its login and runtime status, its phone and the service's last
// error.
class SessionCard : public QFrame {
    Q_OBJECT
public:
    // `context` gives the language.
    SessionCard(const QWidget *context, const TelegramAccountRecord &account, QWidget *parent = nullptr);

    // The card's source texts for a login and a runtime status.
    static QString loginStatusSource(const TelegramAccountRecord &account);
    static QString runtimeStatusSource(const QString &status);
};
