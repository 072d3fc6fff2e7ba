#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QRect>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QListView;
class RecipientListModel;

class QPainter;
class QRectF;

// The link state of a recipient: a pill in the primary colour when linked,
// in the error colour otherwise.
struct LinkStatusChip {
    bool linked = false;
    QString label;

    void paint(QPainter &p, const QRectF &rect) const;
};

// The parts of a recipient card that answer a click.
enum class RecipientCardPart { help, toggle, remove };

// Paints the recipient cards and turns clicks on their help button, switch
// and delete button into `clicked`. The parts are painted, not widgets: one
// list view for any number of recipients.
class RecipientCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 68;
    static constexpr int kCardGap = 8;

    // Where the parts of one card go inside its row.
    struct Geometry {
        QRect card;
        QRect name;
        QRect chip;
        QRect help;
        QRect toggle;
        QRect remove;
    };

    RecipientCardDelegate(QListView *view, const RecipientListModel *model,
                          std::function<void(int, RecipientCardPart)> clicked);

    // Where `part` of row `row` is in the view's viewport; empty when the
    // card does not show it.
    QRect partRect(int row, RecipientCardPart part) const;

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // The help and delete buttons' tooltips.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    Geometry geometry(int row, const QRect &rect, Qt::LayoutDirection direction) const;

    QListView *m_view;
    const RecipientListModel *m_model;
    std::function<void(int, RecipientCardPart)> m_clicked;
    QPersistentModelIndex m_pressed;
    std::optional<RecipientCardPart> m_pressedPart;
    QPoint m_hoverPos;
};
