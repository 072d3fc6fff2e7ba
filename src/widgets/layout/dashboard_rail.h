#pragma once

#include <QWidget>

class QVBoxLayout;
class SubscriptionsPanel;

// The main screen's left column. Today it holds the subscriptions panel,
// which fills it; the parts below the panel stack under it.
class DashboardRail : public QWidget {
    Q_OBJECT
public:
    explicit DashboardRail(QWidget *parent = nullptr);

    // Takes `panel` (made under this rail) as the column's top part.
    void setSubscriptionsPanel(SubscriptionsPanel *panel);
    SubscriptionsPanel *subscriptionsPanel() const { return m_subscriptions; }

private:
    QVBoxLayout *m_column = nullptr;
    SubscriptionsPanel *m_subscriptions = nullptr;
};
