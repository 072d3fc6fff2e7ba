/*
 * Shows a view in a rounded frame above a dimming barrier that fills the navigator, and waits for
 * its result. showResponsiveModalValue() finds a navigator, wraps the view in an AppModalEntry
 * with a geometry function, inserts the entry and suspends until the route completes. That
 * function runs again at each relayout, so the box follows both window resizes and changes in the
 * view's preferred size. The frame's painting and its clip effect share one outline, so background
 * and content end on the same curve.
 */
#include "widgets/common/app_surface.h"

#include "core/theme/app_colors.h"

#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Kept free on each side: a window 400 wide leaves 344 for the modal.
constexpr int kHorizontalInset = 28;
constexpr int kVerticalInset = 24;

// The frame's outline: every corner rounded, or the top ones only for a
// sheet that stands on the window's bottom edge.
QPainterPath modalOutline(const QRectF &r, qreal radius, AppModalShape shape) {
    QPainterPath path;
    if (shape == AppModalShape::card) {
        path.addRoundedRect(r, radius, radius);
        return path;
    }
    const qreal d = 2 * radius;
    // One unit below the rectangle, so the sheet's straight bottom edge falls outside the drawn
    // area.
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + radius);
    // Qt measures angles anticlockwise from three o'clock: starting at 180 and sweeping -90 runs
    // from the left edge up to the top.
    path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
    path.lineTo(r.right(), r.bottom() + 1);
    path.closeSubpath();
    return path;
}

// Clips a widget and its children to a rounded rectangle with anti-aliased
// edges (a plain mask would be jagged).
class RoundedClipEffect : public QGraphicsEffect {
public:
    RoundedClipEffect(qreal radius, AppModalShape shape, QObject *parent)
        : QGraphicsEffect(parent), m_radius(radius), m_shape(shape) {}

protected:
    void draw(QPainter *painter) override {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull())
            return;
        QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const qreal dpr = source.devicePixelRatio();
        {
            QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.setPen(Qt::NoPen);
            m.setBrush(Qt::black);
            // The mask is measured in device pixels, so the radius grows with the ratio: 20 at
            // ratio 2 becomes 40.
            m.drawPath(modalOutline(QRectF(QPointF(0, 0), QSizeF(image.size())), m_radius * dpr, m_shape));
            m.end();
            QPainter p(&image);
            // DestinationIn multiplies the image by the mask's alpha: pixels outside the outline
            // vanish, and those half covered by the curve keep half their opacity.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, mask);
        }
        image.setDevicePixelRatio(dpr);
        painter->drawImage(offset, image);
    }

private:
    qreal m_radius;
    AppModalShape m_shape;
};

class ModalFrame : public QWidget {
public:
    ModalFrame(int radius, AppModalShape shape, QWidget *parent)
        : QWidget(parent), m_radius(radius), m_shape(shape) {
        setObjectName(QStringLiteral("appModalFrame"));
        // Painting a rounded background is not enough, since child widgets would still draw over
        // the corners; the effect clips them as well.
        setGraphicsEffect(new RoundedClipEffect(radius, shape, this));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(AppColors::surface));
        p.drawPath(modalOutline(QRectF(rect()), m_radius, m_shape));
    }

private:
    int m_radius;
    AppModalShape m_shape;
};

} // namespace

QRect responsiveModalGeometry(const QSize &window, const ResponsiveModalLayout &layout, const QSize &viewHint,
                              const std::function<int(int)> &heightForWidth) {
    const int roomWidth = std::max(0, window.width() - 2 * kHorizontalInset);
    const int roomHeight = std::max(0, window.height() - 2 * kVerticalInset);
    int width = 0;
    int height = 0;
    if (layout.expand) {
        // In a 1000 by 800 window with a maximum width of 480 and a fraction of 0.9, the width is
        // 480 and the height min(720, 752) = 720, placed at (260, 40).
        width = std::min(layout.maxWidth, roomWidth);
        height = std::min(static_cast<int>(window.height() * layout.maxHeightFraction), roomHeight);
    } else {
        width = std::min({viewHint.width(), layout.maxWidth, roomWidth});
        // The width is settled first because a wrapping view's height depends on it. An answer of
        // zero or less, such as -1 from a view without height-for-width, falls back to the hint's
        // height. The height fraction plays no part in this branch.
        const int wanted = heightForWidth ? heightForWidth(width) : -1;
        height = std::min(wanted > 0 ? wanted : viewHint.height(), roomHeight);
    }
    // An invalid size hint is -1 by -1, which would otherwise yield a negative box.
    width = std::max(0, width);
    height = std::max(0, height);
    return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

AppModalEntry::AppModalEntry(AppNavigator *navigator, QWidget *view, bool barrierDismissible,
                             Geometry geometry, int radius, AppModalShape shape)
    : AppRouteEntry(navigator), m_frame(new ModalFrame(radius, shape, this)), m_view(view),
      m_barrierDismissible(barrierDismissible), m_geometry(std::move(geometry)) {
    setObjectName(QStringLiteral("appModalBarrier"));
    setAccessibleName(QStringLiteral("modal barrier"));
    // Lets the barrier itself take the focus that insertEntry() gives it, so Escape reaches the
    // entry even if the view has nothing focusable.
    setFocusPolicy(Qt::StrongFocus);
    // The layout makes the view a child of the frame, so it is destroyed with the entry.
    m_frame->layout()->addWidget(view);
    view->installEventFilter(this);
}

void AppModalEntry::relayout() {
    // The base class resizes the entry to the navigator first; the geometry function below reads
    // that new size.
    AppRouteEntry::relayout();
    if (m_view)
        m_frame->setGeometry(m_geometry(size(), m_view));
}

// The filter runs before the view has handled its layout request, so relayout() is queued to
// measure the view afterwards. The event itself is passed on.
bool AppModalEntry::eventFilter(QObject *watched, QEvent *event) {
    // A view whose preferred size changes gets a new box.
    if (watched == m_view && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &AppModalEntry::relayout, Qt::QueuedConnection);
    return AppRouteEntry::eventFilter(watched, event);
}

void AppModalEntry::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

// Presses that the view leaves unhandled also arrive here, hence the check against the frame.
// Accepting the event either way keeps the press from the pages underneath.
void AppModalEntry::mousePressEvent(QMouseEvent *event) {
    if (m_barrierDismissible && !m_frame->geometry().contains(event->position().toPoint()))
        close({});
    event->accept();
}

AppNavigator *navigatorOf(const QWidget *context) {
    for (const QWidget *w = context; w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<AppNavigator *>(const_cast<QWidget *>(w)))
            return navigator;
    return appNavigatorKey().current();
}

// The attached root navigator comes first here, the reverse of navigatorOf(), so a modal covers
// the whole root even when the context sits in a nested navigator.
AppNavigator *modalNavigatorFor(const QWidget *context) {
    AppNavigator *navigator = appNavigatorKey().current();
    return navigator ? navigator : navigatorOf(context);
}

QCoro::Task<QVariant> showResponsiveModalValue(QWidget *view, const QWidget *context, int maxWidth,
                                               bool expand, std::optional<double> maxHeightFraction) {
    AppNavigator *navigator = modalNavigatorFor(context);
    if (!navigator) {
        // This function takes over the view in every case, so with nowhere to show it the view is
        // deleted and the caller gets an invalid value, the same as on dismissal.
        delete view;
        co_return QVariant();
    }
    const ResponsiveModalLayout layout{maxWidth, expand, maxHeightFraction.value_or(0.9)};
    // The layout is copied into the function because the entry keeps it for later relayouts.
    auto *entry = new AppModalEntry(navigator, view, true, [layout](const QSize &window, QWidget *v) {
        return responsiveModalGeometry(window, layout, v->sizeHint(), [v](int w) {
            return v->hasHeightForWidth() ? v->heightForWidth(w) : -1;
        });
    });
    navigator->insertEntry(entry);
    co_return co_await awaitRouteCompletion(entry->completion());
}
