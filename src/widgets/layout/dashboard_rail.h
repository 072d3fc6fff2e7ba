#pragma once

#include <QWidget>

class QScrollArea;
class SubscriptionsPanel;

// The main screen's left column: the subscriptions panel over the account
// card. The panel takes two thirds of the height left after the gap; the
// card takes at most the last third, only as much as it needs, and scrolls
// when it needs more.
class DashboardRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 14;

    explicit DashboardRail(QWidget *parent = nullptr);

    // Takes `panel` (made under this rail) as the column's top part.
    void setSubscriptionsPanel(SubscriptionsPanel *panel);
    SubscriptionsPanel *subscriptionsPanel() const { return m_subscriptions; }
    // Takes `card` as the column's bottom part.
    void setAccountCard(QWidget *card);
    QWidget *accountCard() const { return m_card; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();

    SubscriptionsPanel *m_subscriptions = nullptr;
    QWidget *m_card = nullptr;
    QScrollArea *m_cardScroll = nullptr;
};
