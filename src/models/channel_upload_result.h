/*
 * Carries the uploaded file's URL and name as a value; both are empty in a default-constructed
 * result.
 */
#pragma once

#include <QJsonObject>
#include <QString>

// The answer to a support-chat media upload.
class ChannelUploadResult {
public:
    ChannelUploadResult() = default;
    ChannelUploadResult(QString url, QString name);
    static ChannelUploadResult fromJson(const QJsonObject &json);

    const QString &url() const { return m_url; }
    const QString &name() const { return m_name; }

private:
    QString m_url;
    QString m_name;
};
