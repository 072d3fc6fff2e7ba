/*
 * Builds the message reader: a header above a scroll area whose canvas holds the date marker and
 * the message. The scroll area leaves its canvas's size alone; on each resize or show it hands
 * over its viewport size, and the canvas sizes itself and places both children by hand. The
 * message's height depends on the column width, so the width is settled first.
 */
#include "widgets/feed/feed_detail_content.h"

#include "widgets/feed/feed_detail_header.h"
#include "widgets/feed/telegram_message.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 16;
constexpr int kMarkerGap = 12;

// The chat column: at most 760 wide and centred; centred vertically too
// while it is shorter than the visible area.
class ReaderCanvas : public QWidget {
public:
    ReaderCanvas(DateMarker *marker, TelegramMessage *message, QWidget *parent)
        : QWidget(parent), m_marker(marker), m_message(message) {
        setObjectName(QStringLiteral("readerCanvas"));
        // Both widgets were built as children of the reader; from here on they scroll with the
        // canvas and are deleted with it.
        marker->setParent(this);
        message->setParent(this);
    }

    // In a 1000 by 600 viewport the column is 760 - 32 = 728 wide and starts at 136. With a marker
    // 24 high and a message 200 high the content takes 268, so the marker sits at (600 - 268) / 2
    // + 16 = 182. Content taller than the viewport makes the canvas grow instead, and the marker
    // starts at 16.
    void fit(const QSize &viewport) {
        const int column = qMin(FeedDetailContent::kColumnMaxWidth, viewport.width()) - 2 * kPadding;
        // A viewport narrower than both paddings would otherwise give a negative width.
        const int columnWidth = qMax(0, column);
        const int markerHeight = m_marker->sizeHint().height();
        const int messageHeight = m_message->heightForWidth(columnWidth);
        const int contentHeight = kPadding + markerHeight + kMarkerGap + messageHeight + kPadding;
        const int height = qMax(viewport.height(), contentHeight);
        resize(viewport.width(), height);
        const int left = (viewport.width() - columnWidth) / 2;
        int y = (height - contentHeight) / 2 + kPadding;
        const int markerWidth = qMin(columnWidth, m_marker->sizeHint().width());
        m_marker->setGeometry(left + (columnWidth - markerWidth) / 2, y, markerWidth, markerHeight);
        y += markerHeight + kMarkerGap;
        m_message->setGeometry(left, y, columnWidth, messageHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), QColor::fromRgba(FeedDetailContent::kChatBackground));
    }

private:
    DateMarker *m_marker;
    TelegramMessage *m_message;
};

class ReaderScrollArea : public QScrollArea {
public:
    explicit ReaderScrollArea(QWidget *parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("readerScrollArea"));
        setFrameShape(QFrame::NoFrame);
        // The size that fit() gives the canvas must stand, so the area may not stretch it.
        setWidgetResizable(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(FeedDetailContent::kChatBackground));
        setPalette(palette);
        viewport()->setAutoFillBackground(true);
        viewport()->setPalette(palette);
    }

    void refit() {
        // There is no widget until setWidget() runs. The cast relies on the reader's constructor
        // putting a ReaderCanvas here.
        if (auto *canvas = static_cast<ReaderCanvas *>(widget()))
            canvas->fit(viewport()->size());
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QScrollArea::resizeEvent(event);
        refit();
    }
    void showEvent(QShowEvent *event) override {
        QScrollArea::showEvent(event);
        refit();
    }
};

} // namespace

FeedDetailContent::FeedDetailContent(const FeedItem &item, FeedMediaFetcher fetchMedia, QWidget *parent)
    : QWidget(parent), m_item(item) {
    setObjectName(QStringLiteral("feedDetailContent"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new FeedDetailHeader(m_item, this);
    column->addWidget(m_header);

    auto *scroll = new ReaderScrollArea(this);
    m_scroll = scroll;
    // Built with the reader as parent so that texts see its locale.
    m_date = new DateMarker(m_item.displayTime(), this);
    m_message = new TelegramMessage(m_item, std::move(fetchMedia), this);
    scroll->setWidget(new ReaderCanvas(m_date, m_message, scroll));
    column->addWidget(scroll, 1);
}
