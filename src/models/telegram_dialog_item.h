#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One chat of a Telegram account, as listed when the user picks source chats.
class TelegramDialogItem {
public:
    TelegramDialogItem() = default;
    TelegramDialogItem(qint64 chatId, QString title, QString username, QString chatType, bool isGroup,
                       bool isChannel);
    static TelegramDialogItem fromJson(const QJsonObject &json);

    qint64 chatId() const { return m_chatId; }
    const QString &title() const { return m_title; }
    // without "@"
    const QString &username() const { return m_username; }
    // trimmed and lower-cased
    const QString &chatType() const { return m_chatType; }
    bool isGroup() const { return m_isGroup; }
    bool isChannel() const { return m_isChannel; }

    QString kindLabel() const;

private:
    qint64 m_chatId = 0;
    QString m_title;
    QString m_username;
    QString m_chatType;
    bool m_isGroup = false;
    bool m_isChannel = false;
};

// The chats of a dialogs answer: the list under "items", else "dialogs", else
// "data" (the first of them present and not null); only its object elements,
// in order. Anything else is no chats.
QList<TelegramDialogItem> telegramDialogsFromAnswer(const QJsonObject &answer);
