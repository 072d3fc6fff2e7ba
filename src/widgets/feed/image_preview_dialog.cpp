/*
 * Draws a picture that can be zoomed and panned, and shows it in a black full-window layer with a
 * close button. The view keeps only a scale and an offset, applied to the fitted rectangle when
 * painting, so the image itself stays untouched. Wheel, keys and double click go through zoomTo()
 * and dragging through panBy(); both clamp the offset after a change. showImagePreviewDialog()
 * ties the parts together: it wraps the view in a route, hands that to the navigator and waits for
 * the route to end.
 */
#include "widgets/feed/image_preview_dialog.h"

#include "core/media/image_bytes.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "widgets/common/app_surface.h"
#include "widgets/i18n/widget_l10n.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// ---- zoom view ------------------------------------------------------------------

ZoomableImageView::ZoomableImageView(QImage image, QWidget *parent)
    : QWidget(parent), m_image(std::move(image)) {
    setObjectName(QStringLiteral("zoomableImageView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QRectF ZoomableImageView::fittedRect() const {
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    // The longer side decides: a 400x200 picture in a 200x200 view becomes 200x100, placed at (0,
    // 50). Small pictures are enlarged the same way.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRectF ZoomableImageView::pictureRect() const {
    const QRectF fitted = fittedRect();
    if (fitted.isEmpty())
        return {};
    const QSizeF size = fitted.size() * m_scale;
    const QPointF centre = QRectF(rect()).center() + m_offset;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void ZoomableImageView::clampOffset() {
    // The picture never leaves a gap on a side it overflows.
    const QSizeF size = fittedRect().size() * m_scale;
    // Half of what sticks out may be panned to either side: a picture 600 wide in a view 400 wide
    // gives 100, so the offset stays within -100 and 100. A picture that fits gives 0 and is held
    // in the centre.
    const qreal spareX = std::max<qreal>(0, (size.width() - width()) / 2);
    const qreal spareY = std::max<qreal>(0, (size.height() - height()) / 2);
    m_offset.setX(std::clamp(m_offset.x(), -spareX, spareX));
    m_offset.setY(std::clamp(m_offset.y(), -spareY, spareY));
}

void ZoomableImageView::zoomTo(qreal scale, QPointF anchor) {
    const qreal next = std::clamp(scale, 1.0, kMaxScale);
    if (qFuzzyCompare(next, m_scale))
        return;
    // Keep the point under the anchor where it is.
    const QPointF centre = QRectF(rect()).center();
    const QPointF fromCentre = anchor - centre - m_offset;
    // Needs the old m_scale, so it comes before the assignment below. With no offset and an anchor
    // 100 right of the centre, going from 1 to 2 gives 100 - 100 * 2 = -100: the point now lies
    // 200 from the picture's centre, which itself moved 100 left.
    m_offset = anchor - centre - fromCentre * (next / m_scale);
    m_scale = next;
    // Must follow the new scale, which sets the room to pan. Near an edge the clamp wins over
    // keeping the anchor in place.
    clampOffset();
    update();
}

void ZoomableImageView::panBy(QPointF delta) {
    m_offset += delta;
    clampOffset();
    update();
}

void ZoomableImageView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (m_image.isNull()) {
        const QRectF icon(width() / 2.0 - 32, height() / 2.0 - 32, 64, 64);
        p.setRenderHint(QPainter::Antialiasing);
        paintAppIcon(p, icon, AppIconGlyph::brokenImage, QColor(0xFF9AA3AB));
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(pictureRect(), m_image);
}

void ZoomableImageView::wheelEvent(QWheelEvent *event) {
    // Qt reports 120 for one notch of a common wheel. Each step multiplies by 1.2, so two notches
    // give 1.44, and the fractions of a fine-grained device add up to the same zoom.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomTo(m_scale * std::pow(1.2, steps), event->position());
    event->accept();
}

void ZoomableImageView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_lastDrag = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent *event) {
    if (m_dragging) {
        panBy(event->position() - m_lastDrag);
        // Moved on after each step, since panBy() takes the distance since the last event and not
        // since the press.
        m_lastDrag = event->position();
    }
    event->accept();
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent *event) {
    m_dragging = false;
    unsetCursor();
    event->accept();
}

void ZoomableImageView::mouseDoubleClickEvent(QMouseEvent *event) {
    // Any enlarged picture goes back to its fitted size, where clampOffset() also centres it
    // again; only a fitted one is enlarged.
    zoomTo(m_scale > 1.0 ? 1.0 : 2.5, event->position());
    event->accept();
}

void ZoomableImageView::keyPressEvent(QKeyEvent *event) {
    const QPointF centre = QRectF(rect()).center();
    // Equal is accepted too because many keyboards have plus on that key with Shift.
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)
        zoomTo(m_scale * 1.25, centre);
    else if (event->key() == Qt::Key_Minus)
        zoomTo(m_scale / 1.25, centre);
    else if (event->key() == Qt::Key_0)
        zoomTo(1.0, centre);
    else
        QWidget::keyPressEvent(event);
}

void ZoomableImageView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The scale is kept, but the fitted size and the room to pan follow the new view size, so the
    // old offset may be out of range.
    clampOffset();
}

// ---- the black layer ------------------------------------------------------------

ReaderMediaRoute::ReaderMediaRoute(AppNavigator *navigator, QWidget *content)
    : AppRouteEntry(navigator), m_content(content) {
    setObjectName(QStringLiteral("readerMediaRoute"));
    // Mouse events the content ignores stop here instead of reaching the widgets beneath the
    // layer.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    // Makes the route the owner of the content, so both are deleted together.
    content->setParent(this);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("mediaPreviewCloseButton"));
    const QString closeText = l10n(this, QStringLiteral("关闭"));
    m_close->setToolTip(closeText);
    m_close->setAccessibleName(closeText);
    m_close->setIcon(appIcon(AppIconGlyph::close, QColor::fromRgb(AppColors::onPrimary)));
    m_close->setIconSize(QSize(20, 20));
    m_close->setFixedSize(40, 40);
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QToolButton::clicked, this, [this] { close({}); });
}

void ReaderMediaRoute::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void ReaderMediaRoute::resizeEvent(QResizeEvent *event) {
    AppRouteEntry::resizeEvent(event);
    m_content->setGeometry(rect());
    placeCloseButton();
}

void ReaderMediaRoute::changeEvent(QEvent *event) {
    AppRouteEntry::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeCloseButton();
}

// In the top corner where the interface's reading ends: right, or left
// right to left.
void ReaderMediaRoute::placeCloseButton() {
    const QRect corner(QPoint(width() - 8 - m_close->width(), 8), m_close->size());
    // The corner is worked out for left to right and then mirrored: in a layer 800 wide the 40 px
    // button sits at x 752, or at x 8 right to left.
    m_close->setGeometry(QStyle::visualRect(layoutDirection(), rect(), corner));
    // The content covers the whole layer, so the button has to be on top of it to be seen and
    // clicked.
    m_close->raise();
}

// ---- picture dialog -------------------------------------------------------------

ImagePreviewDialog::ImagePreviewDialog(const QByteArray &bytes, QWidget *parent)
    : ZoomableImageView(decodeImageBytes(bytes), parent), m_bytes(bytes) {
    // Replaces the object name the base constructor has set.
    setObjectName(QStringLiteral("imagePreviewDialog"));
}

QCoro::Task<> showImagePreviewDialog(const QWidget *context, QByteArray bytes) {
    AppNavigator *navigator = navigatorOf(context);
    if (!navigator)
        co_return;
    auto *view = new ImagePreviewDialog(bytes);
    auto *route = new ReaderMediaRoute(navigator, view);
    navigator->insertEntry(route);
    // Lets the zoom keys work at once, without a click on the picture first.
    view->setFocus();
    co_await awaitRouteCompletion(route->completion());
}
