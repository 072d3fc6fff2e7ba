#pragma once

#include "widgets/support/support_bubble_layout.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

class SupportMediaImages;
class SupportMessageModel;
class ChannelSupportMessage;

// Paints the message bubbles of the chat (text, photo, video, sticker,
// animation, file, location) with their marks and day dividers. Layouts are
// kept per row and width until the messages or the pictures change. A row is
// measured only when the view asks (measureRow); until then the view gets a
// cheap estimate of its height, so a long conversation opens without
// laying out every message.
class SupportMessageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kSidePadding = 12;
    static constexpr int kBottomGap = 6;

    SupportMessageDelegate(SupportMediaImages *images, QObject *parent = nullptr);

    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }
    // The view's direction: the layouts are made again when it changes.
    void setLayoutDirection(Qt::LayoutDirection direction);
    Qt::LayoutDirection layoutDirection() const { return m_direction; }
    // Where the card labels are looked up.
    void setContext(const QWidget *context) { m_context = context; }
    // The screen width that bounds the bubbles (0.78 of it, 180 to 464).
    void setScreenWidth(qreal width);
    qreal bubbleMaxWidth(qreal rowWidth) const;
    // The rows' width: the list's viewport.
    void setRowWidth(qreal width);
    qreal rowWidth() const { return m_rowWidth; }
    void invalidate();
    void invalidateUrl(const QString &url);
    // Rows from `first` on moved or are new.
    void invalidateFrom(int first);

    const SupportBubbleLayout &layoutFor(const SupportMessageModel &model, int row) const;
    // Gives `row` its measured height; true when that differs from the
    // height the view was given so far.
    bool measureRow(const SupportMessageModel &model, int row);
    bool isMeasured(int row) const { return row >= 0 && row < m_rows.size() && m_rows.at(row).exact; }
    // The height the view is given for `row`: measured, else estimated.
    int rowHeight(const SupportMessageModel &model, int row) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QFont textFont();

private:
    struct RowHeight {
        int height = 0; // 0: not given yet
        bool exact = false;
    };

    SupportBubbleLayout computeLayout(const ChannelSupportMessage &message, const QString &divider,
                                      qreal width) const;
    int estimateHeight(const ChannelSupportMessage &message) const;
    void paintBubble(QPainter &p, const SupportBubbleLayout &l, const ChannelSupportMessage &m,
                     const QWidget *widget) const;
    void paintVisual(QPainter &p, const SupportBubbleLayout &l, const QWidget *widget) const;
    void paintMeta(QPainter &p, const SupportBubbleLayout &l, const QRectF &r, const ChannelSupportMessage &m,
                   bool onMedia) const;

    SupportMediaImages *m_images;
    QString m_baseUrl;
    const QWidget *m_context = nullptr;
    qreal m_screenWidth = 1280;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    mutable QHash<int, SupportBubbleLayout> m_layouts;
    mutable QList<RowHeight> m_rows;
    qreal m_rowWidth = 400;
};
