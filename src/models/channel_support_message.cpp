/*
 * Reads a support message from JSON into a value object and tells which way it was sent. Media
 * fields and coordinates are read for each message whatever its type, so callers decide from the
 * media type which of them matter.
 */
#include "models/channel_support_message.h"

#include "models/json_reader.h"

ChannelSupportMessage::ChannelSupportMessage(QString direction, QString text, QString mediaType,
                                             QString mediaUrl, QString fileName, double latitude,
                                             double longitude, QString status,
                                             std::optional<QDateTime> createdAt)
    : m_direction(std::move(direction)), m_text(std::move(text)), m_mediaType(std::move(mediaType)),
      m_mediaUrl(std::move(mediaUrl)), m_fileName(std::move(fileName)), m_latitude(latitude),
      m_longitude(longitude), m_status(std::move(status)), m_createdAt(std::move(createdAt)) {}

ChannelSupportMessage ChannelSupportMessage::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "ChannelSupportMessage");
    // The sender type and error message pass through expectString, but the object has no fields
    // for them.
    r.expectString("sender_type");
    r.expectString("error_message");
    return ChannelSupportMessage(r.text("direction"), r.text("text"), r.text("media_type"),
                                 r.text("media_url"), r.text("file_name"), r.real("latitude"),
                                 r.real("longitude"), r.text("status"), r.time("created_at"));
}

bool ChannelSupportMessage::isOutbound() const {
    // An exact match: a missing, empty or differently spelled direction counts as not outbound.
    return m_direction == QLatin1String("outbound");
}
