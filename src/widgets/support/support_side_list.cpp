/*
 * Turns left clicks on a list of rows into one of three signals carrying the row's id. The view
 * owns a model with the rows and a delegate that both paints them and says where the avatar and
 * the manage button lie, so painting, tooltips and hits share the same rectangles. They are asked
 * for with the view's layout direction, which keeps them right when mirrored.
 */
#include "widgets/support/support_side_list.h"

#include "widgets/i18n/widget_l10n.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

SupportSideListView::SupportSideListView(SupportSideRowDelegate::Form form, const QString &objectName,
                                         QWidget *parent)
    : QListView(parent), m_model(new SupportSideListModel(this)),
      m_delegate(new SupportSideRowDelegate(form, this)) {
    setObjectName(objectName);
    setAccessibleName(objectName);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Lets the view take one row's size for all of them, which holds because the delegate's height
    // depends on the form alone.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
}

// The scroll offset is scaled by the ratio of the row heights, multiplying first because the
// division is whole: were the heights 60 and then 80, offset 150 would become 150 * 80 / 60 = 200,
// still two and a half rows down.
void SupportSideListView::setForm(SupportSideRowDelegate::Form form) {
    if (form == m_delegate->form())
        return;
    const auto height = [this] {
        return m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()).height();
    };
    const int before = height();
    const int offset = verticalScrollBar()->value();
    m_delegate->setForm(form);
    // Laid out at once so that the scroll bar has its new range before setValue, which would
    // otherwise clamp to the old one.
    doItemsLayout();
    verticalScrollBar()->setValue(offset * height() / before);
}

QPoint SupportSideListView::avatarCentre(int row) const {
    return m_delegate->avatarRect(visualRect(m_model->index(row)), layoutDirection()).center().toPoint();
}

void SupportSideListView::mouseMoveEvent(QMouseEvent *event) {
    viewport()->setCursor(indexAt(event->position().toPoint()).isValid() ? Qt::PointingHandCursor
                                                                         : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

bool SupportSideListView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && m_model->row(index.row()).customer &&
            m_delegate->avatarRect(visualRect(index), layoutDirection()).contains(help->pos())) {
            QToolTip::showText(
                help->globalPos(),
                appText(this, QStringLiteral("打开 Telegram 资料"), QStringLiteral("Open Telegram profile")),
                this);
            return true;
        }
        if (index.isValid() && m_model->row(index.row()).manage &&
            m_delegate->manageRect(visualRect(index), layoutDirection()).contains(help->pos())) {
            QToolTip::showText(
                help->globalPos(),
                appText(this, QStringLiteral("管理客服机器人"), QStringLiteral("Manage support bot")), this);
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QListView::viewportEvent(event);
}

void SupportSideListView::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    const SupportSideRow row = m_model->row(index.row());
    // The splash of the avatar reaches 8 beyond its circle.
    const QRectF avatar = m_delegate->avatarRect(visualRect(index), layoutDirection()).adjusted(-8, -8, 8, 8);
    // One signal goes out per left release on a row, the manage button being tested first. With
    // the margin of 8, a desktop avatar at x 15 to 51 takes taps from 7 to 59.
    if (row.manage && m_delegate->manageRect(visualRect(index), layoutDirection()).contains(point))
        Q_EMIT manageActivated(row.id);
    else if (row.customer && avatar.contains(point))
        Q_EMIT avatarActivated(row.id);
    else
        Q_EMIT rowActivated(row.id);
}
