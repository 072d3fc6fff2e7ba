/*
 * Paints feed rows and group headers straight onto a given painter, and works out their heights
 * and click areas by the same rules. A row is measured by heightFor and drawn by paint; both take
 * the wrapped preview from one cache, so the preview width must come out equal in both. The fonts
 * and that cache are static and unguarded, so measuring and painting belong on the GUI thread. The
 * remaining functions choose a row's time text, avatar colour and media icon.
 */
#include "widgets/feed/feed_card.h"

#include "base/utils/bidi_isolate.h"
#include "base/utils/date_skeleton.h"
#include "base/utils/formatters.h"
#include "core/i18n/app_language.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/feed/feed_direction.h"
#include "widgets/i18n/widget_l10n.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

#include <memory>

namespace {

constexpr QRgb kHighlight = 0xFF3390EC;
// This is 16.25, so one, two and three lines round up to 17, 33 and 49 in FeedCard::heightFor.
constexpr qreal kPreviewLineHeight = 13 * 1.25;

// The card's fonts and metrics, made once: the theme's fonts never change
// while the program runs, and rows are painted at scrolling rate.
struct CardFonts {
    // The fonts stand before the metrics because members are initialised in order of declaration
    // and the metrics are built from them.
    QFont title;
    QFont time;
    QFont preview;
    QFont initial;
    QFontMetrics titleMetrics;
    QFontMetrics timeMetrics;
    QFontMetricsF previewMetrics;
    int firstLine; // the first line's text height

    CardFonts()
        : title(buildAppTheme().text.titleMedium.withSize(15).withWeight(QFont::DemiBold).font),
          time(buildAppTheme().text.bodySmall.withSize(11).withWeight(QFont::DemiBold).font),
          preview(buildAppTheme().text.bodyMedium.withSize(13).font),
          initial(buildAppTheme().text.titleMedium.withSize(18).withWeight(QFont::DemiBold).font),
          titleMetrics(title), timeMetrics(time), previewMetrics(preview),
          firstLine(qCeil(QFontMetricsF(title).height())) {}
};

const CardFonts &cardFonts() {
    // Made on first use rather than at load, as fonts need a running QGuiApplication.
    static const CardFonts fonts;
    return fonts;
}

// The text or the control beside it, whichever is taller. The code below asks with (false, true)
// whatever the row shows, so entering selection mode changes neither the row's height nor the
// vertical place of its texts.
int firstLineHeight(bool selectionMode, bool hasDelete) {
    const int text = cardFonts().firstLine;
    if (selectionMode)
        return qMax(text, FeedCard::kCheckSize);
    return hasDelete ? qMax(text, FeedCard::kDeleteSize) : text;
}

int previewLeft(const FeedItem &item) {
    // A 15 px icon and a gap of 4; paint() shifts its text by the same sum, and the two have to
    // agree.
    return item.media().isEmpty() ? 0 : 15 + 4;
}

// Lays the preview out in at most three lines; the last is elided. Every
// line is drawn in the direction of the whole preview. The layout that
// measured the lines keeps its shaped glyphs: a left to right line that
// was not elided is drawn from it, so painting a row shapes no text again.
struct PreviewLines {
    QStringList lines;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    // Shared because QTextLayout cannot be copied, while this struct can.
    std::shared_ptr<QTextLayout> layout;
    QList<bool> laidOut; // per line: drawn from `layout`
};

// Keeps each line both as a string and inside the layout, under the same index. An empty text or
// no width gives no lines and a null layout.
PreviewLines layoutPreviewUncached(const QString &text, qreal width) {
    PreviewLines out;
    if (text.isEmpty() || width <= 0)
        return out;
    const QFont &font = cardFonts().preview;
    const QFontMetricsF &metrics = cardFonts().previewMetrics;
    QString flat = text;
    // QTextLayout breaks at a line separator but not at a newline. One character replaces one, so
    // the offsets still fit.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    out.direction = textDirection(flat);
    out.layout = std::make_shared<QTextLayout>(flat, font);
    QTextLayout &layout = *out.layout;
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(out.direction);
    layout.setTextOption(option);
    layout.beginLayout();
    while (out.lines.size() < FeedCard::kPreviewMaxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        QString part = flat.mid(line.textStart(), line.textLength());
        const bool last = out.lines.size() == FeedCard::kPreviewMaxLines - 1;
        const bool elided = last && line.textStart() + line.textLength() < flat.size();
        // The whole rest of the text is elided, not just this line: with "ok" and "bye" left on
        // separate lines, "ok bye" is shown if it fits the width, and otherwise it is cut with an
        // ellipsis.
        if (elided)
            part =
                metrics.elidedText(flat.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' ')),
                                   Qt::ElideRight, width);
        // A line's text includes the spaces and the separator it broke at.
        while (part.endsWith(QChar::LineSeparator) || part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        out.lines.append(part);
        // An elided line's string differs from what the layout holds, so it cannot be drawn from
        // there.
        out.laidOut.append(!elided && out.direction == Qt::LeftToRight);
    }
    layout.endLayout();
    return out;
}

// The font is the same for every preview and the direction follows from the text, so text and
// width are enough to tell layouts apart.
struct PreviewKey {
    QString text;
    int width;
    bool operator==(const PreviewKey &) const = default;
};
size_t qHash(const PreviewKey &key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.width);
}

// Measuring and painting a row lay its preview out at the same width; both
// take it from here.
const PreviewLines &layoutPreview(const QString &text, int width) {
    // Each entry costs 1, so up to 4096 layouts stay and the least recently used goes first. A
    // returned reference belongs to the cache: use it before the next call, whose insert may
    // delete it.
    static QCache<PreviewKey, PreviewLines> cache(4096);
    static const PreviewLines none;
    if (text.isEmpty() || width <= 0)
        return none;
    PreviewKey key{text, width};
    if (PreviewLines *hit = cache.object(key))
        return *hit;
    auto *lines = new PreviewLines(layoutPreviewUncached(text, width));
    // The cache takes ownership. It would delete an entry at once if that cost more than the
    // limit; a cost of 1 does not, so the pointer is still good below.
    cache.insert(key, lines);
    return *lines;
}

int previewWidth(const FeedItem &item, int width) {
    // What is left beside the avatar. paint() gets the same number as right - textLeft; if one
    // changes alone, the row is measured with other line breaks than it is drawn with.
    const int column = width - 2 * FeedCard::kInsetX - 2 * FeedCard::kAvatarRadius - FeedCard::kAvatarGap;
    return qMax(0, column - previewLeft(item));
}

} // namespace

// Expects the width of the rect that paint() will get; the 4 is the gap paint() leaves under the
// first line.
int FeedCard::heightFor(const FeedItem &item, int width) {
    const PreviewLines &preview = layoutPreview(item.feedPreview(), previewWidth(item, width));
    // A row without a preview still keeps the room of one line.
    const int lines = qMax<qsizetype>(1, preview.lines.size());
    const int column = firstLineHeight(false, true) + 4 + qCeil(lines * kPreviewLineHeight);
    return qMax(kMinimumHeight, kInsetY * 2 + column);
}

namespace {

// The row is laid out left to right, then mirrored as a whole.
QRect logicalDeleteButtonRect(const QRect &rect) {
    const int line = firstLineHeight(false, true);
    const int top = rect.top() + FeedCard::kInsetY;
    // QRect::right() is the last pixel inside, hence the + 1.
    return QRect(rect.right() + 1 - FeedCard::kInsetX - FeedCard::kDeleteSize,
                 top + (line - FeedCard::kDeleteSize) / 2, FeedCard::kDeleteSize, FeedCard::kDeleteSize);
}

QRect logicalCheckboxRect(const QRect &rect) {
    const int line = firstLineHeight(false, true);
    const int top = rect.top() + FeedCard::kInsetY;
    return QRect(rect.right() + 1 - FeedCard::kInsetX - FeedCard::kCheckSize,
                 top + (line - FeedCard::kCheckSize) / 2, FeedCard::kCheckSize, FeedCard::kCheckSize);
}

} // namespace

QRect FeedCard::deleteButtonRect(const QRect &rect, Qt::LayoutDirection direction) {
    return QStyle::visualRect(direction, rect, logicalDeleteButtonRect(rect));
}

QRect FeedCard::checkboxRect(const QRect &rect, Qt::LayoutDirection direction) {
    return QStyle::visualRect(direction, rect, logicalCheckboxRect(rect));
}

// Draws from back to front. The first line is filled from its end: the control, then the time at
// full width, then the title, elided into what is left.
void FeedCard::paint(QPainter &p, const QRect &rect, const FeedItem &item, const Flags &flags,
                     const QString &timeText) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A negative highlightLevel stands for no fade: the level is then simply 1 or 0. With
    // highlighted false and a level of 0.4, the row is 40% blue while its texts already have their
    // normal colours.
    const qreal level = flags.highlightLevel < 0 ? (flags.highlighted ? 1.0 : 0.0) : flags.highlightLevel;
    const bool lit = flags.highlighted; // only the background fades
    const QColor onSurface = QColor::fromRgba(AppColors::onSurface);
    const QColor name = lit ? QColor(Qt::white) : onSurface;
    QColor secondary =
        lit ? QColor(255, 255, 255, qRound(255 * 0.78)) : QColor::fromRgba(AppColors::onSurfaceVariant);
    // The highlight's blue would vanish on itself, so a lit row uses the translucent white.
    const QColor accent = lit ? secondary : QColor::fromRgba(kHighlight);

    QPainterPath surface;
    surface.addRoundedRect(QRectF(rect), 8, 8);
    if (flags.hovered && level < 1)
        p.fillPath(surface, QColor(0x16, 0x1D, 0x1D, 10));
    if (level > 0) {
        QColor fill = QColor::fromRgba(kHighlight);
        fill.setAlphaF(level);
        p.fillPath(surface, fill);
    }
    // Set after the fills; it keeps what follows inside the rounded corners until restore().
    p.setClipPath(surface);
    // Places are worked out left to right and drawn where they sit.
    const Qt::LayoutDirection direction = flags.direction;
    const auto visual = [&](const QRect &logical) { return QStyle::visualRect(direction, rect, logical); };
    const auto visualF = [&](const QRectF &logical) { return visualRectF(direction, rect, logical); };

    // Avatar, centred against the column.
    const int avatarSize = 2 * kAvatarRadius;
    const QRect avatar = visual(
        QRect(rect.left() + kInsetX, rect.top() + (rect.height() - avatarSize) / 2, avatarSize, avatarSize));
    const QString title = item.chatTitle();
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? QColor(255, 255, 255, qRound(255 * 0.22)) : avatarColor(title));
    p.drawEllipse(avatar);
    p.setFont(cardFonts().initial);
    p.setPen(Qt::white);
    p.drawText(avatar, Qt::AlignCenter, displayInitial(title));

    const int left = rect.left() + kInsetX + avatarSize + kAvatarGap;
    const int right = rect.right() + 1 - kInsetX;
    const int top = rect.top() + kInsetY;
    const int line = firstLineHeight(false, true);

    // First line: name, time and the checkbox or the delete button.
    int end = right;
    if (flags.selectionMode) {
        // Kept unmirrored, because `end` is measured in left to right terms. The drawn square is
        // mirrored, and 6 px smaller on each side than the rectangle checkboxRect() reports.
        const QRect box = logicalCheckboxRect(rect);
        const QRectF square = QRectF(visual(box)).adjusted(6, 6, -6, -6);
        p.setBrush(flags.ticked ? (lit ? QColor(Qt::white) : QColor::fromRgba(AppColors::primary))
                                : QColor(Qt::transparent));
        p.setPen(flags.ticked ? Qt::NoPen : QPen(secondary, 2));
        p.drawRoundedRect(square, 3, 3);
        if (flags.ticked)
            paintAppIcon(p, square.adjusted(1, 1, -1, -1), AppIconGlyph::check,
                         lit ? QColor::fromRgba(kHighlight) : QColor(Qt::white));
        end = box.left() - 4;
    } else if (flags.hasDelete) {
        const QRect button = logicalDeleteButtonRect(rect);
        if (flags.deleteHovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(lit ? QColor(255, 255, 255, 40) : QColor(0x16, 0x1D, 0x1D, 20));
            p.drawEllipse(visual(button));
        }
        paintAppIcon(p, QRectF(visual(button)).adjusted(7, 7, -7, -7), AppIconGlyph::deleteOutline,
                     secondary);
        end = button.left() - 2;
    }
    p.setFont(cardFonts().time);
    const QFontMetrics &timeMetrics = cardFonts().timeMetrics;
    const int timeWidth = timeMetrics.horizontalAdvance(timeText);
    const QRect timeRect(end - timeWidth, top, timeWidth, line);
    p.setPen(accent);
    // The time is the interface's text; the name and the preview are the
    // chat's, read in their own direction from the interface's leading edge.
    p.drawText(visual(timeRect), Qt::AlignVCenter | trailingEdge(direction) | textDirectionFlag(direction),
               timeText);
    p.setFont(cardFonts().title);
    const QFontMetrics &titleMetrics = cardFonts().titleMetrics;
    const QRect titleRect(left, top, qMax(0, timeRect.left() - 8 - left), line);
    p.setPen(name);
    p.drawText(visual(titleRect),
               Qt::AlignVCenter | interfaceStart(direction) | textDirectionFlag(textDirection(title)),
               titleMetrics.elidedText(isolatedName(title), Qt::ElideRight, titleRect.width()));

    // Second line: the media icon and the preview.
    const int previewTop = top + line + 4;
    int textLeft = left;
    if (!item.media().isEmpty()) {
        // The first item stands for all media of the row. Its 15 px icon is centred in the 16.25
        // line, 0.625 down, and then set 1 lower.
        paintAppIcon(p, visualF(QRectF(left, previewTop + 1 + (kPreviewLineHeight - 15) / 2, 15, 15)),
                     mediaIcon(item.media().first().type()), accent);
        textLeft += 15 + 4;
    }
    const PreviewLines &preview = layoutPreview(item.feedPreview(), right - textLeft);
    p.setFont(cardFonts().preview);
    p.setPen(secondary);
    const int previewFlags =
        Qt::AlignVCenter | interfaceStart(direction) | textDirectionFlag(preview.direction);
    qreal y = previewTop;
    for (qsizetype i = 0; i < preview.lines.size(); ++i) {
        // The stored glyphs serve only left to right text in a left to right interface; any other
        // line goes through drawText, which shapes it again.
        if (direction == Qt::LeftToRight && preview.laidOut.value(i)) {
            // Where drawText would put it: at the start, centred in the line's height.
            const QTextLine line = preview.layout->lineAt(int(i));
            // With ascent 12 and descent 3 this is (16.25 - 15) / 2 = 0.625. draw() adds the
            // line's own position in the layout, so that is taken off again.
            const qreal centred = (kPreviewLineHeight - (line.ascent() + line.descent())) / 2;
            line.draw(&p, QPointF(textLeft - line.x(), y + centred - line.y()));
        } else {
            p.drawText(visualF(QRectF(textLeft, y, right - textLeft, kPreviewLineHeight)), previewFlags,
                       preview.lines.at(i));
        }
        y += kPreviewLineHeight;
    }
    p.restore();
}

// The width does not matter, as the title stays on one line. From outside in there is a gap of 2,
// a padding of 4 and the taller of chevron and text: with a text of 17 that makes 30.
int FeedGroupHeader::heightFor(int) {
    QFont f = buildAppTheme().text.titleSmall.font;
    const int text = qCeil(QFontMetricsF(f).height());
    return 2 + 4 + qMax(18, text) + 4 + 2;
}

// Level 1 is the indented form with a bar at its leading edge. The icon is placed from the start,
// the chevron and the count from the end, and the title is elided into what remains.
void FeedGroupHeader::paint(QPainter &p, const QRect &rect, const QString &title, int level, int count,
                            AppIconGlyph icon, bool collapsed, bool hovered, Qt::LayoutDirection direction) {
    const AppTheme &theme = buildAppTheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Laid out left to right, drawn where it sits.
    const auto visual = [&](const QRect &logical) { return QStyle::visualRect(direction, rect, logical); };
    const auto visualF = [&](const QRectF &logical) { return visualRectF(direction, rect, logical); };
    QRect outer = rect.adjusted(level == 1 ? 12 : 0, 2, 0, -2);
    if (level == 1) {
        QColor border = QColor::fromRgba(AppColors::primary);
        border.setAlphaF(0.28);
        p.fillRect(visual(QRect(outer.left(), outer.top(), 2, outer.height())), border);
        outer.adjust(2, 0, 0, 0);
    }
    if (hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x16, 0x1D, 0x1D, 10));
        p.drawRoundedRect(QRectF(visual(outer)), 8, 8);
    }
    // The content starts at 12 + 2 + 10 = 24 for level 1 and at 4 otherwise, which puts the title
    // at 24 + 15 + 8 = 47 or 4 + 16 + 8 = 28.
    const QRect inner = outer.adjusted(level == 1 ? 10 : 4, 4, -4, -4);
    const int iconSize = level == 1 ? 15 : 16;
    const QColor primary = QColor::fromRgba(AppColors::primary);
    const QColor variant = QColor::fromRgba(AppColors::onSurfaceVariant);
    paintAppIcon(p,
                 visualF(QRectF(inner.left(), inner.center().y() - iconSize / 2.0 + 0.5, iconSize, iconSize)),
                 icon, primary);
    const int chevronLeft = inner.right() + 1 - 18;
    // A collapsed group's chevron points the way the interface reads.
    paintAppIcon(p, visualF(QRectF(chevronLeft, inner.center().y() - 9 + 0.5, 18, 18)),
                 collapsed ? AppIconGlyph::chevronRight : AppIconGlyph::chevronDown, variant, direction);
    const QString countText = QString::number(count);
    const QFont countFont = theme.text.labelMedium.font;
    const int countWidth = QFontMetrics(countFont).horizontalAdvance(countText);
    const QRect countRect(chevronLeft - 4 - countWidth, inner.top(), countWidth, inner.height());
    p.setFont(countFont);
    p.setPen(variant);
    p.drawText(visual(countRect), Qt::AlignVCenter | trailingEdge(direction) | textDirectionFlag(direction),
               countText);
    QFont titleFont = level == 1 ? theme.text.bodyMedium.font : theme.text.titleSmall.font;
    if (level == 1)
        titleFont.setWeight(QFont::DemiBold);
    const int titleLeft = inner.left() + iconSize + 8;
    const QRect titleRect(titleLeft, inner.top(), qMax(0, countRect.left() - 8 - titleLeft), inner.height());
    p.setFont(titleFont);
    p.setPen(level == 1 ? theme.text.bodyMedium.color : theme.text.titleSmall.color);
    // A chat's name or a keyword: read in its own direction.
    p.drawText(visual(titleRect),
               Qt::AlignVCenter | interfaceStart(direction) | textDirectionFlag(textDirection(title)),
               QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleRect.width()));
    p.restore();
}

// Days still to come match none of the near cases and get a date, like those a week or more back.
// An invalid instant gives an empty text, as daysTo() is then 0 and toString() yields nothing.
QString formatFeedTimeForLocale(const QString &languageCode, const QString &intlLocaleName,
                                const QDateTime &instant, const QDateTime &now) {
    const QDateTime local = instant.toLocalTime();
    const QDateTime today = (now.isValid() ? now : QDateTime::currentDateTime()).toLocalTime();
    // Counts calendar days, not spans of 24 hours: 23:59 seen at 00:01 is already yesterday.
    const qint64 days = local.date().daysTo(today.date());
    const auto text = [&](const QString &source) {
        return lookupUiMessage(languageCode, source).value_or(source);
    };
    if (days == 0)
        return local.toString(QStringLiteral("HH:mm"));
    if (days == 1)
        return text(QStringLiteral("昨天"));
    // Stops at 6, since the day 7 back has the same weekday as today.
    if (days >= 2 && days <= 6) {
        static const char16_t *const weekdays[] = {u"周一", u"周二", u"周三", u"周四",
                                                   u"周五", u"周六", u"周日"};
        return text(QString::fromUtf16(weekdays[local.date().dayOfWeek() - 1]));
    }
    // On 10 January a post of 31 December is past the weekday range and in another year, so its
    // date includes the year.
    const bool sameYear = local.date().year() == today.date().year();
    return formatDateSkeleton(local, sameYear ? QStringLiteral("MMMd") : QStringLiteral("yMd"),
                              intlLocaleName);
}

QString formatFeedTime(const QWidget *context, const QDateTime &instant, const QDateTime &now) {
    const QString code = appLanguageCodeFromLocale(interfaceLocaleOf(context));
    return formatFeedTimeForLocale(code, intlLocaleNameOf(context), instant, now);
}

// The same text gets the same colour each time: "AB" sums to 65 + 66 = 131, and 131 % 6 = 5 picks
// the last entry. An empty text gets the first. The 6 must match the palette's length.
QColor avatarColor(const QString &text) {
    static const QRgb palette[] = {0xFF4D9DE0, 0xFF43A047, 0xFFE07A5F, 0xFF8E6BBE, 0xFF00897B, 0xFFE09F3E};
    // The sum of the code points, read in place.
    quint64 sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            sum += QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        } else {
            sum += c.isSurrogate() ? 0xFFFD : c.unicode(); // as a UCS-4 conversion reads it
        }
    }
    return QColor::fromRgba(palette[sum % 6]);
}

AppIconGlyph mediaIcon(const QString &type) {
    if (type == QLatin1String("photo") || type == QLatin1String("gif") || type == QLatin1String("sticker"))
        return AppIconGlyph::image;
    if (type == QLatin1String("video"))
        return AppIconGlyph::videoCamera;
    if (type == QLatin1String("voice"))
        return AppIconGlyph::microphone;
    if (type == QLatin1String("audio"))
        return AppIconGlyph::musicNote;
    // Any other type, known or not, shows as an attachment.
    return AppIconGlyph::attachFile;
}
