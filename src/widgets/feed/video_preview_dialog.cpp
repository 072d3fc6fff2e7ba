/*
 * Shows one video in a widget: the first show starts a coroutine that downloads the file, makes a
 * player for it, waits for it to start and begins playback. The state goes from preparing to
 * playing or failed and decides whether the spinner, the play or pause mark or the error text is
 * seen. The player reaches the dialog only once started; until then the starting coroutine owns
 * it. The function at the end puts the dialog in a route and waits for that route to complete.
 */
#include "widgets/feed/video_preview_dialog.h"

#include "base/utils/task_runner.h"
#include "core/cache/ostrel_media_cache.h"
#include "core/media/ostrel_video_controller.h"
#include "core/theme/app_icons.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/progress_ring.h"
#include "widgets/feed/image_preview_dialog.h"
#include "widgets/feed/reader_format.h"
#include "widgets/feed/reader_media_cache.h"
#include "widgets/i18n/widget_l10n.h"

#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <exception>

namespace {

// Empty until the setter fills it. Returned by reference, so the setter and makePlayer work on the
// same object.
ReaderVideoControllerFactory &factorySlot() {
    static ReaderVideoControllerFactory factory;
    return factory;
}

std::unique_ptr<OstrelVideoController> makePlayer(const std::optional<QString> &filePath) {
    const ReaderVideoControllerFactory &factory = factorySlot();
    // Calling an empty std::function throws, hence the test before the call.
    return factory ? factory(filePath) : createOstrelVideoController(filePath);
}

// Owns the player while it starts. A closed dialog never takes it (its wait
// is not resumed), so the player is disposed here then.
QCoro::Task<std::unique_ptr<OstrelVideoController>>
_startPlayer(std::unique_ptr<OstrelVideoController> player, TaskContext dialog) {
    co_await player->initialize();
    if (!dialog.ownerAlive()) {
        player->dispose();
        co_return std::unique_ptr<OstrelVideoController>();
    }
    co_return std::move(player);
}

} // namespace

// Passing an empty factory brings the platform's player back; players already made stay as they
// are.
void setReaderVideoControllerFactoryForTesting(ReaderVideoControllerFactory factory) {
    factorySlot() = std::move(factory);
}

VideoPreviewDialog::VideoPreviewDialog(const FeedMedia &media, FeedMediaFetcher fetchMedia, QWidget *parent)
    : QWidget(parent), m_media(media), m_fetchMedia(std::move(fetchMedia)) {
    setObjectName(QStringLiteral("videoPreviewDialog"));
    setAccessibleName(mediaLabel(this, QStringLiteral("video")));
    m_spinner = new AppProgressRing(36, 3.6, this);
    m_spinner->setColor(Qt::white);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("videoPreviewError"));
    m_error->setAlignment(Qt::AlignCenter);
    // A child not hidden explicitly would appear together with the dialog.
    m_error->hide();
}

// Covers only a player already handed over; one still starting is disposed by _startPlayer.
VideoPreviewDialog::~VideoPreviewDialog() {
    if (m_player)
        m_player->dispose();
}

void VideoPreviewDialog::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A show event comes again after each hide, and a second run would download again and replace
    // the player.
    if (m_started)
        return;
    m_started = true;
    initialize();
}

QCoro::Task<> VideoPreviewDialog::initialize() {
    const TaskContext context(this);
    const QString address = m_media.mediaUrl();
    const QString extension = mediaExtension(m_media, false);
    try {
        // Closed while downloading: not resumed, so no player is made.
        const OstrelCachedMedia video =
            co_await context.guard(loadReaderMedia(address, m_fetchMedia, extension));
        std::unique_ptr<OstrelVideoController> player = makePlayer(video.filePath);
        // Thrown into this function's own handler, so a missing player ends in the failed state
        // like a failed download.
        if (!player)
            throw VideoPlaybackUnavailable(QStringLiteral("no player for this file"));
        m_player = co_await context.guard(_startPlayer(std::move(player), context));
        // Should this throw, m_player stays set while the state becomes failed, which is why
        // painting and clicks test the state as well as the pointer.
        m_player->play();
        setState(State::playing);
    } catch (const std::exception &error) {
        qDebug() << "[reader] video failed:" << error.what();
        setState(State::failed);
    } catch (...) {
        // Without this clause an exception of another type would end in the task that showEvent
        // drops, and the spinner would stay.
        setState(State::failed);
    }
}

void VideoPreviewDialog::setState(State state) {
    m_state = state;
    m_spinner->setVisible(state == State::preparing);
    if (state == State::failed)
        m_error->setText(l10n(this, QStringLiteral("视频加载失败")));
    m_error->setVisible(state == State::failed);
    update();
    // Emitted last, so listeners find the state and both child widgets already in agreement.
    Q_EMIT stateChanged();
}

void VideoPreviewDialog::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    // A band 40 high across the full width: at height 600 it spans 280 to 320, and the label
    // centres its text in it.
    m_error->setGeometry(0, height() / 2 - 20, width(), 40);
}

void VideoPreviewDialog::paintEvent(QPaintEvent *) {
    if (m_state != State::playing || !m_player)
        return;
    // The player's surface: a play or pause mark that toggles on a click.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // QRectF keeps the half pixel: a width of 301 gives 150.5, where QRect would give 150.
    const QPointF centre = QRectF(rect()).center();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(centre, 32, 32);
    p.setBrush(Qt::white);
    if (m_player->isPlaying()) {
        // The bars span -11 to -4 and 4 to 11 around the centre, leaving a gap of 8.
        p.drawRoundedRect(QRectF(centre.x() - 11, centre.y() - 13, 7, 26), 2, 2);
        p.drawRoundedRect(QRectF(centre.x() + 4, centre.y() - 13, 7, 26), 2, 2);
    } else {
        QPainterPath triangle;
        // The tip reaches 15 to the right and the base only 9 to the left, which puts the centroid
        // at -1, close to the circle's centre.
        triangle.moveTo(centre + QPointF(-9, -14));
        triangle.lineTo(centre + QPointF(15, 0));
        triangle.lineTo(centre + QPointF(-9, 14));
        triangle.closeSubpath();
        p.drawPath(triangle);
    }
}

void VideoPreviewDialog::mouseReleaseEvent(QMouseEvent *event) {
    if (m_player && m_state == State::playing && event->button() == Qt::LeftButton) {
        if (m_player->isPlaying())
            m_player->pause();
        else
            m_player->play();
        // The mark is chosen from isPlaying() while painting, so a toggle shows only after a
        // repaint.
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

// The media and fetcher are taken by value, so they live in the coroutine whatever the caller
// does; `context` is used only before the wait.
QCoro::Task<> showVideoPreviewDialog(const QWidget *context, FeedMedia media, FeedMediaFetcher fetchMedia) {
    AppNavigator *navigator = navigatorOf(context);
    if (!navigator)
        co_return;
    auto *view = new VideoPreviewDialog(media, std::move(fetchMedia));
    auto *route = new ReaderMediaRoute(navigator, view);
    navigator->insertEntry(route);
    co_await awaitRouteCompletion(route->completion());
}
