/*
 * Draws recipient cards straight onto a list view's viewport and turns mouse events on them into
 * clicks. One layout function yields the rectangles of a card's parts, and painting, hit testing,
 * tooltips and outside queries go through it, so what is drawn and what reacts stay together. Row
 * data is read from the model each time; between events the delegate remembers the last pointer
 * position and the pressed part. A press and a release on the same part of the same row end in the
 * callback, which runs later from the event loop.
 */
#include "widgets/bots/recipient_card_delegate.h"
#include "base/utils/bidi_isolate.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/bots/recipient_list_model.h"
#include "widgets/bots/section_glyphs.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/switch_painter.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kCardRadius = 12;
constexpr int kNameHeight = 20;
constexpr int kChipHeight = 22;
constexpr int kHelpSide = 28;
constexpr int kToggleWidth = 46;
constexpr int kToggleHeight = 28;
constexpr int kRemoveSide = 36;
// The switch at rest, three quarters of its full size.
constexpr qreal kSwitchScale = 0.75;

QFont nameFont() {
    return buildAppTheme().text.titleSmall.font;
}

// Both the layout, which sizes the chip from its label, and the chip's painting take the font from
// here; with different fonts the label could be cut although the chip was sized for it.
QFont chipFont() {
    QFont font = buildAppTheme().text.labelSmall.font;
    font.setWeight(QFont::Bold);
    return font;
}

// Works from the trailing edge inwards, so the name gets what the buttons leave. In a
// left-to-right row 400 wide starting at x = 0 and in edit mode, remove starts at 356, the toggle
// at 306, and the name runs from 14 for 280 pixels; outside edit mode the toggle moves to 346 and
// the name gets 320. Parts the card lacks keep a null rectangle, which callers test for.
RecipientCardDelegate::Geometry layoutCard(const QRect &row, bool first, bool linked, bool editing,
                                           const QString &chipLabel, Qt::LayoutDirection direction) {
    RecipientCardDelegate::Geometry g;
    g.card = QRect(row.left(), row.top() + (first ? 0 : RecipientCardDelegate::kCardGap), row.width(),
                   RecipientCardDelegate::kCardHeight);
    const QRect inner = g.card.adjusted(14, 10, -8, -10);
    const int middle = g.card.center().y();
    // QRect::right() is the last pixel inside, so the + 1 makes this an exclusive edge from which
    // widths can be subtracted directly.
    int right = inner.right() + 1;
    if (editing) {
        g.remove = QRect(right - kRemoveSide, middle - kRemoveSide / 2, kRemoveSide, kRemoveSide);
        right = g.remove.left() - 4;
    }
    g.toggle = QRect(right - kToggleWidth, middle - kToggleHeight / 2 + 1, kToggleWidth, kToggleHeight);
    right = g.toggle.left() - 12;
    g.name = QRect(inner.left(), inner.top(), qMax(0, right - inner.left()), kNameHeight);
    // The 20 is padding around the label; a chip that would outgrow the name is capped at the
    // name's width, and its label is then elided when painted.
    const int chipWidth = QFontMetrics(chipFont()).horizontalAdvance(chipLabel) + 20;
    g.chip = QRect(inner.left(), g.name.bottom() + 1 + 6, qMin(chipWidth, g.name.width()), kChipHeight);
    if (!linked)
        g.help = QRect(g.chip.right() + 1 + 4, g.chip.center().y() - kHelpSide / 2 + 1, kHelpSide, kHelpSide);
    // Everything above is computed left to right and mirrored once inside the card: a name at 14
    // to 293 in a card 400 wide lands at 106 to 385.
    if (direction == Qt::RightToLeft)
        for (QRect *r : {&g.name, &g.chip, &g.help, &g.toggle, &g.remove})
            if (!r->isNull())
                *r = QStyle::visualRect(direction, g.card, *r);
    return g;
}

} // namespace

// The view becomes the QObject parent and so owns the delegate, while the model is only pointed to
// and has to outlive its use here.
RecipientCardDelegate::RecipientCardDelegate(QListView *view, const RecipientListModel *model,
                                             std::function<void(int, RecipientCardPart)> clicked)
    : QStyledItemDelegate(view), m_view(view), m_model(model), m_clicked(std::move(clicked)) {}

void LinkStatusChip::paint(QPainter &p, const QRectF &rect) const {
    using namespace AppColors;
    const QRgb tone = linked ? primary : error;
    // Half a pixel inwards puts the centre of the one-pixel border on pixel centres, so it stays
    // inside the rectangle.
    const QRectF chip = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    p.save();
    p.setPen(QPen(withOpacity(tone, 0.45), 1));
    p.setBrush(withOpacity(tone, 0.12));
    p.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
    p.setFont(chipFont());
    p.setPen(QColor::fromRgba(tone));
    // The text may use the width less 12. A label 60 wide gets a chip of 80 from the layout and so
    // has 68 to fit in; just a capped chip shortens it.
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(chipFont()).elidedText(label, Qt::ElideRight, int(rect.width()) - 12));
    p.restore();
}

// The rectangle must be the whole row including the gap above the card, as the view reports it,
// because the layout takes the gap off itself.
RecipientCardDelegate::Geometry RecipientCardDelegate::geometry(int row, const QRect &rect,
                                                                Qt::LayoutDirection direction) const {
    const RecipientListModel::Row &r = m_model->rowAt(row);
    return layoutCard(rect, row == 0, r.recipient.isLinked(), m_model->editing(), r.chipLabel, direction);
}

QRect RecipientCardDelegate::partRect(int row, RecipientCardPart part) const {
    // The row comes from outside the view's own calls, so it is checked before the model is asked
    // for it.
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const Geometry g = geometry(row, m_view->visualRect(m_model->index(row)), m_view->layoutDirection());
    switch (part) {
    case RecipientCardPart::help:
        return g.help;
    case RecipientCardPart::toggle:
        return g.toggle;
    case RecipientCardPart::remove:
        return g.remove;
    }
    return {};
}

void RecipientCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const {
    using namespace AppColors;
    const RecipientListModel::Row &row = m_model->rowAt(index.row());
    const Geometry g = geometry(index.row(), option.rect, option.direction);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // The item state alone is not enough for the focus border: the view must hold the keyboard
    // focus too.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus) && m_view->hasFocus();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    const QRectF card = QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(
        QPen(focused ? QColor::fromRgba(primary) : QColor::fromRgba(outlineVariant), focused ? 1.5 : 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(card, kCardRadius, kCardRadius);

    // The name on one line.
    p->setFont(nameFont());
    p->setPen(QColor::fromRgba(onSurface));
    const QString name =
        QFontMetrics(nameFont())
            .elidedText(isolatedName(row.recipient.displayName()), Qt::ElideRight, g.name.width());
    // "@name" keeps its order in a right-to-left list.
    drawTextAtStart(*p, g.name, Qt::AlignVCenter | Qt::TextSingleLine, name, option.direction);

    LinkStatusChip{row.recipient.isLinked(), row.chipLabel}.paint(*p, QRectF(g.chip));

    // A round button's halo while the pointer is on it.
    const auto halo = [&](const QRect &button, const QColor &color) {
        // The pointer position is shared by the whole list, so the row's own hover state is needed
        // as well; it also ends the halo once the view no longer reports the row as hovered.
        if (hovered && button.contains(m_hoverPos)) {
            p->setPen(Qt::NoPen);
            p->setBrush(color);
            p->drawEllipse(QRectF(button));
        }
    };
    if (!g.help.isNull()) {
        halo(g.help, withOpacity(error, 0.08));
        paintSectionGlyph(*p, QRectF(g.help).adjusted(5, 5, -5, -5), SectionGlyph::helpOutline,
                          QColor::fromRgba(error));
    }

    AppSwitchLook look;
    look.position = row.recipient.isEnabled() ? 1 : 0;
    look.scale = kSwitchScale;
    if (hovered && g.toggle.contains(m_hoverPos))
        look.haloOpacity = 0.08;
    paintAppSwitch(*p, appSwitchTrack(QRectF(g.toggle), kSwitchScale), look);

    if (!g.remove.isNull()) {
        halo(g.remove, withOpacity(onSurface, 0.06));
        paintAppIcon(*p, QRectF(g.remove).adjusted(8, 8, -8, -8), AppIconGlyph::deleteOutline,
                     QColor::fromRgba(error));
    }
    p->restore();
}

// The gap counted here must match the one the layout skips: every row but the first is taller by
// it. The option's width stands in while the viewport has none.
QSize RecipientCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const int width = m_view->viewport()->width() > 0 ? m_view->viewport()->width() : option.rect.width();
    return QSize(width, kCardHeight + (index.row() == 0 ? 0 : kCardGap));
}

bool RecipientCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                        const QStyleOptionViewItem &option, const QModelIndex &index) {
    const Geometry g = geometry(index.row(), option.rect, option.direction);
    const auto partAt = [&g](const QPoint &pos) -> std::optional<RecipientCardPart> {
        if (!g.help.isNull() && g.help.contains(pos))
            return RecipientCardPart::help;
        // The switch reacts beyond its cell, 54 by 44 instead of 46 by 28. The 4 pixels at the
        // side just fill the space before the remove button, so the two areas touch without
        // overlapping.
        if (g.toggle.adjusted(-4, -8, 4, 8).contains(pos))
            return RecipientCardPart::toggle;
        if (!g.remove.isNull() && g.remove.contains(pos))
            return RecipientCardPart::remove;
        return std::nullopt;
    };
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (pos != m_hoverPos) {
            m_hoverPos = pos;
            m_view->viewport()->setCursor(partAt(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
            // The whole viewport is repainted because the halo may have to vanish from one row and
            // appear in another.
            m_view->viewport()->update();
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A persistent index follows its row if rows are inserted or removed before the release.
        m_pressed = index;
        m_pressedPart = partAt(mouse->position().toPoint());
        return m_pressedPart.has_value();
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const bool same = m_pressed == index;
        const std::optional<RecipientCardPart> pressed = m_pressedPart;
        // Cleared on any release, whatever its button or place, so an abandoned press cannot pair
        // with a later release.
        m_pressed = QPersistentModelIndex();
        m_pressedPart.reset();
        if (mouse->button() != Qt::LeftButton || !same || !pressed ||
            partAt(mouse->position().toPoint()) != pressed)
            return false;
        // The queued call holds copies of the callback, row and part and does not touch the
        // delegate; with the view as its context, Qt drops it if the view is destroyed first.
        const int row = index.row();
        // After the view has finished with the event: the click may
        // replace the rows.
        QMetaObject::invokeMethod(
            m_view, [clicked = m_clicked, row, part = *pressed] { clicked(row, part); },
            Qt::QueuedConnection);
        return true;
    }
    // Qt sends this in place of the second press, so nothing is recorded as pressed and the
    // release after it does nothing: a double click on the switch toggles once.
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

bool RecipientCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                      const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Geometry g = geometry(index.row(), option.rect, option.direction);
    QString tip;
    if (!g.help.isNull() && g.help.contains(event->pos()))
        tip = appText(m_view, QStringLiteral("绑定说明"), QStringLiteral("How to link"));
    else if (!g.remove.isNull() && g.remove.contains(event->pos()))
        tip = appText(m_view, QStringLiteral("删除账号"), QStringLiteral("Delete account"));
    // Over the rest of the card an open tip is hidden, and returning true keeps the base class
    // from showing one of its own.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view->viewport());
    return true;
}
