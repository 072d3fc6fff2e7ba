#pragma once

#include "models/telegram_api_credential.h"

#include <QFrame>

// The credential card at the top of the Telegram API detail panel: the
// credential's label with an edit button and its status pill, and below them
// its label/value pairs, which take further lines as the width requires.
class TelegramCredentialCard : public QFrame {
    Q_OBJECT
public:
    // `context` gives the language; `maskedHash` is the api_hash as shown
    // (by its last characters), none when empty.
    TelegramCredentialCard(const QWidget *context, const TelegramApiCredential &credential,
                           const QString &maskedHash, bool listening, bool authorized, bool editEnabled,
                           QWidget *parent = nullptr);

Q_SIGNALS:
    void editRequested();
};
