#include "widgets/common/app_surface.h"

#include "core/theme/app_colors.h"

#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kHorizontalInset = 28;
constexpr int kVerticalInset = 24;

// Clips a widget and its children to a rounded rectangle with anti-aliased
// edges (a plain mask would be jagged).
class RoundedClipEffect : public QGraphicsEffect {
public:
    RoundedClipEffect(qreal radius, QObject *parent) : QGraphicsEffect(parent), m_radius(radius) {}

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
            m.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(image.size())), m_radius * dpr, m_radius * dpr);
            m.end();
            QPainter p(&image);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, mask);
        }
        image.setDevicePixelRatio(dpr);
        painter->drawImage(offset, image);
    }

private:
    qreal m_radius;
};

class ModalFrame : public QWidget {
public:
    ModalFrame(int radius, QWidget *parent) : QWidget(parent), m_radius(radius) {
        setObjectName(QStringLiteral("appModalFrame"));
        setGraphicsEffect(new RoundedClipEffect(radius, this));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(AppColors::surface));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    int m_radius;
};

} // namespace

QRect responsiveModalGeometry(const QSize &window, const ResponsiveModalLayout &layout, const QSize &viewHint,
                              const std::function<int(int)> &heightForWidth) {
    const int roomWidth = std::max(0, window.width() - 2 * kHorizontalInset);
    const int roomHeight = std::max(0, window.height() - 2 * kVerticalInset);
    int width = 0;
    int height = 0;
    if (layout.expand) {
        width = std::min(layout.maxWidth, roomWidth);
        height = std::min(static_cast<int>(window.height() * layout.maxHeightFraction), roomHeight);
    } else {
        width = std::min({viewHint.width(), layout.maxWidth, roomWidth});
        const int wanted = heightForWidth ? heightForWidth(width) : -1;
        height = std::min(wanted > 0 ? wanted : viewHint.height(), roomHeight);
    }
    width = std::max(0, width);
    height = std::max(0, height);
    return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

AppModalEntry::AppModalEntry(AppNavigator *navigator, QWidget *view, bool barrierDismissible,
                             Geometry geometry, int radius)
    : AppRouteEntry(navigator), m_frame(new ModalFrame(radius, this)), m_view(view),
      m_barrierDismissible(barrierDismissible), m_geometry(std::move(geometry)) {
    setObjectName(QStringLiteral("appModalBarrier"));
    setAccessibleName(QStringLiteral("modal barrier"));
    setFocusPolicy(Qt::StrongFocus);
    m_frame->layout()->addWidget(view);
    view->installEventFilter(this);
}

void AppModalEntry::relayout() {
    AppRouteEntry::relayout();
    if (m_view)
        m_frame->setGeometry(m_geometry(size(), m_view));
}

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

void AppModalEntry::mousePressEvent(QMouseEvent *event) {
    if (m_barrierDismissible && !m_frame->geometry().contains(event->position().toPoint()))
        close({});
    event->accept();
}

void AppModalEntry::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && m_barrierDismissible) {
        close({});
        return;
    }
    AppRouteEntry::keyPressEvent(event);
}

AppNavigator *navigatorOf(const QWidget *context) {
    for (const QWidget *w = context; w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<AppNavigator *>(const_cast<QWidget *>(w)))
            return navigator;
    return appNavigatorKey().current();
}

QCoro::Task<QVariant> showResponsiveModalValue(QWidget *view, const QWidget *context, int maxWidth,
                                               bool expand, std::optional<double> maxHeightFraction) {
    // The root navigator, as the modal covers the whole window.
    AppNavigator *navigator = appNavigatorKey().current();
    if (!navigator)
        navigator = navigatorOf(context);
    if (!navigator) {
        delete view;
        co_return QVariant();
    }
    const ResponsiveModalLayout layout{maxWidth, expand, maxHeightFraction.value_or(0.9)};
    auto *entry = new AppModalEntry(navigator, view, true, [layout](const QSize &window, QWidget *v) {
        return responsiveModalGeometry(window, layout, v->sizeHint(), [v](int w) {
            return v->hasHeightForWidth() ? v->heightForWidth(w) : -1;
        });
    });
    navigator->insertEntry(entry);
    entry->setFocus();
    co_return co_await awaitRouteCompletion(entry->completion());
}
