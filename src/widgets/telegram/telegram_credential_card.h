#pragma once

#include "models/telegram_api_credential.h"

#include <QFrame>

#include <functional>

class QToolButton;

// The api_hash as the card shows it: by its last characters; empty for an
// empty hash.
QString maskedTelegramApiHash(const QString &hash);

// One label/value pair of the credential card: the label small and muted
// above the value.
class MetaItem : public QWidget {
    Q_OBJECT
public:
    MetaItem(const QString &label, const QString &value, QWidget *parent = nullptr);
};

// The credential card at the top of the Telegram API detail panel: the
// credential's label with an edit button and its status pill, and below them
// its label/value pairs, which take further lines as the width requires.
class CredentialCard : public QFrame {
    Q_OBJECT
public:
    // `context` gives the language. Without `onEdit` there is no edit button.
    CredentialCard(const QWidget *context, const TelegramApiCredential &credential, bool listening,
                   bool authorized, std::function<void()> onEdit = {}, QWidget *parent = nullptr);

    // The edit button is off while the panel waits for the service.
    void setEditEnabled(bool enabled);

private:
    std::function<void()> m_onEdit;
    QToolButton *m_edit = nullptr;
};
