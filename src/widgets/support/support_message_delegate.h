#pragma once

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>

class SupportMediaImages;
class SupportMessageModel;
class ChannelSupportMessage;

// Where the parts of one message row go, in row coordinates.
struct SupportBubbleLayout {
    enum class Media { none, visual, file, location };
    qreal height = 0;
    QString dividerLabel;
    QRectF divider;
    QRectF bubble;
    Media media = Media::none;
    QString mediaType; // normalised
    QString mediaUrl;  // resolved, empty when unusable
    QRectF mediaRect;  // the visual block or the card
    QRectF textRect;   // empty without a text area
    QRectF metaRect;   // the time and delivery mark
    bool metaOnMedia = false;
    bool outbound = false;
    // One line of text: drawn from a prepared static text.
    bool singleLine = false;
    mutable QStaticText staticText;
    mutable QStaticText staticTime;
};

// Paints the message bubbles of the chat (text, photo, video, sticker,
// animation, file, location) with their marks and day dividers. Layouts are
// kept per row and width until the messages or the pictures change.
class SupportMessageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kSidePadding = 12;
    static constexpr int kBottomGap = 6;

    SupportMessageDelegate(SupportMediaImages *images, QObject *parent = nullptr);

    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }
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

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QFont textFont();

private:
    SupportBubbleLayout computeLayout(const ChannelSupportMessage &message, const QString &divider,
                                      qreal width) const;
    void paintBubble(QPainter &p, const SupportBubbleLayout &l, const ChannelSupportMessage &m,
                     const QWidget *widget) const;
    void paintVisual(QPainter &p, const SupportBubbleLayout &l, const QWidget *widget) const;
    void paintMeta(QPainter &p, const SupportBubbleLayout &l, const ChannelSupportMessage &m,
                   bool onMedia) const;

    SupportMediaImages *m_images;
    QString m_baseUrl;
    const QWidget *m_context = nullptr;
    qreal m_screenWidth = 1280;
    mutable QHash<int, SupportBubbleLayout> m_layouts;
    qreal m_rowWidth = 400;
};
