/*
 * Shows the preview of one medium and opens it in a full window on a click. rebuild() picks the
 * starting state: a document card, a plain cover, or idle, from which showing the widget starts a
 * load that ends as loaded or failed. Changes of state go through setState(), which brings
 * spinner, cursor and painting along. Loading is a coroutine, so rebuild() raises a generation
 * counter by which a late answer for earlier media is told from a current one.
 */
#include "widgets/feed/message_media.h"

#include "base/utils/task_runner.h"
#include "core/cache/ostrel_media_cache.h"
#include "core/media/image_bytes.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/progress_ring.h"
#include "widgets/feed/document_media.h"
#include "widgets/feed/feed_direction.h"
#include "widgets/feed/image_preview_dialog.h"
#include "widgets/feed/reader_format.h"
#include "widgets/feed/reader_media_cache.h"
#include "widgets/feed/video_preview_dialog.h"
#include "widgets/i18n/widget_l10n.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <exception>

namespace {

constexpr QRgb kPreviewBackground = 0xFFE4E9ED;
constexpr QRgb kBrokenGrey = 0xFF9AA3AB;
constexpr int kSingleRadius = 8;
constexpr int kTileRadius = 3;

} // namespace

MessageMedia::MessageMedia(const FeedMedia &media, FeedMediaFetcher fetchMedia, bool fillsTile,
                           QWidget *parent)
    : QWidget(parent), m_media(media), m_fetchMedia(std::move(fetchMedia)), m_fillsTile(fillsTile) {
    setObjectName(QStringLiteral("messageMedia"));
    QSizePolicy policy(QSizePolicy::Expanding, m_fillsTile ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    // A tile takes whatever size the album gives it; a medium on its own gets its height from its
    // width.
    policy.setHeightForWidth(!m_fillsTile);
    setSizePolicy(policy);
    m_spinner = new AppProgressRing(26, 2.6, this);
    m_spinner->setColor(QColor(0xFF, 0xFF, 0xFF, 230));
    m_spinner->hide();
    // Comes last because setState(), called from it, uses the spinner.
    rebuild();
}

bool MessageMedia::isVideo() const {
    return m_media.type() == QLatin1String("video");
}

void MessageMedia::setMedia(const FeedMedia &media) {
    // Both values must be read before m_media is replaced, as they describe what is shown now.
    const QString before = mediaPreviewAddress(m_media);
    const bool wasCard = m_state == State::card;
    m_media = media;
    // With the same preview address the decoded picture is kept and only repainted. A card is
    // always rebuilt, since its text comes from the media.
    if (mediaPreviewAddress(media) == before && !wasCard) {
        update();
        return;
    }
    rebuild();
    // A hidden widget waits for showEvent() to start the load.
    if (isVisible())
        startLoad();
}

void MessageMedia::rebuild() {
    // Makes a load still running stale, so that it cannot put its picture over the new media.
    ++m_generation;
    m_address = mediaPreviewAddress(m_media);
    const bool card = !m_media.isVisual() || m_media.previewUrl().isEmpty();
    // A card shows the media's own name and description: made anew for new media.
    delete m_card;
    m_card = nullptr;
    if (card) {
        m_card = new DocumentMedia(m_media, this);
        m_card->setGeometry(rect());
        m_card->show();
        setAccessibleName(m_card->nameText());
        setState(State::card);
        return;
    }
    setAccessibleName(isVideo() ? mediaLabel(this, m_media.type()) : l10n(this, QStringLiteral("图片")));
    // A video without a cover has nothing light enough to preview: a neutral
    // cover instead of downloading the whole video.
    setState(m_address.isEmpty() ? State::cover : State::idle);
}

void MessageMedia::setState(State state) {
    m_state = state;
    m_spinner->setVisible(state == State::loading);
    // clickable() reads m_state, so the state has to be set before this.
    setCursor(clickable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
    Q_EMIT stateChanged();
}

void MessageMedia::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Loading waits until the widget is first shown. Later shows do nothing, as the state has left
    // idle; a failed preview is thus not tried again by hiding and showing.
    startLoad();
}

void MessageMedia::startLoad() {
    // Once started the state leaves idle until the media changes.
    if (m_state != State::idle || m_address.isEmpty())
        return;
    // The picture on screen stays until the new one is decoded.
    setState(State::loading);
    // Both are passed by value, so the coroutine keeps the ones it started with when rebuild()
    // changes the members.
    load(m_address, m_generation);
}

QCoro::Task<> MessageMedia::load(QString address, quint64 generation) {
    // Other media shown meanwhile end this load: its answer is dropped.
    const TaskContext context(this, [this, generation] { return m_generation == generation; });
    const QString extension = mediaExtension(m_media, true);
    try {
        // The guard ends a stale load with StaleAnswer, so the lines after the wait run only while
        // this generation is current.
        const OstrelCachedMedia loaded =
            co_await context.guard(loadReaderMedia(address, m_fetchMedia, extension));
        QImage picture = decodeImageBytes(loaded.bytes);
        if (picture.isNull()) {
            qDebug() << "[reader] preview is not a picture:" << loaded.bytes.size() << "bytes";
            setState(State::failed);
            co_return;
        }
        // The undecoded bytes are kept for the full-window view, which decodes them itself.
        m_bytes = loaded.bytes;
        m_picture = std::move(picture);
        // Without this reset a new picture with the same target size would match m_scaledFor, and
        // the old pixmap would be drawn.
        m_scaled = QPixmap();
        m_scaledFor = QSize();
        setState(State::loaded);
    } catch (const StaleAnswer &) {
        // The load of the media shown now sets the state.
    } catch (const std::exception &error) {
        qDebug() << "[reader] preview failed:" << error.what();
        setState(State::failed);
    } catch (...) {
        setState(State::failed);
    }
}

int MessageMedia::heightForWidth(int width) const {
    if (m_state == State::card)
        return DocumentMedia::kHeight;
    // The ratio is width by height: 320 wide at 1.6 gives a height of 200.
    return qRound(width / mediaAspectRatio(m_media));
}

QSize MessageMedia::sizeHint() const {
    if (m_state == State::card)
        return {260, DocumentMedia::kHeight};
    return {320, heightForWidth(320)};
}

void MessageMedia::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_card)
        m_card->setGeometry(rect());
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

bool MessageMedia::clickable() const {
    // A loaded picture can always be opened, a video only when it is playable and has an address.
    // In the idle, loading, failed and card states a click does nothing here.
    if (m_state == State::loaded)
        return !isVideo() || (m_media.playable() && !m_media.mediaUrl().isEmpty());
    // A playable video without a cover can still be played.
    if (m_state == State::cover)
        return m_media.playable() && !m_media.mediaUrl().isEmpty();
    return false;
}

void MessageMedia::paintEvent(QPaintEvent *) {
    // The card is a child widget that covers this one and paints itself.
    if (m_state == State::card)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool sticker = m_media.type() == QLatin1String("sticker");
    const QRectF area = QRectF(rect());
    QPainterPath clip;
    const int radius = m_fillsTile ? kTileRadius : kSingleRadius;
    clip.addRoundedRect(area, radius, radius);
    p.setClipPath(clip);

    if (m_state == State::cover) {
        QLinearGradient shade(area.topLeft(), area.bottomRight());
        shade.setColorAt(0, QColor(0xFF4A5B6A));
        shade.setColorAt(1, QColor(0xFF27323C));
        p.fillRect(area, shade);
        paintVideoOverlay(p, rect());
        return;
    }
    // Stickers get no background, so what lies behind shows through their transparent parts.
    if (!sticker)
        p.fillRect(area, QColor::fromRgba(kPreviewBackground));

    if (!m_picture.isNull()) {
        const QSizeF size = m_picture.size();
        // A picture fills the area and is cut by the clip, a sticker is shown whole. In a 100x100
        // area a 400x200 picture becomes 200x100, losing 50 at each side, while a sticker of that
        // size becomes 100x50.
        QSizeF scaled =
            size.scaled(area.size(), sticker ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
        const QRectF target(area.center().x() - scaled.width() / 2, area.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        const qreal ratio = devicePixelRatioF();
        // Scaled for device pixels to stay sharp: a 200x100 target at a ratio of 1.5 needs
        // 300x150.
        const QSize pixels = (target.size() * ratio).toSize();
        // Smooth scaling is slow, so the result is reused until the pixel size changes, through a
        // resize or a screen with another ratio.
        if (pixels != m_scaledFor && !pixels.isEmpty()) {
            m_scaled =
                QPixmap::fromImage(m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            // Tells the painter that the pixmap is dense, so 300x150 pixels at 1.5 are drawn as
            // 200x100.
            m_scaled.setDevicePixelRatio(ratio);
            m_scaledFor = pixels;
        }
        p.drawPixmap(target.topLeft(), m_scaled);
        if (isVideo())
            paintVideoOverlay(p, rect());
    } else if (m_state == State::failed) {
        // Half the shorter side, at most 40: an area of 60x50 gets an icon of 25.
        const int side = qMin(40, qMin(width(), height()) / 2);
        const QRectF icon(area.center().x() - side / 2.0, area.center().y() - side / 2.0, side, side);
        paintAppIcon(p, icon, AppIconGlyph::brokenImage, QColor::fromRgba(kBrokenGrey));
    }
}

void MessageMedia::paintVideoOverlay(QPainter &p, const QRect &area) const {
    const QPointF centre = QRectF(area).center();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(centre, 25, 25);
    if (m_media.playable()) {
        QPainterPath triangle;
        // The corners reach 7 to the left but 12 to the right, which puts the triangle's centre of
        // mass within a pixel of the circle's centre.
        triangle.moveTo(centre + QPointF(-7, -11));
        triangle.lineTo(centre + QPointF(12, 0));
        triangle.lineTo(centre + QPointF(-7, 11));
        triangle.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(triangle);
        return;
    }
    // A video that cannot be played gets a crossed-out camera instead of the triangle, and below
    // it a label with its size.
    const QRectF icon(centre.x() - 12, centre.y() - 12, 24, 24);
    paintAppIcon(p, icon, AppIconGlyph::videoCamera, Qt::white);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(icon.topLeft() + QPointF(1, 1), icon.bottomRight() - QPointF(1, 1));

    // What this preview is: a cover only, and how big the video would be.
    const QFont font = buildAppTheme().text.labelSmall.withSize(11).withWeight(QFont::DemiBold).font;
    const QFontMetrics metrics(font);
    const QString label = l10nFormat(this, QStringLiteral("{size} · 仅展示封面"),
                                     {{QStringLiteral("size"), formatBytes(m_media.size())}});
    const int stripWidth = qMax(0, area.width() - 16);
    // The text is cut to fit: an area 320 wide gives a strip width of 304 and at most 292 for the
    // text, which with 16 of padding makes 308 and leaves 6 at each side.
    const QString shown = metrics.elidedText(label, Qt::ElideRight, stripWidth - 12);
    const int textWidth = metrics.horizontalAdvance(shown) + 16;
    const QRectF strip(area.center().x() - textWidth / 2.0, area.bottom() - 8 - metrics.height() - 6 + 1,
                       textWidth, metrics.height() + 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 140));
    p.drawRoundedRect(strip, strip.height() / 2, strip.height() / 2);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(strip, Qt::AlignCenter, shown);
}

void MessageMedia::mouseReleaseEvent(QMouseEvent *event) {
    // Releases not used here go to the base class, which ignores them, so that a parent can still
    // react.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !clickable()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    runTask(this, openMedia(), "opening media");
}

QCoro::Task<> MessageMedia::openMedia() {
    if (!isVideo()) {
        // A copy, because the member may be replaced by another load while the dialog is open;
        // QByteArray shares its data, so it costs little.
        const QByteArray bytes = m_bytes;
        co_await showImagePreviewDialog(this, bytes);
        co_return;
    }
    if (m_media.playable() && !m_media.mediaUrl().isEmpty()) {
        // Held by the coroutine for as long as the dialog is open, since setMedia() can change
        // m_media meanwhile.
        const FeedMedia media = m_media;
        const FeedMediaFetcher fetch = m_fetchMedia;
        co_await showVideoPreviewDialog(this, media, fetch);
    }
}
