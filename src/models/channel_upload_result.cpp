/*
 * Reads the URL and file name out of the answer to an upload.
 */
#include "models/channel_upload_result.h"

#include "models/json_reader.h"

ChannelUploadResult::ChannelUploadResult(QString url, QString name)
    : m_url(std::move(url)), m_name(std::move(name)) {}

ChannelUploadResult ChannelUploadResult::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "ChannelUploadResult");
    r.expectString("type");
    // "media_type" is checked in place of "type" when that key is missing; neither value is
    // stored.
    if (r.isMissing("type"))
        r.expectString("media_type");
    // Both names must be strings when present, whichever is used.
    const QString fileName = r.text("file_name");
    // "name" wins over "file_name" unless it is missing.
    const QString name = r.isMissing("name") ? fileName : r.text("name");
    return ChannelUploadResult(r.text("url"), name);
}
