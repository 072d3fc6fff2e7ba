#include "widgets/layout/dashboard_rail.h"

#include "widgets/subscriptions/subscriptions_panel.h"

#include <QVBoxLayout>

DashboardRail::DashboardRail(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("dashboardRail"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void DashboardRail::setSubscriptionsPanel(SubscriptionsPanel *panel) {
    if (m_subscriptions)
        m_column->removeWidget(m_subscriptions);
    m_subscriptions = panel;
    m_column->insertWidget(0, panel, 1);
}
