#pragma once

#include "models/telegram_account_record.h"

#include <QFrame>

// The login session's card in the Telegram API detail panel: the account's
// name, `statusText` (its login and runtime status), its phone and the
// service's last error.
class TelegramSessionCard : public QFrame {
    Q_OBJECT
public:
    // `context` gives the language.
    TelegramSessionCard(const QWidget *context, const TelegramAccountRecord &account,
                        const QString &statusText, QWidget *parent = nullptr);
};
