/*
 * Holds the rules for a support message's media: which address to fetch, which kind it is, how
 * large to show it and what to call it. Apart from the texts, which depend on a widget's language,
 * the functions work on their arguments alone. Kinds are compared as exact strings, so a raw type
 * goes through normalizedSupportMediaType before it reaches the functions that take a normalized
 * one.
 */
#include "widgets/support/support_media.h"

#include "models/link_gate.h"
#include "widgets/i18n/widget_l10n.h"

#include <QLocale>
#include <QUrlQuery>

#include <algorithm>

QString resolveChannelMediaUrl(const QString &baseUrl, const QString &mediaUrl) {
    const QString address = mediaUrl.trimmed();
    if (address.isEmpty())
        return {};
    if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")))
        return address;
    if (address.startsWith(QLatin1Char('/'))) {
        QString base = baseUrl;
        // Drops one closing slash, since the address brings its own: a base ending in "/" and
        // "/a.png" meet with a single slash.
        if (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        return base + address;
    }
    return {};
}

QString normalizedSupportMediaType(const QString &mediaType) {
    // For example " Video-Note" becomes "video_note", the spelling the label and icon choices
    // compare with.
    return mediaType.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
}

bool isSupportVisualMedia(const QString &normalizedType) {
    static const QStringList kVisual{QStringLiteral("photo"),   QStringLiteral("image"),
                                     QStringLiteral("gif"),     QStringLiteral("animation"),
                                     QStringLiteral("sticker"), QStringLiteral("video")};
    return kVisual.contains(normalizedType);
}

bool isSupportLocation(const ChannelSupportMessage &message) {
    // Both coordinates at zero count as none given. One that is not zero makes any kind a
    // location, even a photo, so callers that treat pictures apart test for them first.
    return normalizedSupportMediaType(message.mediaType()) == QLatin1String("location") ||
           message.latitude() != 0 || message.longitude() != 0;
}

bool isSupportAttachmentMedia(const ChannelSupportMessage &message) {
    const QString type = normalizedSupportMediaType(message.mediaType());
    return !isSupportVisualMedia(type) && !isSupportLocation(message) && !type.isEmpty();
}

double supportBubbleMaxWidth(double screenWidth) {
    // A screen of 500 gives 390, one of 1000 is held at 464 and one of 200 is raised to 180.
    return std::clamp(screenWidth * 0.78, 180.0, 464.0);
}

QSizeF calculateSupportMediaSize(double naturalWidth, double naturalHeight, double maxWidth) {
    // Fits the width first and the height second, and never enlarges. With 1000 x 2000 and a limit
    // of 400, the first step gives 400 x 800 and the second 216 x 432. The natural sizes must be
    // above zero because both are divided by.
    double width = std::min(maxWidth, naturalWidth);
    double height = width * naturalHeight / naturalWidth;
    if (height > 432) {
        height = 432;
        width = 432 * naturalWidth / naturalHeight;
    }
    return {width, height};
}

QSizeF supportMediaSize(const QString &normalizedType, double maxWidth, std::optional<double> naturalWidth,
                        std::optional<double> naturalHeight) {
    const bool animated =
        normalizedType == QLatin1String("gif") || normalizedType == QLatin1String("animation");
    if (normalizedType == QLatin1String("sticker")) {
        const double side = std::clamp(maxWidth, 128.0, 184.0);
        return {side, side};
    }
    if (naturalWidth && naturalHeight && *naturalWidth > 0 && *naturalHeight > 0) {
        double w = *naturalWidth;
        double h = *naturalHeight;
        // Small animations are widened to 300 when there is room, as the fitting step would leave
        // them small: 150 x 100 becomes 300 x 200.
        if (animated && maxWidth >= 300) {
            w = std::max(*naturalWidth, 300.0);
            h = *naturalHeight * w / *naturalWidth;
        }
        return calculateSupportMediaSize(w, h, maxWidth);
    }
    if (normalizedType == QLatin1String("video"))
        return {maxWidth, maxWidth * 9 / 16};
    if (animated)
        return maxWidth >= 300 ? QSizeF(300, 300) : QSizeF(maxWidth, maxWidth);
    // A still picture of unknown size gets the full height limit, which the bubble layout then
    // shortens for its placeholder.
    return {maxWidth, 432};
}

QString supportAttachmentLabel(const QWidget *context, const QString &normalizedType) {
    if (normalizedType == QLatin1String("voice"))
        return appText(context, QStringLiteral("语音消息"), QStringLiteral("Voice message"));
    if (normalizedType == QLatin1String("audio"))
        return appText(context, QStringLiteral("音频"), QStringLiteral("Audio"));
    if (normalizedType == QLatin1String("video_note"))
        return appText(context, QStringLiteral("视频消息"), QStringLiteral("Video message"));
    return appText(context, QStringLiteral("文件"), QStringLiteral("File"));
}

QUrl supportMapSearchUrl(double latitude, double longitude) {
    QUrl url(QStringLiteral("https://www.openstreetmap.org/search"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"),
                       QString::number(latitude, 'g', QLocale::FloatingPointShortest) + QLatin1Char(',') +
                           QString::number(longitude, 'g', QLocale::FloatingPointShortest));
    url.setQuery(query);
    return url;
}

QString supportCoordinatesText(double latitude, double longitude) {
    return QString::number(latitude, 'f', 6) + QStringLiteral(", ") + QString::number(longitude, 'f', 6);
}

bool isOpenableSupportUrl(const QUrl &url) {
    return openableLink(url, LinkUse::file).has_value();
}
