#pragma once

#include "models/channel_support_message.h"

#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

// The fetchable address of a message's media: http and https as they are,
// "/..." under the API base URL, anything else unusable (empty).
QString resolveChannelMediaUrl(const QString &baseUrl, const QString &mediaUrl);

// Trimmed, lower case, "-" as "_".
QString normalizedSupportMediaType(const QString &mediaType);
bool isSupportVisualMedia(const QString &normalizedType);
bool isSupportLocation(const ChannelSupportMessage &message);
bool isSupportAttachmentMedia(const ChannelSupportMessage &message);

// 0.78 of the screen's width, between 180 and 464.
double supportBubbleMaxWidth(double screenWidth);

// Fits a natural size into `maxWidth` and a height of at most 432.
QSizeF calculateSupportMediaSize(double naturalWidth, double naturalHeight, double maxWidth);
// The display size of media of a kind, with its natural size when known.
QSizeF supportMediaSize(const QString &normalizedType, double maxWidth,
                        std::optional<double> naturalWidth = std::nullopt,
                        std::optional<double> naturalHeight = std::nullopt);

// The file card's title when the message names no file.
QString supportAttachmentLabel(const QWidget *context, const QString &normalizedType);

// The public map search for a place.
QUrl supportMapSearchUrl(double latitude, double longitude);
// "31.200000, 121.500000".
QString supportCoordinatesText(double latitude, double longitude);

// A file card's address may reach the system's URL opener: the link gate's
// https addresses only.
bool isOpenableSupportUrl(const QUrl &url);
