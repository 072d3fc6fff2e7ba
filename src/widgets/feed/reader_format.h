#pragma once

#include "models/feed_item.h"

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

// Texts and measures of the message reader that do not depend on a view.

// What entities change on top of the reader's base text style.
struct ReaderTextStyle {
    enum class Decoration { none, underline, lineThrough };
    bool bold = false;
    bool italic = false;
    Decoration decoration = Decoration::none;
    bool monospace = false;
    std::optional<QRgb> color;
    std::optional<QRgb> background;

    bool operator==(const ReaderTextStyle &) const = default;
};

struct ReaderTextRun {
    QString text;
    ReaderTextStyle style;
};

// The style with one entity type's changes applied.
ReaderTextStyle entityStyle(ReaderTextStyle style, const QString &entityType);
// The text cut at every entity boundary (UTF-16 offsets); entities out of
// range are ignored, overlapping ones combine in list order.
QList<ReaderTextRun> buildEntitySpans(const QString &text, const QList<FeedTextEntity> &entities);
// The runs as Qt rich text. Every character of the message is escaped and no
// run becomes an anchor: message text can never carry a link to open.
QString entityRunsToHtml(const QList<ReaderTextRun> &runs,
                         const QString &monospaceFamily = QStringLiteral("monospace"));

// 999, 1.0K, 10K, 1.0M, 12M: the unit is picked after rounding.
QString compactCount(qint64 count);
// 512 B, 29 KB, 2.4 MB: the unit is picked after rounding.
QString formatBytes(qint64 bytes);

// 今天 / 昨天 by calendar date in local time, else the locale's month and day
// (with the year when it is not the current one). `now` is for tests.
QString formatMessageDay(const QWidget *context, const QDateTime &value, const QDateTime &now = QDateTime());

QString chatSubtitle(const QWidget *context, const FeedItem &item);
QString replyPreviewText(const QWidget *context, const FeedReplyPreview &reply);

// The media cache's file extension for a medium.
QString mediaExtension(const FeedMedia &media, bool preview = false);
QString mediaLabel(const QWidget *context, const QString &type);
QString mediaDescription(const FeedMedia &media);
// The address a preview loads: a video only ever loads its cover picture,
// never the video itself; "" means nothing to load.
QString mediaPreviewAddress(const FeedMedia &media);
// Width over height of a stand-alone preview.
double mediaAspectRatio(const FeedMedia &media);
// Height of an album for its width.
int albumHeight(int width);
// Tiles of an album of 2 to 4 items in a box of `size` (3 px gaps).
QList<QRect> albumTileRects(int count, const QSize &size);

// The width of the bubble beside its avatar in a column of `available` width.
int bubbleWidthFor(int available);
