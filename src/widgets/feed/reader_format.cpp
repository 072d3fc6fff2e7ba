/*
 * Turns feed data into what the message reader shows: rich text, short labels for counts, sizes,
 * days and media, and pixel measures for previews, albums and bubbles. For message text,
 * buildEntitySpans cuts the string and styles each piece through entityStyle, and entityRunsToHtml
 * then writes the pieces as escaped HTML. Counts and sizes share the integer rounding of
 * roundedScaled. The functions keep no state between calls; those that give translated text take a
 * widget as context.
 */
#include "widgets/feed/reader_format.h"

#include "base/utils/date_skeleton.h"

#include "widgets/i18n/widget_l10n.h"

#include <QColor>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <memory>

namespace {

constexpr QRgb kLinkBlue = 0xFF168ACD;
constexpr QRgb kCodeBackground = 0xFFF0F2F4;
constexpr QRgb kQuoteColor = 0xFF3C596B;

// n / unit rounded half up to `decimals` (0 or 1) places, as tenths or units,
// without overflowing for any non-negative n.
qint64 roundedScaled(qint64 n, qint64 unit, int decimals) {
    // Only the remainder is multiplied by the rounding step, which keeps a large n from
    // overflowing. For n = 1250, unit 1000 and one decimal, whole is 1 and rest 250, so the result
    // is 10 + (2500 + 500) / 1000 = 13 tenths.
    const qint64 scale = decimals == 1 ? 10 : 1;
    const qint64 whole = n / unit;
    const qint64 rest = n % unit;
    return whole * scale + (rest * scale + unit / 2) / unit;
}

QString scaledText(qint64 scaled, int decimals) {
    if (decimals == 0)
        return QString::number(scaled);
    return QStringLiteral("%1.%2").arg(scaled / 10).arg(scaled % 10);
}

QString colorCss(QRgb rgb) {
    // HexRgb writes #rrggbb and drops the alpha byte.
    return QColor::fromRgba(rgb).name(QColor::HexRgb);
}

} // namespace

// Changes only the fields its type touches, so calls can be chained to combine entities.
// Decoration and colour hold one value each: strike followed by url ends underlined, not struck
// through. An unknown type returns the style as it came.
ReaderTextStyle entityStyle(ReaderTextStyle style, const QString &entityType) {
    if (entityType == QLatin1String("bold")) {
        style.bold = true;
    } else if (entityType == QLatin1String("italic")) {
        style.italic = true;
    } else if (entityType == QLatin1String("underline")) {
        style.decoration = ReaderTextStyle::Decoration::underline;
    } else if (entityType == QLatin1String("strike")) {
        style.decoration = ReaderTextStyle::Decoration::lineThrough;
    } else if (entityType == QLatin1String("code") || entityType == QLatin1String("pre")) {
        style.monospace = true;
        style.background = kCodeBackground;
    } else if (entityType == QLatin1String("url") || entityType == QLatin1String("text_url") ||
               entityType == QLatin1String("mention") || entityType == QLatin1String("hashtag") ||
               entityType == QLatin1String("email")) {
        style.color = kLinkBlue;
        style.decoration = ReaderTextStyle::Decoration::underline;
    } else if (entityType == QLatin1String("blockquote")) {
        style.color = kQuoteColor;
        style.italic = true;
    }
    return style;
}

QList<ReaderTextRun> buildEntitySpans(const QString &text, const QList<FeedTextEntity> &entities) {
    const qint64 length = text.size();
    // Subtracting the offset from the length, instead of adding offset and length, keeps a huge
    // entity length from overflowing. An entity that passes lies wholly inside the text, so the
    // sums below stay within it.
    QList<FeedTextEntity> kept;
    if (!text.isEmpty())
        for (const FeedTextEntity &e : entities)
            if (e.offset() >= 0 && e.length() > 0 && e.length() <= length - e.offset())
                kept.append(e);
    if (kept.isEmpty())
        return {ReaderTextRun{text, {}}};

    // 0 and the length make the runs cover the whole text, including stretches no entity touches.
    // With six characters, bold on 0 to 4 and italic on 2 to 6, the bounds become 0, 2, 4, 6 and
    // the runs bold, bold italic, italic.
    QList<qint64> bounds{0, length};
    for (const FeedTextEntity &e : kept) {
        bounds.append(e.offset());
        bounds.append(e.offset() + e.length());
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    QList<ReaderTextRun> runs;
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const qint64 start = bounds[i];
        const qint64 end = bounds[i + 1];
        ReaderTextStyle style;
        // No kept entity starts or ends inside a segment, so each covers it fully or not at all.
        for (const FeedTextEntity &e : kept)
            if (e.offset() <= start && e.offset() + e.length() >= end)
                style = entityStyle(style, e.type());
        runs.append(ReaderTextRun{text.mid(start, end - start), style});
    }
    return runs;
}

QString entityRunsToHtml(const QList<ReaderTextRun> &runs, const QString &monospaceFamily) {
    QString html;
    for (const ReaderTextRun &run : runs) {
        QString escaped = run.text.toHtmlEscaped();
        // Escaping has to come first, or the inserted tags would be escaped as well.
        escaped.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
        const ReaderTextStyle &s = run.style;
        QStringList css;
        if (s.bold)
            css << QStringLiteral("font-weight:700");
        if (s.italic)
            css << QStringLiteral("font-style:italic");
        if (s.decoration == ReaderTextStyle::Decoration::underline)
            css << QStringLiteral("text-decoration:underline");
        else if (s.decoration == ReaderTextStyle::Decoration::lineThrough)
            css << QStringLiteral("text-decoration:line-through");
        if (s.monospace)
            css << QStringLiteral("font-family:'%1'").arg(QString(monospaceFamily).remove(QLatin1Char('\'')));
        if (s.color)
            css << QStringLiteral("color:%1").arg(colorCss(*s.color));
        if (s.background)
            css << QStringLiteral("background-color:%1").arg(colorCss(*s.background));
        if (css.isEmpty())
            html += escaped;
        else
            html += QStringLiteral("<span style=\"%1\">%2</span>").arg(css.join(QLatin1Char(';')), escaped);
    }
    return html;
}

// One decimal is kept only below ten of a unit: 1250 gives 1.3K, 12345 gives 12K and 2500000 gives
// 2.5M. Anything below 1000, negative numbers included, is written out as it is.
QString compactCount(qint64 n) {
    if (n < 1000)
        return QString::number(n);
    if (n < 1000000) {
        const int decimals = n < 10000 ? 1 : 0;
        return scaledText(roundedScaled(n, 1000, decimals), decimals) + QLatin1Char('K');
    }
    const int decimals = n < 10000000 ? 1 : 0;
    return scaledText(roundedScaled(n, 1000000, decimals), decimals) + QLatin1Char('M');
}

// Units are powers of 1024: 1536 bytes round half up to 2 KB, and 2621440 give 2.5 MB. MB is the
// largest unit, so bigger files only get a longer number.
QString formatBytes(qint64 n) {
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = 1024 * 1024;
    if (n < kKiB)
        return QStringLiteral("%1 B").arg(n);
    if (n < kMiB)
        return QStringLiteral("%1 KB").arg(roundedScaled(n, kKiB, 0));
    return scaledText(roundedScaled(n, kMiB, 1), 1) + QStringLiteral(" MB");
}

QString formatMessageDay(const QWidget *context, const QDateTime &value, const QDateTime &now) {
    const QDate day = value.toLocalTime().date();
    const QDate today = (now.isValid() ? now : QDateTime::currentDateTime()).toLocalTime().date();
    // Calendar dates, not elapsed hours: days of 23 or 25 hours count as one.
    const qint64 days = day.daysTo(today);
    // At ten past midnight a message from 23:50 is already one day back. A date later than today
    // gives a negative count and falls through to the written date.
    if (days == 0)
        return l10n(context, QStringLiteral("今天"));
    if (days == 1)
        return l10n(context, QStringLiteral("昨天"));
    const QString skeleton = day.year() == today.year() ? QStringLiteral("MMMd") : QStringLiteral("yMMMd");
    return formatDateSkeleton(value.toLocalTime(), skeleton, intlLocaleNameOf(context));
}

QString chatSubtitle(const QWidget *context, const FeedItem &item) {
    const QString &type = item.chatType();
    if (type == QLatin1String("channel"))
        return l10n(context, QStringLiteral("频道消息"));
    if (type == QLatin1String("group"))
        return l10n(context, QStringLiteral("群组消息"));
    if (type == QLatin1String("private"))
        return l10n(context, QStringLiteral("私聊消息"));
    if (!item.sourceName().isEmpty())
        return item.sourceName();
    return l10n(context, QStringLiteral("Telegram 消息"));
}

QString replyPreviewText(const QWidget *context, const FeedReplyPreview &reply) {
    const QString quote = reply.quoteText().trimmed();
    if (!quote.isEmpty())
        return quote;
    if (!reply.replyMediaType().trimmed().isEmpty())
        return QLatin1Char('[') + reply.replyMediaType() + QLatin1Char(']');
    return l10nFormat(context, QStringLiteral("消息 {id}"), {{QStringLiteral("id"), reply.replyToMsgId()}});
}

// The order matters: a video's preview is its thumbnail, whatever MIME type the video has, and the
// MIME type goes before the medium's type, so a photo sent as image/webp gets .webp.
QString mediaExtension(const FeedMedia &media, bool preview) {
    if (preview && media.type() == QLatin1String("video"))
        return QStringLiteral(".jpg");
    const QString mime = media.mimeType().toLower();
    if (mime.contains(QLatin1String("png")))
        return QStringLiteral(".png");
    if (mime.contains(QLatin1String("webp")))
        return QStringLiteral(".webp");
    if (mime.contains(QLatin1String("gif")))
        return QStringLiteral(".gif");
    if (mime.contains(QLatin1String("mp4")))
        return QStringLiteral(".mp4");
    if (media.type() == QLatin1String("video"))
        return QStringLiteral(".mp4");
    if (media.type() == QLatin1String("photo"))
        return QStringLiteral(".jpg");
    return QStringLiteral(".bin");
}

QString mediaLabel(const QWidget *context, const QString &type) {
    if (type == QLatin1String("voice"))
        return l10n(context, QStringLiteral("语音消息"));
    if (type == QLatin1String("audio"))
        return l10n(context, QStringLiteral("音频"));
    if (type == QLatin1String("video"))
        return l10n(context, QStringLiteral("视频"));
    return l10n(context, QStringLiteral("文件"));
}

// 75 seconds read 1:15 and 3725 read 62:05, as minutes are not split into hours. A zero duration
// or size is left out; the MIME type stands in when both are.
QString mediaDescription(const FeedMedia &media) {
    QStringList parts;
    if (media.duration() > 0)
        parts << QStringLiteral("%1:%2")
                     .arg(media.duration() / 60)
                     .arg(media.duration() % 60, 2, 10, QLatin1Char('0'));
    if (media.size() > 0)
        parts << formatBytes(media.size());
    if (parts.isEmpty())
        return media.mimeType();
    return parts.join(QStringLiteral(" · "));
}

QString mediaPreviewAddress(const FeedMedia &media) {
    if (!media.isVisual())
        return {};
    if (media.type() == QLatin1String("video"))
        return media.thumbnailUrl();
    return media.previewUrl();
}

// 1920 by 1080 keeps its 1.78, while 3000 by 1000 is held at 1.85 and 500 by 1000 at 0.55. The
// size check also keeps a zero height out of the division.
double mediaAspectRatio(const FeedMedia &media) {
    if (media.width() >= 1 && media.height() >= 1)
        return std::clamp(double(media.width()) / double(media.height()), 0.55, 1.85);
    return 1.35;
}

int albumHeight(int width) {
    return std::clamp(qRound(width * 0.72), 220, 372);
}

// The right and bottom tiles take what is left after the halves are rounded down, so the tiles
// fill the box exactly: a width of 400 gives 198, the gap of 3, then 199.
QList<QRect> albumTileRects(int count, const QSize &size) {
    constexpr int gap = 3;
    const int w = size.width();
    const int h = size.height();
    const int leftW = (w - gap) / 2;
    const int rightX = leftW + gap;
    const int rightW = w - rightX;
    const int topH = (h - gap) / 2;
    const int bottomY = topH + gap;
    const int bottomH = h - bottomY;
    switch (count) {
    case 2:
        return {QRect(0, 0, leftW, h), QRect(rightX, 0, rightW, h)};
    case 3:
        return {QRect(0, 0, leftW, h), QRect(rightX, 0, rightW, topH),
                QRect(rightX, bottomY, rightW, bottomH)};
    case 4:
        return {QRect(0, 0, leftW, topH), QRect(rightX, 0, rightW, topH), QRect(0, bottomY, leftW, bottomH),
                QRect(rightX, bottomY, rightW, bottomH)};
    default:
        return {};
    }
}

// A column of 700 gives 528 and one of 300 gives 258. At 250 the lower limit of 220 would run past
// the column, so the min brings it to 210; the outer max stops very narrow columns from going
// negative.
int bubbleWidthFor(int available) {
    constexpr int avatarAndGap = 40;
    return std::max(0, std::min(std::clamp(available - 42, 220, 528), available - avatarAndGap));
}
