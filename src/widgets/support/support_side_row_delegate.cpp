/*
 * Paints one side row in a desktop or a mobile form and gives the view the places of its avatar
 * and manage button. Positions are worked out as if left to right and mirrored just before
 * drawing, so arithmetic on edges must stay in unmirrored coordinates. Within a row the trailing
 * parts move the right limit inwards, and the texts are elided to the width that remains.
 */
#include "widgets/support/support_side_row_delegate.h"

#include "base/utils/bidi_isolate.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/bidi_text.h"
#include "widgets/support/support_side_list_model.h"

#include <QFontMetricsF>
#include <QPainter>

// 99 shows as "99" and 100 as "99+"; the desktop pill does not go through here and prints the full
// number.
QString supportMobileBadgeText(qint64 count) {
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

namespace {

QFont sideFont(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = buildAppTheme().text.bodyMedium.font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// A last message of several lines, on the one line the row has for it.
QString oneLine(QString text) {
    // The pair goes first, or the break in "a\r\nb" would become two spaces instead of one.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (const QChar breaks : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
        text.replace(breaks, QLatin1Char(' '));
    return text;
}

// A badge's count, in its own order ("99+", not "+99").
void drawCentred(QPainter &p, const QRectF &rect, const QString &text) {
    p.save();
    p.setLayoutDirection(textDirection(text));
    p.drawText(rect, Qt::AlignCenter, text);
    p.restore();
}

// The unread pill: fully rounded, the count in white, at least
// `minWidth` wide.
struct Badge {
    QString count;
    QColor fill;
    qreal minWidth;
    // Room for both ends together: it is added to the text's width once, so 12 leaves 6 on each
    // side.
    qreal padding;
    qreal height;
};

// Paints the pill ending at `right` (laid out left to right, shown in
// `direction`) and gives its left edge.
qreal paintBadge(QPainter &p, const QRect &row, Qt::LayoutDirection direction, const Badge &badge,
                 qreal right, qreal top) {
    const QFont font = sideFont(11, QFont::Bold);
    // With a minimum of 20 and padding of 12, a count 7 wide needs 19 and gets 20, a full circle
    // at height 20; a count 21 wide makes the pill 33.
    const qreal w =
        std::max(badge.minWidth, QFontMetricsF(font).horizontalAdvance(badge.count) + badge.padding);
    const QRectF pill = visualRectF(direction, row, QRectF(right - w, top, w, badge.height));
    p.setPen(Qt::NoPen);
    p.setBrush(badge.fill);
    p.drawRoundedRect(pill, badge.height / 2, badge.height / 2);
    p.setPen(Qt::white);
    p.setFont(font);
    drawCentred(p, pill, badge.count);
    // Returned unmirrored, so that paint can go on subtracting from it in either direction.
    return right - w;
}

} // namespace

// The result is already mirrored for `direction`. Left to right, in a row at x 0, the circle spans
// 15 to 51 on desktop and 14 to 62 otherwise.
QRectF SupportSideRowDelegate::avatarRect(const QRect &row, Qt::LayoutDirection direction) const {
    const qreal radius = m_form == Form::desktop ? 18 : 24;
    const qreal left = m_form == Form::desktop ? 15 : 14;
    return visualRectF(direction, row,
                       QRectF(row.left() + left, row.center().y() + 0.5 - radius, radius * 2, radius * 2));
}

QRectF SupportSideRowDelegate::manageRect(const QRect &row, Qt::LayoutDirection direction) const {
    // QRect::right() is the last pixel inside the row, so a row 300 wide from x 0 has right 299
    // and its button spans 255 to 291.
    return visualRectF(direction, row, QRectF(row.right() - 8 - 36, row.center().y() + 0.5 - 18, 36, 36));
}

// The index is unused and only the width comes from the option, so SupportSideListView::setForm
// can ask for the height with empty ones.
QSize SupportSideRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return QSize(option.rect.width(), m_form == Form::desktop ? kDesktopRowHeight : kMobileRowHeight);
}

// Laid out left to right; a right-to-left row shows every part mirrored,
// each text in its own direction from the row's start.
void SupportSideRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const {
    // Rows are read from this model class directly, not by roles; an index of another model, such
    // as a proxy, paints nothing.
    const auto *model = qobject_cast<const SupportSideListModel *>(index.model());
    if (!model)
        return;
    const SupportSideRow &row = model->row(index.row());
    const QRect r = option.rect;
    const Qt::LayoutDirection direction = option.direction;
    const auto visual = [&r, direction](const QRectF &rect) { return visualRectF(direction, r, rect); };
    const auto text = [&](const QRectF &rect, const QString &shown) {
        drawTextAtStart(*painter, visual(rect), Qt::AlignVCenter | Qt::TextSingleLine, shown, direction);
    };
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool desktop = m_form == Form::desktop;
    p.fillRect(r, desktop && row.selected ? QColor(0xFFEAF3FF) : QColor(Qt::white));
    if (desktop && row.selected)
        p.fillRect(visual(QRectF(r.left(), r.top(), 3, r.height())), QColor(0xFF1677FF));
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0xFFEEF1F5));
    const QRectF avatar = avatarRect(r, direction);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF2B3440));
    p.drawEllipse(avatar);
    p.setPen(Qt::white);
    p.setFont(sideFont(desktop ? 14 : 16, QFont::Bold));
    drawCentred(p, avatar, row.initial);
    // Asked for left to right even in a mirrored row, since `text` mirrors its rectangle itself; a
    // row at x 0 gives 63 on desktop and 74 otherwise.
    const qreal textLeft = avatarRect(r, Qt::LeftToRight).right() + 12;
    qreal textRight = r.right() - 14;
    if (desktop) {
        if (row.manage) {
            const QRectF manage = manageRect(r, direction);
            paintAppIcon(p, manage.adjusted(8, 8, -8, -8), AppIconGlyph::settings, QColor(0xFF667085));
            textRight = manageRect(r, Qt::LeftToRight).left() - 4;
        }
        if (row.badge > 0) {
            const Badge badge{QString::number(row.badge), QColor(0xFF1677FF), 20, 12, 20};
            // In a row 300 wide from x 0 without a manage button the limit is 285; a pill 20 wide
            // then spans 265 to 285 and the texts end at 257.
            textRight = paintBadge(p, r, direction, badge, textRight, r.center().y() - 10) - 8;
        }
        // A narrow row can bring the limit left of the start; the width then stops at zero instead
        // of turning negative.
        const qreal width = std::max(0.0, textRight - textLeft);
        const QFont titleFont = sideFont(14, QFont::Bold);
        const QFont subFont = sideFont(12);
        p.setFont(titleFont);
        p.setPen(QColor(0xFF1F2933));
        text(QRectF(textLeft, r.top() + 12, width, 20),
             QFontMetricsF(titleFont).elidedText(isolatedName(row.title), Qt::ElideRight, width));
        p.setFont(subFont);
        p.setPen(QColor(0xFF8A96A3));
        text(QRectF(textLeft, r.top() + 33, width, 18),
             QFontMetricsF(subFont).elidedText(oneLine(row.subtitle), Qt::ElideRight, width));
    } else {
        const QFont nameFont = sideFont(16, QFont::Bold);
        const QFont timeFont = sideFont(12);
        const QFont lineFont = sideFont(13);
        qreal nameRight = textRight;
        if (!row.time.isEmpty()) {
            const qreal w = QFontMetricsF(timeFont).horizontalAdvance(row.time);
            p.setFont(timeFont);
            p.setPen(QColor(0xFF98A2B3));
            text(QRectF(textRight - w, r.top() + 14, w, 22), row.time);
            // Only the name gives way to the time; the line below starts again from textRight and
            // yields to the pill alone.
            nameRight = textRight - w - 8;
        }
        const qreal nameWidth = std::max(0.0, nameRight - textLeft);
        p.setFont(nameFont);
        p.setPen(QColor(0xFF111827));
        text(QRectF(textLeft, r.top() + 14, nameWidth, 22),
             QFontMetricsF(nameFont).elidedText(isolatedName(row.title), Qt::ElideRight, nameWidth));
        qreal lineRight = textRight;
        if (row.badge > 0) {
            const Badge badge{supportMobileBadgeText(row.badge), QColor(0xFFFA5151), 18, 10, 18};
            lineRight = paintBadge(p, r, direction, badge, textRight, r.top() + 41) - 8;
        }
        const qreal lineWidth = std::max(0.0, lineRight - textLeft);
        p.setFont(lineFont);
        p.setPen(row.badge > 0 ? QColor(0xFF475569) : QColor(0xFF98A2B3));
        text(QRectF(textLeft, r.top() + 40, lineWidth, 20),
             QFontMetricsF(lineFont).elidedText(oneLine(row.subtitle), Qt::ElideRight, lineWidth));
    }
    p.restore();
}
