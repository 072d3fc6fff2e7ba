#pragma once

#include <QJsonObject>
#include <QString>

// One Telegram API credential the user registered with the service.
class TelegramApiCredential {
public:
    TelegramApiCredential() = default;
    TelegramApiCredential(qint64 id, QString name, QString username, qint64 apiId, QString apiHash,
                          QString phone);
    static TelegramApiCredential fromJson(const QJsonObject &json);

    qint64 id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &username() const { return m_username; }
    qint64 apiId() const { return m_apiId; }
    // secret: never log it in the clear
    const QString &apiHash() const { return m_apiHash; }
    const QString &phone() const { return m_phone; }

    QString label() const;

private:
    qint64 m_id = 0;
    QString m_name;
    QString m_username;
    qint64 m_apiId = 0;
    QString m_apiHash;
    QString m_phone;
};
