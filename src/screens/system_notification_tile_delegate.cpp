/*
 * Lays out, paints and hit-tests the notification cards. Painting, size hints and mouse handling
 * each run layoutTile() afresh on the same tile, so what is drawn and what reacts to a click
 * agree. The mouse handling stores the pointer position and the pressed index and asks for a
 * repaint, and paint() reads them back. Tiles are fetched from the model by row number and not
 * through roles, so the view has to show that very model, with no proxy in between.
 */
#include "screens/system_notification_tile_delegate.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "screens/system_notification_list_model.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace {

constexpr int kPad = 16;
constexpr int kMark = 36;
constexpr int kMarkIcon = 20;
constexpr int kDot = 8;
constexpr int kColumnGap = 14;
constexpr int kTileGap = 10;
constexpr int kCardRadius = 16;
constexpr int kButtonTop = 12;
constexpr int kButtonHeight = 36;
constexpr int kButtonIcon = 18;

QFont titleFont() {
    return buildAppTheme().text.titleMedium.font;
}
QFont timeFont() {
    return buildAppTheme().text.bodySmall.font;
}
QFont bodyFont() {
    return buildAppTheme().text.bodyMedium.font;
}
// The theme's factor applies unless the font itself needs more: 14 pixels at a factor of 1.5 give
// 21, but a font 23 pixels high keeps 23. Layout and painting must both use this value, or the
// lines would not fill the height reserved for them.
int bodyLineHeight() {
    const AppTextStyle &style = buildAppTheme().text.bodyMedium;
    return qMax(QFontMetrics(style.font).height(), qRound(style.font.pixelSize() * style.lineHeight));
}
QFont buttonFont() {
    return buildAppTheme().text.labelLarge.font;
}

// The body wrapped at `width`, keeping its own line breaks.
QStringList wrapLines(const QString &text, int width) {
    QStringList out;
    if (text.isEmpty() || width <= 0)
        return out;
    QString flat = text;
    // QTextLayout does not break at a newline, but it does at a line separator. One character
    // replaces one, so the positions it reports still fit `flat`.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, bodyFont());
    QTextOption option;
    // A word longer than the line, such as a long link, is broken inside instead of running out of
    // the card.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the text length is read, because it decides how much text
        // the line takes.
        line.setLineWidth(width);
        QString part = flat.mid(line.textStart(), line.textLength());
        // The separator counts as part of the line it ends. A blank line in the body becomes an
        // empty string and so keeps its height.
        part.remove(QChar::LineSeparator);
        out.append(part.trimmed());
    }
    layout.endLayout();
    return out;
}

// Where the parts of one tile go inside its row.
struct TileGeometry {
    QRect card;
    QRect mark;
    QRect dot;
    QRect title;
    QRect time;
    QRect body;
    QRect button;
    QStringList bodyLines;
};

// Only the left, top and width of `row` matter: the card's bottom is worked out from the content,
// which lets sizeHint() pass a height of 0. Everything is placed left to right first and mirrored
// at the end.
TileGeometry layoutTile(const SystemNotificationTile &tile, const QRect &row, bool first,
                        Qt::LayoutDirection direction) {
    TileGeometry g;
    // The gap between cards is the upper part of the lower row, so a click there falls outside the
    // card.
    g.card = row.adjusted(0, first ? 0 : kTileGap, 0, 0);
    const QRect inner = g.card.adjusted(kPad, kPad, -kPad, -kPad);
    g.mark = QRect(inner.left(), inner.top(), kMark, kMark);
    // QRect::right() is the last pixel inside, hence the + 1. With the card at 0 the mark covers
    // 16 to 51, the dot 44 to 51, and the text column starts at 52 + 14 = 66.
    g.dot = QRect(g.mark.right() + 1 - kDot, g.mark.top(), kDot, kDot);
    const int left = g.mark.right() + 1 + kColumnGap;
    const int width = qMax(0, inner.right() + 1 - left);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics timeMetrics(timeFont());
    const int timeWidth = tile.time.isEmpty() ? 0 : timeMetrics.horizontalAdvance(tile.time) + 2;
    const int titleHeight = titleMetrics.height();
    g.time = QRect(left + width - timeWidth, inner.top(), timeWidth, titleHeight);
    // The title gives up the time's width and a 12 pixel gap, but only when there is a time.
    g.title = QRect(left, inner.top(), qMax(0, width - timeWidth - (timeWidth > 0 ? 12 : 0)), titleHeight);
    int y = g.title.bottom() + 1;
    g.bodyLines = wrapLines(tile.body, width);
    if (!g.bodyLines.isEmpty()) {
        y += 4;
        g.body = QRect(left, y, width, int(g.bodyLines.size()) * bodyLineHeight());
        y = g.body.bottom() + 1;
    }
    if (!tile.actionLabel.isEmpty()) {
        y += kButtonTop;
        // The advance is rounded; a pixel more keeps the label from being cut.
        const int labelWidth = QFontMetrics(buttonFont()).horizontalAdvance(tile.actionLabel) + 2;
        // The label is framed by 14 before the icon, 8 after it and 18 at the end, so a 60 pixel
        // label makes a button of 118. In a narrow column the button shrinks to fit and paint()
        // elides the label.
        const int buttonWidth = qMin(width, 14 + kButtonIcon + 8 + labelWidth + 18);
        g.button = QRect(left, y, buttonWidth, kButtonHeight);
        y = g.button.bottom() + 1;
    }
    // A short tile still has to hold the mark: with a title 24 pixels high the text ends at 40 and
    // the mark at 52, so the first card becomes 68 high.
    const int bottom = qMax(y, g.mark.bottom() + 1) + kPad;
    g.card.setBottom(bottom - 1);
    if (direction == Qt::RightToLeft) {
        // Mirroring only moves the rectangles sideways within the finished card. Widths stay the
        // same, so the wrapped lines remain right and a missing button stays null.
        for (QRect *r : {&g.mark, &g.dot, &g.title, &g.time, &g.body, &g.button})
            *r = QStyle::visualRect(direction, g.card, *r);
    }
    return g;
}

} // namespace

// `tapped` must hold a callable, since a tap invokes it without a check. The model is only
// borrowed and has to stay alive as long as the delegate is in use.
SystemNotificationTileDelegate::SystemNotificationTileDelegate(QListView *view,
                                                               const SystemNotificationListModel *model,
                                                               std::function<void(int)> tapped)
    : QStyledItemDelegate(view), m_view(view), m_model(model), m_tapped(std::move(tapped)) {}

void SystemNotificationTileDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const {
    using namespace AppColors;
    const SystemNotificationTile &tile = m_model->tileAt(index.row());
    const TileGeometry g = layoutTile(tile, option.rect, index.row() == 0, option.direction);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool pressed = m_pressed == index;
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // Half a pixel inwards keeps the 1 pixel border sharp and within the card.
    const QRectF card = QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(QPen(focused ? QColor::fromRgba(primary)
                           : (hovered ? withOpacity(primary, 0.35) : QColor::fromRgba(outlineVariant)),
                   focused ? 1.5 : 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(card, kCardRadius, kCardRadius);
    if (pressed || hovered) {
        p->setPen(Qt::NoPen);
        // The tint is a second pass over the finished card, so it covers the border as well.
        p->setBrush(withOpacity(primary, pressed ? 0.06 : 0.025));
        p->drawRoundedRect(card, kCardRadius, kCardRadius);
    }

    // The mark: the action's icon on the tone, with the unread dot.
    QColor markFill = tile.tone;
    markFill.setAlphaF(0.12f);
    p->setPen(Qt::NoPen);
    p->setBrush(markFill);
    p->drawEllipse(g.mark);
    // The centre of a 36 pixel mark is 17 from its left edge, so 17 - 10 + 1 leaves 8 pixels on
    // either side of the icon.
    const QRect icon(g.mark.center().x() - kMarkIcon / 2 + 1, g.mark.center().y() - kMarkIcon / 2 + 1,
                     kMarkIcon, kMarkIcon);
    paintAppIcon(*p, icon, tile.glyph, tile.tone);
    if (tile.unread) {
        p->setBrush(QColor::fromRgba(error));
        p->drawEllipse(g.dot);
    }

    const Qt::Alignment start = Qt::AlignLeading | Qt::AlignVCenter;
    p->setFont(titleFont());
    p->setPen(QColor::fromRgba(onSurface));
    p->drawText(g.title, QStyle::visualAlignment(option.direction, start) | Qt::TextSingleLine,
                QFontMetrics(titleFont()).elidedText(tile.title, Qt::ElideRight, g.title.width()));
    if (!tile.time.isEmpty()) {
        p->setFont(timeFont());
        p->setPen(buildAppTheme().text.bodySmall.color);
        p->drawText(g.time, Qt::AlignCenter | Qt::TextSingleLine, tile.time);
    }
    if (!g.bodyLines.isEmpty()) {
        p->setFont(bodyFont());
        p->setPen(buildAppTheme().text.bodyMedium.color);
        const int lineHeight = bodyLineHeight();
        // The lines were already wrapped by layoutTile(), so each is drawn by itself at a fixed
        // step; letting drawText() wrap again could break them elsewhere.
        for (qsizetype i = 0; i < g.bodyLines.size(); ++i)
            p->drawText(QRect(g.body.left(), g.body.top() + int(i) * lineHeight, g.body.width(), lineHeight),
                        QStyle::visualAlignment(option.direction, start) | Qt::TextSingleLine,
                        g.bodyLines.at(i));
    }
    // The rectangle is null when the tile has no action label, because layoutTile() then never
    // sets it.
    if (!g.button.isNull()) {
        // The stored position outlives the pointer's stay in the view, so it only counts while the
        // row is hovered. In the same way m_pressOnButton keeps its last value and means something
        // only while this row is pressed.
        const bool onButton = hovered && g.button.contains(m_hoverPos);
        QColor fill = QColor::fromRgba(secondaryContainer);
        if (onButton || (pressed && m_pressOnButton))
            fill = fill.darker(pressed ? 112 : 106);
        p->setPen(Qt::NoPen);
        p->setBrush(fill);
        p->drawRoundedRect(QRectF(g.button), kButtonHeight / 2.0, kButtonHeight / 2.0);
        const QColor ink = QColor::fromRgba(onSecondaryContainer);
        const QRect inner = g.button.adjusted(14, 0, -18, 0);
        // The button itself is already mirrored, but the parts inside it are worked out left to
        // right and need their own mirroring within it.
        const QRect arrow = QStyle::visualRect(
            option.direction, g.button,
            QRect(inner.left(), g.button.center().y() - kButtonIcon / 2 + 1, kButtonIcon, kButtonIcon));
        p->drawPixmap(arrow, appIconPixmap(AppIconGlyph::arrowForward, kButtonIcon, ink,
                                           p->device()->devicePixelRatioF(), option.direction));
        const QRect label =
            QStyle::visualRect(option.direction, g.button, inner.adjusted(kButtonIcon + 8, 0, 0, 0));
        p->setFont(buttonFont());
        p->setPen(ink);
        p->drawText(label, QStyle::visualAlignment(option.direction, start) | Qt::TextSingleLine,
                    QFontMetrics(buttonFont()).elidedText(tile.actionLabel, Qt::ElideRight, label.width()));
    }
    p->restore();
}

QSize SystemNotificationTileDelegate::sizeHint(const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const {
    // The height depends on where the body wraps, so the real viewport width is used; the option's
    // width serves only while the viewport has none.
    const int width = m_view->viewport()->width() > 0 ? m_view->viewport()->width() : option.rect.width();
    const TileGeometry g = layoutTile(m_model->tileAt(index.row()), QRect(0, 0, qMax(width, 200), 0),
                                      index.row() == 0, Qt::LeftToRight);
    // The trial row starts at 0, so the card's bottom plus one is the whole row height, with the
    // gap above the card included. The direction makes no difference, as mirroring leaves heights
    // alone.
    return QSize(width, g.card.bottom() + 1);
}

bool SystemNotificationTileDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                                 const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) {
    const TileGeometry g =
        layoutTile(m_model->tileAt(index.row()), option.rect, index.row() == 0, option.direction);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (pos != m_hoverPos) {
            m_hoverPos = pos;
            // The whole viewport is repainted because the pointer may have left the button of one
            // tile for that of another.
            m_view->viewport()->update();
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !g.card.contains(mouse->position().toPoint()))
            return false;
        // The index is persistent, so a reset of the model between press and release clears it and
        // the release is no longer a tap.
        m_pressed = index;
        m_pressOnButton = g.button.contains(mouse->position().toPoint());
        m_view->viewport()->update();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const bool same = m_pressed == index;
        // The press is forgotten before the callback runs, so a callback that changes the rows or
        // the page finds no press pending.
        m_pressed = QPersistentModelIndex();
        m_view->viewport()->update();
        // A press and a release anywhere on the same card make a tap, even when one is on the
        // button and the other beside it.
        if (mouse->button() == Qt::LeftButton && same && g.card.contains(mouse->position().toPoint()))
            m_tapped(index.row());
        return true;
    }
    // The second press is swallowed without setting m_pressed, so the release after it matches no
    // row and a double click taps once.
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

// For a caller that keeps the release from the view, as the press would otherwise stay painted.
void SystemNotificationTileDelegate::clearPress() {
    m_pressed = QPersistentModelIndex();
    m_view->viewport()->update();
}
