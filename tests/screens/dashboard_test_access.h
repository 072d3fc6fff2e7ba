#pragma once
// The main screen's private actions, for tests: they are what a click or a
// step of the guide runs, called directly.
#include "screens/ostrel_dashboard.h"
#include "widgets/feed/feed_detail_pane.h"
#include "widgets/feed/feed_pane.h"

class DashboardTestAccess {
public:
    explicit DashboardTestAccess(OstrelDashboard *dashboard) : m_dashboard(dashboard) {}

    // The row and the guide.
    void dragFeedPane(double dx) const { m_dashboard->_dragFeedPane(dx); }
    void setFeatureGuideStep(int index) const { m_dashboard->_setFeatureGuideStep(index); }
    void finishFeatureGuide() const { m_dashboard->_finishFeatureGuide(); }
    QList<AppFeatureGuideStep> featureGuideSteps() const { return m_dashboard->_featureGuideSteps(); }

    // The account card and the system messages.
    DashboardAccountCard &accountCard() const { return *m_dashboard->m_accountCard; }
    QCoro::Task<> handleSystemNotificationAction(SystemNotificationAction action) const {
        return m_dashboard->_handleSystemNotificationAction(action);
    }

    // The feed pane.
    FeedPane &feed() const { return *m_dashboard->m_feedPane; }
    void setFeedGroupingMode(FeedGroupingMode mode) const { feed()._setFeedGroupingMode(mode); }
    void toggleFeedGroup(const QString &key) const { feed()._toggleFeedGroup(key); }
    void enterFeedSelectionMode(qint64 itemId) const { feed()._enterFeedSelectionMode(itemId); }
    void toggleFeedItemSelection(qint64 itemId) const { feed()._toggleFeedItemSelection(itemId); }
    QCoro::Task<> confirmDeleteFeedItems(QList<qint64> itemIds) const {
        return feed()._confirmDeleteFeedItems(std::move(itemIds));
    }
    QCoro::Task<> confirmClearFeed() const { return feed()._confirmClearFeed(); }

    // The detail pane.
    FeedDetailPane &detail() const { return *m_dashboard->m_detailPane; }
    QCoro::Task<> loadDesktopDetail(qint64 itemId, std::optional<FeedItem> preview = std::nullopt) const {
        return detail()._loadDesktopDetail(itemId, std::move(preview));
    }

private:
    OstrelDashboard *m_dashboard;
};
