/*
 * Draws the source picker's rows and turns left clicks and keys into toggles. The delegate keeps
 * no state of its own: painting reads the texts, the tick and the enabled flag from the model, and
 * a toggle goes back as a setData() call on Qt::CheckStateRole with an empty value. The model
 * decides what the toggle means, so a new tick shows only when a later paint reads it back.
 */
#pragma once

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "screens/subscription_source_picker_model.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// A tick box and one line of text per row; a click or Space anywhere on the
// row toggles it.
class SourcePickerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        using namespace AppColors;
        const AppTheme &theme = buildAppTheme();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const QRect r = option.rect;
        // The opacity holds for everything drawn until restore(), so a disabled row fades as a
        // whole: divider, box and texts.
        if (!enabled)
            p->setOpacity(0.45);
        if (option.state & QStyle::State_MouseOver && enabled)
            p->fillRect(r, withOpacity(primary, 0.06));
        // Hover and focus fill separately, so a focused row under the pointer gets both tints on
        // top of each other.
        if (option.state & QStyle::State_HasFocus && enabled)
            p->fillRect(r, withOpacity(primary, 0.10));
        // The divider belongs to the lower of two rows, so the first row has none. The half pixel
        // puts the 1 pixel line in the middle of a pixel row; on a whole coordinate antialiasing
        // would spread it over two.
        if (index.row() > 0) {
            p->setPen(QPen(withOpacity(outlineVariant, 0.6), 1));
            p->drawLine(QPointF(r.left() + 14, r.top() + 0.5), QPointF(r.right() - 14, r.top() + 0.5));
        }
        // In a 44 pixel row that starts at 0 the centre is 21, so the box spans 12 to 30.
        const QRectF box(r.left() + 14, r.center().y() - 9, 18, 18);
        if (ticked) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor::fromRgba(primary));
            p->drawRoundedRect(box, 5, 5);
            paintAppIcon(*p, box.adjusted(2, 2, -2, -2), AppIconGlyph::check, QColor::fromRgba(onPrimary));
        } else {
            p->setPen(QPen(QColor::fromRgba(outline), 1.6));
            p->setBrush(Qt::NoBrush);
            // A pen is centred on its path, so insetting by half of 1.6 keeps the empty box inside
            // the same 18 pixel square as the filled one.
            p->drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), 4.5, 4.5);
        }
        // With the row at 0 the box ends at 14 + 18 = 32 and the text starts at 44.
        const int textLeft = int(box.right()) + 12;
        const int textWidth = r.right() - 14 - textLeft;
        const QString label = index.data(Qt::DisplayRole).toString();
        const QString subtitle = index.data(SourcePickerModel::kSubtitleRole).toString();
        QFont titleFont = theme.text.bodyLarge.font;
        titleFont.setPixelSize(14);
        if (index.row() == 0)
            titleFont.setWeight(QFont::DemiBold);
        const QFontMetrics fm(titleFont);
        p->setFont(titleFont);
        p->setPen(QColor::fromRgba(onSurface));
        if (subtitle.isEmpty()) {
            p->drawText(QRect(textLeft, r.top(), textWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(label, Qt::ElideRight, textWidth));
        } else {
            const QFont subFont = theme.text.bodySmall.font;
            const QFontMetrics sfm(subFont);
            // Both lines and the 2 pixel gap are centred as one block, not each line by itself.
            const int total = fm.height() + 2 + sfm.height();
            const int top = r.top() + (r.height() - total) / 2;
            p->drawText(QRect(textLeft, top, textWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(label, Qt::ElideRight, textWidth));
            p->setFont(subFont);
            p->setPen(QColor::fromRgba(onSurfaceVariant));
            p->drawText(QRect(textLeft, top + fm.height() + 2, textWidth, sfm.height()),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        sfm.elidedText(subtitle, Qt::ElideRight, textWidth));
        }
        p->restore();
    }

    // The model sets the height per row, so a change of the fonts or gaps in paint() has to be
    // matched by its row height constants.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
        return index.data(Qt::SizeHintRole).toSize();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override {
        if (!index.flags().testFlag(Qt::ItemIsEnabled))
            return false;
        switch (event->type()) {
        // A left press is only claimed here; the toggle waits for the release, so sliding off the
        // row before letting go changes nothing.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
                return false;
            // The value is left empty because the model ignores it and works out the new state
            // from the row alone.
            return model->setData(index, QVariant(), Qt::CheckStateRole);
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            return model->setData(index, QVariant(), Qt::CheckStateRole);
        }
        default:
            return false;
        }
    }
};
