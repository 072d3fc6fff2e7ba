/*
 * Measures and paints chat messages as bubbles, with an optional divider label above.
 * computeLayout turns a message into rectangles, which are cached by row number and used for both
 * the exact height and the painting. Row heights are stored apart from the layouts: sizeHint may
 * give a cheap estimate, and measureRow later replaces it with the measured value. A new row
 * width, screen width or direction drops both stores, while a changed picture drops just the
 * layouts that show it. Parts are placed left to right inside the bubble and mirrored at the end
 * for right to left.
 */
#include "widgets/support/support_message_delegate.h"

#include "base/utils/formatters.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/bidi_text.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/support/support_bubble_shape.h"
#include "widgets/support/support_media.h"
#include "widgets/support/support_media_images.h"
#include "widgets/support/support_message_model.h"
#include "widgets/support/support_paint_cache.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr qreal kLineHeightFactor = 1.35;
constexpr qreal kMetaHeight = 14;
constexpr qreal kDividerPlate = 22;

// Takes whole pixels only, because of the rounding; the message text has its own font function for
// its fractional size. The fonts built from this are made at first use and then kept.
QFont sizedFont(qreal pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = buildAppTheme().text.bodyMedium.font;
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    return font;
}

const QFont &metaFont() {
    static const QFont font = sizedFont(11);
    return font;
}

const QFont &cardTitleFont() {
    static const QFont font = sizedFont(14, QFont::Medium);
    return font;
}

const QFont &locationTitleFont() {
    static const QFont font = sizedFont(14, QFont::Bold);
    return font;
}

const QFont &smallFont() {
    static const QFont font = sizedFont(12);
    return font;
}

const QFont &dividerFont() {
    static const QFont font = sizedFont(12, QFont::Medium);
    return font;
}

// 15.5 x 1.35 gives 20.925 per line. The estimate, the layout and the painting all step by this
// value, so they have to change together.
qreal lineHeight() {
    return 15.5 * kLineHeightFactor;
}

// Lines of `text` wrapped at `width`: the widest line and the last line's width.
struct TextBox {
    int lines = 1;
    qreal widest = 0;
    qreal last = 0;
};

// Has to wrap with the same font, wrap mode and separators as paintBubble. If the two broke lines
// differently, the painted text would no longer fit the measured rectangle.
TextBox measureText(const QString &text, qreal width) {
    static const QFontMetricsF metrics(SupportMessageDelegate::textFont());
    TextBox box;
    // Most chat lines are short: one advance settles them.
    if (!text.contains(QLatin1Char('\n'))) {
        const qreal advance = metrics.horizontalAdvance(text);
        if (advance <= width) {
            box.widest = box.last = advance;
            return box;
        }
    }
    QString shown = text;
    // QTextLayout starts a new line at a line separator, not at a plain newline character.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, SupportMessageDelegate::textFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Counted from zero here, since the default of 1 stands for the short path above. The maximum
    // after the loop restores at least one line.
    box.lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        box.widest = std::max(box.widest, line.naturalTextWidth());
        box.last = line.naturalTextWidth();
        ++box.lines;
    }
    layout.endLayout();
    box.lines = std::max(box.lines, 1);
    return box;
}

QString timeLabel(const ChannelSupportMessage &m) {
    return m.createdAt() ? formatChatClock(*m.createdAt()) : QString();
}

qreal metaWidth(const ChannelSupportMessage &m) {
    // "HH:MM" in tabular digits: one width for every time.
    static const qreal clock = QFontMetricsF(metaFont()).horizontalAdvance(QStringLiteral("00:00"));
    qreal width = m.createdAt() ? clock : 0;
    // The sending mark takes 16, plus a gap of 3 if a time stands before it. A clock 30 wide gives
    // 49, and an outbound message without a time gives 16.
    if (m.isOutbound())
        width += (width > 0 ? 3 : 0) + 16;
    return width;
}

void paintCardPlate(QPainter &p, const QRectF &card) {
    paintCachedShape(p, card, QStringLiteral("plate"), [](QPainter &q, const QRectF &r) {
        q.setPen(Qt::NoPen);
        q.setBrush(QColor(0, 0, 0, 0x0D));
        q.drawRoundedRect(r, 10, 10);
    });
}

// The round badge with its white mark.
void paintCardBadge(QPainter &p, const QRectF &badge, const QColor &color, AppIconGlyph glyph) {
    // The key names the colour and the glyph, because the drawing depends on both besides the
    // size.
    const QString what = QStringLiteral("badge/%1/%2").arg(color.rgba()).arg(int(glyph));
    paintCachedShape(p, badge, what, [&color, glyph](QPainter &q, const QRectF &r) {
        q.setPen(Qt::NoPen);
        q.setBrush(color);
        q.drawEllipse(r);
        paintAppIcon(q, r.adjusted(9, 9, -9, -9), glyph, Qt::white);
    });
}

// Shortens the block for a picture that cannot be shown: 400 x 432 at a factor of 0.55 becomes 400
// x 237.6. A sticker keeps its square.
QSizeF fallbackBlock(const QString &type, const QSizeF &fallback, qreal factor) {
    return type == QLatin1String("sticker") ? fallback : QSizeF(fallback.width(), fallback.height() * factor);
}

// A part laid out left to right within `outer`, where it is shown.
QRectF visualIn(const QRectF &outer, const QRectF &rect, bool rightToLeft) {
    if (rect.isNull())
        return rect; // a part the bubble does not have stays where it is
    return visualRectF(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight, outer, rect);
}

} // namespace

SupportMessageDelegate::SupportMessageDelegate(SupportMediaImages *images, QObject *parent)
    : QStyledItemDelegate(parent), m_images(images) {}

QFont SupportMessageDelegate::textFont() {
    static const QFont font = [] {
        QFont f = buildAppTheme().text.bodyMedium.font;
        // A pixel size can only be a whole number, so 15.5 pixels are given as points at 96 dpi,
        // which is 11.625.
        f.setPointSizeF(15.5 * 72.0 / 96.0);
        return f;
    }();
    return font;
}

void SupportMessageDelegate::setScreenWidth(qreal width) {
    // An unchanged width returns early, as invalidate would throw away every layout and height for
    // nothing.
    if (qFuzzyCompare(width, m_screenWidth))
        return;
    m_screenWidth = width;
    invalidate();
}

qreal SupportMessageDelegate::bubbleMaxWidth(qreal rowWidth) const {
    // Takes the smaller of the screen's share and the room the row has between its side paddings.
    // The floor of 60 keeps the text limits derived from it above zero in a very narrow row.
    return std::max(60.0, std::min(supportBubbleMaxWidth(m_screenWidth), rowWidth - 2 * kSidePadding));
}

void SupportMessageDelegate::setLayoutDirection(Qt::LayoutDirection direction) {
    if (direction == m_direction)
        return;
    m_direction = direction;
    invalidate();
}

// Layouts and heights depend on the same widths, so they are dropped together; a height kept alone
// would be reported for a row that now wraps differently.
void SupportMessageDelegate::invalidate() {
    m_layouts.clear();
    m_rows.clear();
}

void SupportMessageDelegate::invalidateUrl(const QString &url) {
    for (auto it = m_layouts.begin(); it != m_layouts.end();) {
        if (it->mediaUrl != url) {
            ++it;
            continue;
        }
        // Keeps its height until it is measured again, so nothing moves
        // before then.
        if (it.key() < m_rows.size())
            m_rows[it.key()].exact = false;
        // Erasing returns the next entry, so the loop steps forward either here or by the
        // increment above, not by both.
        it = m_layouts.erase(it);
    }
}

// Both stores are keyed by row number, so everything from the first shifted or changed row has to
// go, while the rows before it keep their measurements. A negative argument empties the heights as
// well.
void SupportMessageDelegate::invalidateFrom(int first) {
    for (auto it = m_layouts.begin(); it != m_layouts.end();)
        it = it.key() >= first ? m_layouts.erase(it) : std::next(it);
    if (first < m_rows.size())
        m_rows.resize(std::max(0, first));
}

// A height of 0 means "not worked out yet". The result is exact if a layout for the row exists
// already and an estimate otherwise, so asking for the height of every row in a long chat shapes
// no text.
int SupportMessageDelegate::rowHeight(const SupportMessageModel &model, int row) const {
    if (row >= m_rows.size())
        m_rows.resize(model.rowCount());
    RowHeight &entry = m_rows[row];
    if (entry.height == 0) {
        const auto it = m_layouts.constFind(row);
        entry.exact = it != m_layouts.constEnd();
        entry.height = entry.exact ? int(std::ceil(it->height)) : estimateHeight(model.message(row));
    }
    return entry.height;
}

// Returns true only when the measured height differs from the one given out before, which tells
// the caller that rows below have moved. If 62 was estimated and 60 is measured, 60 is stored and
// the answer is true; a second call returns false.
bool SupportMessageDelegate::measureRow(const SupportMessageModel &model, int row) {
    if (row < 0 || row >= model.rowCount())
        return false;
    // Also makes sure that the row has an entry before the next line takes a reference to it.
    const int given = rowHeight(model, row);
    RowHeight &entry = m_rows[row];
    if (entry.exact && m_layouts.contains(row))
        return false;
    entry.height = int(std::ceil(layoutFor(model, row).height));
    entry.exact = true;
    return entry.height != given;
}

int SupportMessageDelegate::estimateHeight(const ChannelSupportMessage &m) const {
    // No shaping and no lookups: the advance of a wide character or of an
    // average narrow one, and the kinds' usual blocks.
    const qreal limit = bubbleMaxWidth(m_rowWidth) - 20;
    int lines = 0;
    qreal run = 0;
    const QString &text = m.text();
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            // Each paragraph takes one line plus one for every full width it runs over. With a
            // limit of 300, fifty wide characters run to 775 and count as 3 lines.
            lines += 1 + int(run / limit);
            run = 0;
        } else {
            // Characters from U+2E80 up, where the CJK blocks begin, count as one full em of 15.5.
            // The rest count as 7.5.
            run += c.unicode() >= 0x2E80 ? 15.5 : 7.5;
        }
    }
    lines += 1 + int(run / limit);
    // Follows the parts of a text-only bubble: 8 above, the lines, 2 spare and 6 below. Three
    // lines give 78.775, rounded up to 79 before the gap is added.
    const qreal textBlock = 8 + lines * lineHeight() + 2 + 6;
    qreal inner = textBlock;
    if (!m.mediaType().isEmpty()) {
        const bool place = m.latitude() != 0 || m.longitude() != 0;
        const qreal block = place ? 8 + 56 : 230;
        // Text under media has a top gap of 6 instead of 8, hence the minus 2. A place without
        // text gets 24 for the row of its time mark: 4 + 14 + 6.
        inner = block + (text.isEmpty() ? (place ? 24 : 0) : textBlock - 2);
    }
    return int(std::ceil(inner)) + kBottomGap;
}

void SupportMessageDelegate::setRowWidth(qreal width) {
    if (qFuzzyCompare(width, m_rowWidth))
        return;
    m_rowWidth = width;
    invalidate();
}

// The reference points into the cache, so it must not be held across a call that drops layouts.
const SupportBubbleLayout &SupportMessageDelegate::layoutFor(const SupportMessageModel &model,
                                                             int row) const {
    auto it = m_layouts.find(row);
    if (it == m_layouts.end())
        it = m_layouts.insert(row, computeLayout(model.message(row), model.dividerLabel(row), m_rowWidth));
    return *it;
}

// Works from top to bottom: inner grows by each part's height, and contentWidth widens to the
// widest part. The divider and the bubble are in row coordinates, while the other rectangles count
// from the bubble's corner.
SupportBubbleLayout SupportMessageDelegate::computeLayout(const ChannelSupportMessage &m,
                                                          const QString &divider, qreal width) const {
    SupportBubbleLayout l;
    l.outbound = m.isOutbound();
    l.rightToLeft = m_direction == Qt::RightToLeft;
    l.textDirection = textDirection(m.text());
    l.mediaType = normalizedSupportMediaType(m.mediaType());
    const qreal maxWidth = bubbleMaxWidth(width);
    qreal y = 0;
    if (!divider.isEmpty()) {
        static const QFontMetricsF metrics(dividerFont());
        const qreal plate = metrics.horizontalAdvance(divider) + 20;
        l.dividerLabel = divider;
        l.divider = QRectF((width - plate) / 2, 10, plate, kDividerPlate);
        // The bubble starts 42 down when there is a divider: 10 above the plate, its 22 and 10
        // below.
        y = 10 + kDividerPlate + 10;
    }
    const QString text = m.text().trimmed();
    const bool visual = isSupportVisualMedia(l.mediaType);
    // The three kinds exclude each other, with pictures first. A photo with coordinates therefore
    // stays a picture and gets its location card further down, while any other kind with
    // coordinates becomes a location.
    const bool location = !visual && isSupportLocation(m);
    const bool attachment = !visual && !location && !l.mediaType.isEmpty();
    qreal contentWidth = 0;
    qreal inner = 0; // height inside the bubble so far
    if (visual) {
        l.media = SupportBubbleLayout::Media::visual;
        l.mediaUrl = resolveChannelMediaUrl(m_baseUrl, m.mediaUrl());
        const QSizeF fallback = supportMediaSize(l.mediaType, maxWidth);
        QSizeF size;
        if (l.mediaUrl.isEmpty()) {
            // Without a usable address nothing can load, so the short block is used from the
            // start.
            size = fallbackBlock(l.mediaType, fallback, 0.55);
        } else if (l.mediaType == QLatin1String("video")) {
            // A video shows only a play mark, so no natural size is looked up for it.
            size = fallback;
        } else {
            // naturalSize and peekState start no load, so measuring a row fetches nothing; the
            // request is made when the row is painted.
            const QSize natural = m_images ? m_images->naturalSize(l.mediaUrl) : QSize();
            if (!natural.isEmpty()) {
                size = supportMediaSize(l.mediaType, maxWidth, natural.width(), natural.height());
            } else if (m_images && m_images->peekState(l.mediaUrl) == SupportMediaImages::State::failed) {
                size = fallbackBlock(l.mediaType, fallback, 0.55);
            } else if (l.mediaType == QLatin1String("sticker")) {
                size = fallback;
            } else {
                // Placeholder while the size is unknown. A still picture has 432 x 0.72 = 311 and
                // is held at 280; an animation of 300 gets 216.
                size = QSizeF(fallback.width(), std::clamp(fallback.height() * 0.72, 160.0, 280.0));
            }
        }
        l.mediaRect = QRectF(0, 0, size.width(), size.height());
        contentWidth = size.width();
        inner = size.height();
        l.metaOnMedia = text.isEmpty();
        // A picture sent with coordinates shows where, below it.
        if (m.latitude() != 0 || m.longitude() != 0) {
            l.locationRect = QRectF(8, inner + 8, std::min(230.0, contentWidth - 16), 56);
            inner += 8 + 56;
        }
    } else if (attachment || location) {
        l.media = attachment ? SupportBubbleLayout::Media::file : SupportBubbleLayout::Media::location;
        qreal cardWidth = 230;
        qreal cardHeight = 56;
        if (attachment) {
            l.mediaUrl = resolveChannelMediaUrl(m_baseUrl, m.mediaUrl());
            static const QFontMetricsF metrics(cardTitleFont());
            const QString title = m.fileName().trimmed().isEmpty()
                                      ? supportAttachmentLabel(m_context, l.mediaType)
                                      : m.fileName().trimmed();
            // What is left for the title beside the bubble's margins (16), the card's padding (16)
            // and the badge with its gap (50). A maximum of 390 leaves 308.
            const qreal titleRoom = std::max(40.0, maxWidth - 16 - 16 - 50);
            const qreal advance = metrics.horizontalAdvance(title);
            const qreal titleHeight = metrics.lineSpacing() * (advance > titleRoom ? 2 : 1);
            // A title 100 wide makes a card of 168. paintBubble takes 66 off again and gets a
            // title width of 102, so these sums have to stay in step.
            cardWidth = 16 + 50 + std::min(titleRoom, advance + 2);
            cardHeight = std::max(40.0, titleHeight) + 16;
        }
        cardWidth = std::min(cardWidth, maxWidth - 16);
        l.mediaRect = QRectF(8, 8, cardWidth, cardHeight);
        contentWidth = cardWidth + 16;
        inner = 8 + cardHeight;
    }
    const qreal meta = metaWidth(m);
    // The plate around the mark reaches 6 beyond it sideways and 2 up and
    // down: 8 from the media's right edge and 6 from its bottom.
    if (l.metaOnMedia)
        l.mediaMetaRect = QRectF(l.mediaRect.right() - 8 - 6 - meta,
                                 l.mediaRect.bottom() - 6 - 2 - kMetaHeight, meta, kMetaHeight);
    // A message with neither text nor media comes through here too and counts as one empty line,
    // so that it still has a bubble with room for its time.
    if (!text.isEmpty() || l.media == SupportBubbleLayout::Media::none) {
        // A caption wraps within the picture's width and so does not widen the bubble; other text
        // may use the full maximum.
        const qreal limit = (visual ? contentWidth : maxWidth) - 20;
        const qreal reserve = l.outbound ? 52 : 40;
        // The trimmed copy only decides whether there is text. The untrimmed string is measured,
        // because that is the one painted.
        TextBox box = text.isEmpty() ? TextBox{1, 0, 0} : measureText(m.text(), limit);
        l.singleLine = box.lines == 1 && !m.text().contains(QLatin1Char('\n'));
        // One line in a bubble of its width can stand at either end, so it
        // leaves the time's room at the interface's end; a paragraph wider
        // than that aligns by its own direction and, read against the
        // interface, starts where the time is: the time gets its own line.
        l.textAtStart = box.lines == 1 && !visual;
        const bool markBesideText = l.textAtStart || l.textDirection == m_direction;
        qreal textWidth = box.widest;
        int lines = box.lines;
        // The time shares the last line if both fit. With a limit of 300 and a reserve of 52, a
        // last line of 200 needs 252 and fits, while one of 270 needs 322 and adds a line.
        if (markBesideText && box.last + reserve <= limit) {
            textWidth = std::max(textWidth, box.last + reserve);
        } else {
            ++lines;
            textWidth = std::max(textWidth, reserve);
        }
        const qreal top = l.media != SupportBubbleLayout::Media::none ? 6 : 8;
        const qreal textHeight = lines * lineHeight() + 2;
        // A caption's rectangle keeps the full limit even for short text, which puts the time at
        // the picture's far side.
        l.textRect = QRectF(10, inner + top, visual ? limit : textWidth, textHeight);
        contentWidth = std::max(contentWidth, l.textRect.width() + 20);
        inner += top + textHeight + 6;
        l.metaRect = QRectF(l.textRect.right() - meta, l.textRect.bottom() - kMetaHeight, meta, kMetaHeight);
    } else if (visual && l.locationRect.isEmpty()) {
        // The mark lies on the picture here, so the bubble grows no taller for it.
        l.metaRect = l.mediaMetaRect;
    } else {
        contentWidth = std::max(contentWidth, meta + 20);
        l.metaRect = QRectF(contentWidth - 10 - meta, inner + 4, meta, kMetaHeight);
        // These 24 are the same as those the estimate adds for a place without text.
        inner += 4 + kMetaHeight + 6;
    }
    // Laid out for left to right; in right to left the parts turn round
    // within the bubble and the user's own bubbles stand at the left.
    const QRectF inside(0, 0, contentWidth, inner);
    // Mirroring waits until the final width and height are known, since each part turns round
    // within the whole bubble.
    l.mediaRect = visualIn(inside, l.mediaRect, l.rightToLeft);
    if (!l.locationRect.isEmpty())
        l.locationRect = visualIn(inside, l.locationRect, l.rightToLeft);
    l.textRect = visualIn(inside, l.textRect, l.rightToLeft);
    l.metaRect = visualIn(inside, l.metaRect, l.rightToLeft);
    if (!l.mediaMetaRect.isEmpty())
        l.mediaMetaRect = visualIn(inside, l.mediaMetaRect, l.rightToLeft);
    const qreal left = l.standsRight() ? width - kSidePadding - contentWidth : kSidePadding;
    l.bubble = QRectF(left, y, contentWidth, inner);
    l.height = y + inner + kBottomGap;
    return l;
}

QSize SupportMessageDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const SupportMessageModel *>(index.model());
    if (!model)
        return {};
    Q_UNUSED(option);
    // The width is the one given to setRowWidth, not the option's, so that it agrees with the
    // width the heights were computed for.
    return QSize(int(m_rowWidth), rowHeight(*model, index.row()));
}

void SupportMessageDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const {
    const auto *model = qobject_cast<const SupportMessageModel *>(index.model());
    if (!model)
        return;
    // Painting may create the layout of a row that so far had only an estimate. The stored height
    // stays as it is until measureRow runs.
    const SupportBubbleLayout &l = layoutFor(*model, index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Layouts start at the row's own corner, so the painter is moved there first, and paintBubble
    // then moves it on to the bubble.
    painter->translate(option.rect.topLeft());
    if (!l.dividerLabel.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 0x55));
        painter->drawRoundedRect(l.divider, kDividerPlate / 2, kDividerPlate / 2);
        painter->setPen(Qt::white);
        painter->setFont(dividerFont());
        painter->drawText(l.divider, Qt::AlignCenter, l.dividerLabel);
    }
    paintBubble(*painter, l, model->message(index.row()), option.widget);
    painter->restore();
}

// Paints the shape, the media, the text and last the time marks, so that the marks lie on top.
// Wrapped titles and prepared texts are built at the first paint and stored in the layout, so they
// disappear with it when it is invalidated.
void SupportMessageDelegate::paintBubble(QPainter &p, const SupportBubbleLayout &l,
                                         const ChannelSupportMessage &m, const QWidget *widget) const {
    paintSupportBubbleShape(p, l.bubble, l.outbound, l.standsRight());
    p.save();
    p.translate(l.bubble.topLeft());
    const Qt::LayoutDirection direction = l.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    // A card's badge and texts, laid out left to right within the card.
    const auto inCard = [&l](const QRectF &rect) { return visualIn(l.mediaRect, rect, l.rightToLeft); };
    const auto paintLocation = [&](const QRectF &card) {
        // Mirrors within the card passed in, because that may be the message's main card or the
        // extra one below a picture.
        const auto inThis = [&l, &card](const QRectF &rect) { return visualIn(card, rect, l.rightToLeft); };
        paintCardPlate(p, card);
        const QRectF badge(card.left() + 8, card.top() + 8, 40, 40);
        paintCardBadge(p, inThis(badge), QColor(0xFF22B36A), AppIconGlyph::place);
        const qreal textLeft = badge.right() + 10;
        const qreal textWidth = card.right() - textLeft - 8;
        p.setPen(QColor(0xFF1F2933));
        p.setFont(locationTitleFont());
        drawTextAtStart(p, inThis(QRectF(textLeft, card.top() + 9, textWidth, 20)), Qt::AlignVCenter,
                        appText(widget, QStringLiteral("位置"), QStringLiteral("Location")), direction);
        const bool given = m.latitude() != 0 || m.longitude() != 0;
        const QString line =
            given ? supportCoordinatesText(m.latitude(), m.longitude())
                  : appText(widget, QStringLiteral("位置消息"), QStringLiteral("Location message"));
        p.setFont(smallFont());
        p.setPen(QColor(0xFF667085));
        const QFontMetricsF metrics(smallFont());
        drawTextAtStart(p, inThis(QRectF(textLeft, card.top() + 29, textWidth, 18)), Qt::AlignVCenter,
                        metrics.elidedText(line, Qt::ElideRight, textWidth), direction);
    };
    if (l.media == SupportBubbleLayout::Media::visual) {
        p.save();
        // Cuts the picture to the bubble's outline, so its corners follow the bubble's. The
        // restore after it ends the clip before the location card and the text are painted.
        p.setClipPath(supportBubblePath(QRectF(QPointF(0, 0), l.bubble.size()), l.standsRight()));
        paintVisual(p, l, widget);
        p.restore();
        if (!l.locationRect.isEmpty())
            paintLocation(l.locationRect);
    } else if (l.media == SupportBubbleLayout::Media::file) {
        paintCardPlate(p, l.mediaRect);
        const QRectF badge(l.mediaRect.left() + 8, l.mediaRect.top() + 8, 40, 40);
        AppIconGlyph glyph = AppIconGlyph::fileDocument;
        if (l.mediaType == QLatin1String("voice"))
            glyph = AppIconGlyph::microphone;
        else if (l.mediaType == QLatin1String("audio"))
            glyph = AppIconGlyph::musicNote;
        else if (l.mediaType == QLatin1String("video_note"))
            glyph = AppIconGlyph::recordCircle;
        paintCardBadge(p, inCard(badge), QColor(0xFF3390EC), glyph);
        const QString title = m.fileName().trimmed().isEmpty()
                                  ? supportAttachmentLabel(m_context, l.mediaType)
                                  : m.fileName().trimmed();
        p.setFont(cardTitleFont());
        p.setPen(QColor(0xFF1F2933));
        const QRectF titleRect(badge.right() + 10, l.mediaRect.top() + 8,
                               l.mediaRect.right() - badge.right() - 18, l.mediaRect.height() - 16);
        static const QFontMetricsF metrics(cardTitleFont());
        // At most two lines, the second cut with an ellipsis.
        if (l.titleLines.isEmpty()) {
            QTextLayout layout(title, cardTitleFont());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid() && l.titleLines.size() < 2;
                 line = layout.createLine()) {
                line.setLineWidth(titleRect.width());
                QString part = title.mid(line.textStart(), line.textLength());
                // If text remains after the second line, everything from that line's start is
                // shortened. Shortening the wrapped part alone would add no ellipsis, because it
                // fits already.
                if (l.titleLines.size() == 1 && line.textStart() + line.textLength() < title.size())
                    part = metrics.elidedText(title.mid(line.textStart()), Qt::ElideRight, titleRect.width());
                l.titleLines.append(part.trimmed());
            }
            layout.endLayout();
        }
        const QStringList &lines = l.titleLines;
        const qreal blockHeight = lines.size() * metrics.lineSpacing();
        // Centres the block, so a one-line title stands level with the middle of the badge.
        qreal y = titleRect.top() + (titleRect.height() - blockHeight) / 2;
        for (const QString &part : lines) {
            drawTextAtStart(p, inCard(QRectF(titleRect.left(), y, titleRect.width(), metrics.lineSpacing())),
                            Qt::AlignVCenter, part, direction);
            y += metrics.lineSpacing();
        }
    } else if (l.media == SupportBubbleLayout::Media::location) {
        paintLocation(l.mediaRect);
    }
    if (!l.textRect.isEmpty()) {
        const QString text = m.text().trimmed();
        // The paragraph reads in its own direction ("你好？" ends with its
        // question mark in an Arabic interface too); where it stands is
        // decided with the layout.
        const Qt::LayoutDirection side = l.textAtStart ? direction : l.textDirection;
        if (!text.isEmpty() && l.singleLine) {
            // An empty stored text means that it has not been prepared yet; later paints reuse it
            // without shaping again.
            if (l.staticText.text().isEmpty()) {
                l.staticText.setText(m.text());
                l.staticText.setTextFormat(Qt::PlainText);
                QTextOption option;
                option.setTextDirection(l.textDirection);
                l.staticText.setTextOption(option);
                l.staticText.prepare(QTransform(), textFont());
            }
            p.setPen(Qt::black);
            p.setFont(textFont());
            // Spreads the difference between line height and font height evenly: a font 18 high
            // gets about 1.46 above it.
            const qreal lead = (lineHeight() - QFontMetricsF(textFont()).height()) / 2;
            const qreal x = side == Qt::RightToLeft ? l.textRect.right() - l.staticText.size().width()
                                                    : l.textRect.left();
            p.drawStaticText(QPointF(x, l.textRect.top() + lead), l.staticText);
        } else if (!text.isEmpty()) {
            if (!l.textLayout) {
                QString shown = m.text();
                shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
                // Held by a shared pointer because a QTextLayout cannot be copied, while the
                // bubble layout that contains it is.
                l.textLayout = std::make_shared<QTextLayout>(shown, textFont());
                QTextLayout &layout = *l.textLayout;
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                option.setTextDirection(l.textDirection);
                // The side has been chosen already. Without the absolute flag, Qt would swap left
                // and right for a paragraph that reads right to left.
                option.setAlignment(Qt::AlignAbsolute |
                                    (side == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
                layout.setTextOption(option);
                layout.setCacheEnabled(true);
                layout.beginLayout();
                qreal y = 0;
                const qreal limit = l.textRect.width();
                const qreal step = lineHeight();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(l.media == SupportBubbleLayout::Media::visual ? limit
                                                                                    : std::max(limit, 1.0));
                    // Each line is centred in a fixed step, whatever its own height. Characters
                    // from a taller fallback font therefore do not push the text past the height
                    // that computeLayout reserved.
                    line.setPosition(QPointF(0, y + (step - line.height()) / 2));
                    y += step;
                }
                layout.endLayout();
            }
            p.setPen(Qt::black);
            l.textLayout->draw(&p, l.textRect.topLeft());
        }
    }
    // A media-only block with coordinates has two marks: one on the media,
    // one under the location card.
    if (l.metaOnMedia)
        paintMeta(p, l, l.mediaMetaRect, m, true);
    // For a picture without text or card, both rectangles are the same and a second mark would
    // cover the first.
    if (!l.metaOnMedia || !l.locationRect.isEmpty())
        paintMeta(p, l, l.metaRect, m, false);
    p.restore();
}

// Takes the cases in the same order as computeLayout: no address, video, then the store's state.
// The first two return early, so neither asks the store for a picture.
void SupportMessageDelegate::paintVisual(QPainter &p, const SupportBubbleLayout &l,
                                         const QWidget *widget) const {
    const QRectF r = l.mediaRect;
    const QColor dark(0xFF2B3440);
    const bool sticker = l.mediaType == QLatin1String("sticker");
    auto centredIcon = [&p, &r](AppIconGlyph glyph, qreal side) {
        const QRectF icon(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        paintCachedShape(p, icon, QStringLiteral("mark/%1").arg(int(glyph)),
                         [glyph](QPainter &q, const QRectF &at) {
                             paintAppIcon(q, at, glyph, QColor(255, 255, 255, 0xCC));
                         });
    };
    if (l.mediaUrl.isEmpty()) {
        fillRectInBands(p, r, dark);
        centredIcon(l.mediaType == QLatin1String("video") ? AppIconGlyph::videoOff
                    : sticker                             ? AppIconGlyph::sentimentDissatisfied
                                                          : AppIconGlyph::brokenImage,
                    36);
        return;
    }
    if (l.mediaType == QLatin1String("video")) {
        fillRectInBands(p, r, dark);
        centredIcon(AppIconGlyph::playCircle, 56);
        return;
    }
    // This call starts the fetch the first time the picture is painted. Without a store, the
    // loading arc is shown.
    const SupportMediaImages::State state =
        m_images ? m_images->state(l.mediaUrl) : SupportMediaImages::State::loading;
    if (state == SupportMediaImages::State::ready) {
        const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
        // The copy is asked for in device pixels and drawn at its size divided by the ratio. At a
        // ratio of 2, a space 200 wide uses 400 pixels and stays sharp.
        const QPixmap pixmap = m_images->scaled(l.mediaUrl, (r.size() * ratio).toSize());
        // A sticker gets no dark ground, so the bubble shows through its transparent parts.
        if (!sticker)
            fillRectInBands(p, r, dark);
        const QSizeF shown = QSizeF(pixmap.size()) / ratio;
        drawPixmapInBands(p,
                          QRectF(r.center().x() - shown.width() / 2, r.center().y() - shown.height() / 2,
                                 shown.width(), shown.height()),
                          pixmap);
    } else if (state == SupportMediaImages::State::failed) {
        fillRectInBands(p, r, dark);
        centredIcon(sticker ? AppIconGlyph::sentimentDissatisfied : AppIconGlyph::brokenImage, 36);
    } else {
        if (!sticker)
            fillRectInBands(p, r, dark);
        p.setPen(QPen(QColor(255, 255, 255, 0xB0), 2));
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock. This
        // draws three quarters of a circle from the top and leaves the upper right open.
        p.drawArc(QRectF(r.center().x() - 10, r.center().y() - 10, 20, 20), 90 * 16, 270 * 16);
    }
    if (l.mediaType == QLatin1String("gif") || l.mediaType == QLatin1String("animation")) {
        static const QFont badgeFont = sizedFont(11, QFont::Bold);
        const QFontMetricsF metrics(badgeFont);
        const QString label = appText(widget, QStringLiteral("GIF"), QStringLiteral("GIF"));
        const QRectF badge =
            visualIn(r, QRectF(r.left() + 8, r.bottom() - 6 - 18, metrics.horizontalAdvance(label) + 12, 18),
                     l.rightToLeft);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 0x80));
        p.drawRoundedRect(badge, 6, 6);
        p.setPen(Qt::white);
        p.setFont(badgeFont);
        p.drawText(badge, Qt::AlignCenter, label);
    }
}

void SupportMessageDelegate::paintMeta(QPainter &p, const SupportBubbleLayout &l, const QRectF &r,
                                       const ChannelSupportMessage &m, bool onMedia) const {
    const QString time = timeLabel(m);
    // Stops before the plate is drawn, as an inbound message without a time would leave it empty.
    if (time.isEmpty() && !m.isOutbound())
        return;
    if (onMedia) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 0x73));
        p.drawRoundedRect(r.adjusted(-6, -2, 6, 2), 9, 9);
    }
    const QColor color =
        onMedia ? QColor(Qt::white) : (m.isOutbound() ? QColor(0xFF4FAE4E) : QColor(0xFF8A96A3));
    p.setPen(color);
    p.setFont(metaFont());
    if (!time.isEmpty()) {
        // The text is compared because both marks of one bubble share this cache; it is prepared
        // again only when the time differs.
        if (l.staticTime.text() != time) {
            l.staticTime.setText(time);
            l.staticTime.setTextFormat(Qt::PlainText);
            l.staticTime.prepare(QTransform(), metaFont());
        }
        static const qreal timeHeight = QFontMetricsF(metaFont()).height();
        // Time then mark, turned round in right to left.
        const qreal x = l.rightToLeft ? r.right() - l.staticTime.size().width() : r.left();
        p.drawStaticText(QPointF(x, r.center().y() - timeHeight / 2), l.staticTime);
    }
    if (m.isOutbound()) {
        // The mark takes the far 16 of the rectangle, the part that metaWidth added for outbound
        // messages.
        const QRectF icon(l.rightToLeft ? r.left() : r.right() - 16, r.center().y() - 8, 16, 16);
        const qreal turn = l.rightToLeft ? -1 : 1;
        const QString status = m.status();
        if (status == QLatin1String("failed")) {
            paintCachedIcon(p, icon, AppIconGlyph::errorOutline, color);
        } else if (status == QLatin1String("sending")) {
            paintCachedIcon(p, icon, AppIconGlyph::clock, color);
        } else {
            // Any status other than the two above gets two ticks 5 apart, the first 3 back and the
            // second 2 forward. The sign turns both shifts round in right to left.
            paintCachedIcon(p, icon.translated(-3 * turn, 0), AppIconGlyph::check, color);
            paintCachedIcon(p, icon.translated(2 * turn, 0), AppIconGlyph::check, color);
        }
    }
}
