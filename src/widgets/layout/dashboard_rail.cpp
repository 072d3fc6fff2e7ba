/*
 * Places the two parts of the column by hand, without a Qt layout. Both setters, each resize and
 * the card's own layout requests end in relayout(), which computes the geometry afresh from the
 * current size. The scroll area is made with the first card, and until then the panel has the full
 * height.
 */
#include "widgets/layout/dashboard_rail.h"

#include "widgets/subscriptions/subscriptions_panel.h"

#include <QEvent>
#include <QScrollArea>

DashboardRail::DashboardRail(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dashboardRail"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void DashboardRail::setSubscriptionsPanel(SubscriptionsPanel *panel) {
    // Passing the current panel again keeps it. A replaced one goes through deleteLater(), so it
    // is not destroyed inside a handler of its own.
    if (m_subscriptions && m_subscriptions != panel)
        m_subscriptions->deleteLater();
    m_subscriptions = panel;
    if (panel) {
        // Changing the parent hides a widget, hence the show().
        panel->setParent(this);
        panel->show();
    }
    relayout();
}

void DashboardRail::setAccountCard(QWidget *card) {
    if (!m_cardScroll) {
        m_cardScroll = new QScrollArea(this);
        m_cardScroll->setObjectName(QStringLiteral("accountCardScroll"));
        m_cardScroll->setFrameShape(QFrame::NoFrame);
        m_cardScroll->setWidgetResizable(true);
        m_cardScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_cardScroll->setAttribute(Qt::WA_TranslucentBackground);
        m_cardScroll->viewport()->setAutoFillBackground(false);
        m_cardScroll->show();
    }
    m_card = card;
    m_cardScroll->setWidget(card); // takes ownership
    card->installEventFilter(this);
    relayout();
}

void DashboardRail::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Queued, so that the card is measured after it has dealt with the request itself.
bool DashboardRail::eventFilter(QObject *watched, QEvent *event) {
    // The card's content changed its height (a translation, a longer name).
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &DashboardRail::relayout, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void DashboardRail::relayout() {
    const int w = width();
    const int h = height();
    if (!m_cardScroll) {
        if (m_subscriptions)
            m_subscriptions->setGeometry(0, 0, w, h);
        return;
    }
    // At height 614 this leaves 600: 400 for the panel, up to 200 for the card. Below the gap's
    // height it is 0, not negative.
    const int shared = std::max(0, h - kGap);
    const int panelHeight = shared * 2 / 3;
    const int cardShare = shared - panelHeight;
    // heightForWidth() is -1 when height does not depend on width; sizeHint() then decides.
    const int needed = m_card ? m_card->heightForWidth(w) : 0;
    const int cardHeight =
        std::min(cardShare, needed > 0 ? needed : (m_card ? m_card->sizeHint().height() : 0));
    if (m_subscriptions)
        m_subscriptions->setGeometry(0, 0, w, panelHeight);
    m_cardScroll->setGeometry(0, panelHeight + kGap, w, cardHeight);
}
