#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One message of a support conversation. It carries no identifier on the client.
class ChannelSupportMessage {
public:
    ChannelSupportMessage() = default;
    ChannelSupportMessage(QString direction, QString text, QString mediaType, QString mediaUrl,
                          QString fileName, double latitude, double longitude, QString status,
                          std::optional<QDateTime> createdAt);
    static ChannelSupportMessage fromJson(const QJsonObject &json);

    // "outbound" for a message sent to the customer
    const QString &direction() const { return m_direction; }
    const QString &text() const { return m_text; }
    // empty for a text message
    const QString &mediaType() const { return m_mediaType; }
    // absolute, or a path beginning with "/" relative to the API base URL
    const QString &mediaUrl() const { return m_mediaUrl; }
    const QString &fileName() const { return m_fileName; }
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    const QString &status() const { return m_status; }
    const std::optional<QDateTime> &createdAt() const { return m_createdAt; }

    bool isOutbound() const;

private:
    QString m_direction;
    QString m_text;
    QString m_mediaType;
    QString m_mediaUrl;
    QString m_fileName;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    QString m_status;
    std::optional<QDateTime> m_createdAt;
};
