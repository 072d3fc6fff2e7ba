#include "widgets/subscriptions/subscriptions_panel.h"

#include "state/ostrel_controller.h"

#include <QPushButton>
#include <QVBoxLayout>

// Interim panel: only the add button's place.
SubscriptionsPanel::SubscriptionsPanel(OstrelController &controller, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("subscriptionsPanel"));
    auto *column = new QVBoxLayout(this);
    auto *add = new QPushButton(this);
    add->setObjectName(QStringLiteral("subscriptionAddButton"));
    column->addWidget(add, 0, Qt::AlignRight);
    column->addStretch(1);
    m_addButton = add;
}
