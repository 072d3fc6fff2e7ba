/*
 * Slides a page in from the right of its parent and lets a drag on the left edge pull it out
 * again. The animation and the drag share m_offset, the route's x position: each changes it and
 * calls relayout() to turn it into geometry. A release slides on to 0 or to the full width, where
 * the end of the animation closes the route.
 */
#include "widgets/common/mobile_page_route.h"

#include "widgets/common/app_surface.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QVBoxLayout>

MobilePageRoute::MobilePageRoute(AppNavigator *navigator, QWidget *page)
    : AppRouteEntry(navigator), m_page(page), m_edge(new QWidget(this)) {
    setObjectName(QStringLiteral("mobilePageRoute"));
    page->setParent(this);
    m_edge->setObjectName(QStringLiteral("mobilePageRouteBackEdge"));
    m_edge->setAccessibleName(QStringLiteral("back"));
    m_edge->installEventFilter(this);
    // The strip has to lie above the page, or the page would take its presses.
    m_edge->raise();
    m_offset = navigator->width();
    m_slide.setDuration(kTransitionMs);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_offset = v.toInt();
        relayout();
    });
    // Queued, so that the caller can insert the route before the slide starts.
    QMetaObject::invokeMethod(
        this, [this] { slideTo(0, false); }, Qt::QueuedConnection);
}

void MobilePageRoute::relayout() {
    if (!parentWidget())
        return;
    const QRect area = parentWidget()->rect();
    setGeometry(area.translated(m_offset, 0));
    if (m_page)
        m_page->setGeometry(0, 0, area.width(), area.height());
    m_edge->setGeometry(0, 0, kEdgeWidth, area.height());
}

void MobilePageRoute::slideTo(int x, bool closeWhenDone) {
    m_slide.stop();
    // Drops the handlers of the previous slide; a leftover finished handler would close the route
    // even after a slide back to 0.
    m_slide.disconnect(this, nullptr);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_offset = v.toInt();
        relayout();
    });
    if (closeWhenDone)
        connect(&m_slide, &QVariantAnimation::finished, this, [this] { close({}); });
    m_slide.setStartValue(m_offset);
    m_slide.setEndValue(x);
    m_slide.start();
}

bool MobilePageRoute::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_edge)
        return AppRouteEntry::eventFilter(watched, event);
    // Read as a mouse event only in the mouse cases below.
    const auto mouse = [event] { return static_cast<QMouseEvent *>(event); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_slide.stop();
        m_dragging = true;
        // Subtracting the offset keeps the page under the pointer: a press at 10 with offset 0,
        // then a move to 150, gives offset 140.
        m_dragStart = qRound(mouse()->globalPosition().x()) - m_offset;
        return true;
    case QEvent::MouseMove:
        if (m_dragging) {
            m_offset = qMax(0, qRound(mouse()->globalPosition().x()) - m_dragStart);
            relayout();
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            const int width = parentWidget() ? parentWidget()->width() : this->width();
            // For a width of 390 the limit is 130: offset 131 closes, 130 slides back.
            if (m_offset > width / 3)
                slideTo(width, true);
            else
                slideTo(0, false);
        }
        return true;
    default:
        return AppRouteEntry::eventFilter(watched, event);
    }
}

QCoro::Task<QVariant> pushMobilePageRouteValue(QWidget *page, const QWidget *context) {
    AppNavigator *navigator = navigatorOf(context);
    if (!navigator) {
        // No route takes the page over here, so it is deleted.
        delete page;
        co_return QVariant();
    }
    auto *route = new MobilePageRoute(navigator, page);
    navigator->insertEntry(route);
    co_return co_await awaitRouteCompletion(route->completion());
}
