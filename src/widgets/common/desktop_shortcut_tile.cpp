/*
 * Paints a whole row by hand inside a button, with no child widgets or layout. setTexts() stores
 * the strings and hands them to the accessibility properties, the enter and leave events keep
 * m_hovered, and each change asks for a repaint. paintEvent() then works out the positions left to
 * right from the constants and mirrors each rectangle as it is drawn.
 */
#include "widgets/common/desktop_shortcut_tile.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/bidi_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

constexpr int kHeight = 58;
constexpr int kPaddingX = 12;
constexpr int kIconSize = 18;
constexpr int kChevronSize = 18;
constexpr int kGap = 12;

} // namespace

DesktopShortcutTile::DesktopShortcutTile(AppIconGlyph icon, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon) {
    setCursor(Qt::PointingHandCursor);
    // Tab gives the row focus but a click does not, so clicking does not bring up the focus
    // outline.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DesktopShortcutTile::setTexts(const QString &title, const QString &subtitle) {
    // Unchanged texts cause no repaint.
    if (title == m_title && subtitle == m_subtitle)
        return;
    m_title = title;
    m_subtitle = subtitle;
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    update();
}

QSize DesktopShortcutTile::sizeHint() const {
    return {260, kHeight};
}

QSize DesktopShortcutTile::minimumSizeHint() const {
    // Leaves 40 pixels for the texts: 24 + 18 + 24 + 18 + 40 = 124.
    return {kPaddingX * 2 + kIconSize + kGap * 2 + kChevronSize + 40, kHeight};
}

void DesktopShortcutTile::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DesktopShortcutTile::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DesktopShortcutTile::paintEvent(QPaintEvent *) {
    using namespace AppColors;
    const AppTheme &theme = buildAppTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(shape, withOpacity(primary, !enabled ? 0.03 : (m_hovered || isDown()) ? 0.10 : 0.05));
    if (hasFocus()) {
        p.setPen(QPen(QColor::fromRgba(primary), 1.4));
        p.drawPath(shape);
    }
    const double fade = enabled ? 1.0 : 0.38;
    // Scales the colour's own alpha instead of replacing it: when disabled, an opaque colour gets
    // 0.38 and a half-transparent one about 0.19.
    const auto faded = [fade](QRgb color) { return withOpacity(color, qAlpha(color) / 255.0 * fade); };

    // Laid out left to right, then mirrored for a right-to-left language.
    const auto visual = [this](const QRect &r) { return QStyle::visualRect(layoutDirection(), rect(), r); };
    const int midY = height() / 2;
    // In a row 260 wide the icon starts at x 12, or at 260 - 12 - 18 = 230 when mirrored.
    paintAppIcon(p, visual(QRect(kPaddingX, midY - kIconSize / 2, kIconSize, kIconSize)), m_icon,
                 faded(primary));
    const QRect chevron(width() - kPaddingX - kChevronSize, midY - kChevronSize / 2, kChevronSize,
                        kChevronSize);
    // The chevron points the way the row reads.
    paintAppIcon(p, visual(chevron), AppIconGlyph::chevronRight, faded(onSurfaceVariant), layoutDirection());

    const int textLeft = kPaddingX + kIconSize + kGap;
    // Uses the unmirrored chevron, as textLeft is unmirrored too. At width 260 the chevron starts
    // at 230, leaving 230 - 12 - 42 = 176; a row too narrow for any text gets 0 instead of a
    // negative width.
    const int textWidth = std::max(0, chevron.left() - kGap - textLeft);
    const AppTextStyle &titleStyle = theme.text.labelLarge;
    const AppTextStyle &subtitleStyle = theme.text.bodySmall;
    const QFontMetrics titleMetrics(titleStyle.font);
    const QFontMetrics subtitleMetrics(subtitleStyle.font);
    const int block = titleMetrics.height() + 2 + subtitleMetrics.height();
    // Centres both lines as one block: heights of 18 and 15 make 35 with the gap, so in a row 58
    // high the title starts at 29 - 17 = 12.
    int y = midY - block / 2;
    p.setFont(titleStyle.font);
    p.setPen(faded(onSurface));
    // Unclipped: a line whose glyphs come from a fallback font (Latin in a
    // Chinese line) can reach below the primary font's height, "_" first.
    // The elision keeps it within the width.
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    // The text is elided before drawing because the flags turn clipping off; the alignment follows
    // the interface, the reading order the text itself.
    drawTextAtStart(p, visual(QRect(textLeft, y, textWidth, titleMetrics.height())), flags,
                    titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth), layoutDirection());
    y += titleMetrics.height() + 2;
    p.setFont(subtitleStyle.font);
    p.setPen(faded(onSurfaceVariant));
    drawTextAtStart(p, visual(QRect(textLeft, y, textWidth, subtitleMetrics.height())), flags,
                    subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth), layoutDirection());
}
