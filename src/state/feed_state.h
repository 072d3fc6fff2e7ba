#pragma once

#include "models/feed_item.h"
#include "models/subscription_record.h"
#include "network/ostrel_api_client.h"
#include "state/state_area.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class SessionState;

// Ids in the order they were first added.
class OrderedIdSet {
public:
    void insert(qint64 id) {
        if (!m_ids.contains(id))
            m_ids.append(id);
    }
    void remove(qint64 id) { m_ids.removeAll(id); }
    bool contains(qint64 id) const { return m_ids.contains(id); }
    void clear() { m_ids.clear(); }
    int size() const { return int(m_ids.size()); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    const QList<qint64> &values() const { return m_ids; }

private:
    QList<qint64> m_ids;
};

// What the last change of the feed's items did, so that a view showing the
// items as they were before it can add rows instead of comparing lists.
struct FeedItemsChange {
    enum class Kind { replaced, appended, prepended };
    Kind kind = Kind::replaced;
    qsizetype count = 0;  // the items appended at the end or put first
    quint64 revision = 0; // counts every change of the items
};

// The feed: its items and paging, the search and the subscription filter,
// the loading flags, and the items the realtime socket announced.
class FeedState : public StateArea {
    Q_OBJECT
public:
    FeedState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session);

    const QList<FeedItem> &feedItems() const { return m_feedItems; }
    const FeedItemsChange &lastItemsChange() const { return m_lastItemsChange; }
    bool contains(qint64 itemId) const { return m_itemIds.contains(itemId); }
    bool loadingFeed() const { return m_loadingFeed; }
    bool loadingMore() const { return m_loadingMore; }
    const QString &searchKeyword() const { return m_searchKeyword; }
    const QString &keywordMode() const { return m_keywordMode; }
    const std::optional<qint64> &selectedSubscriptionId() const { return m_selectedSubscriptionId; }
    qint64 feedPage() const { return m_feedPage; }
    qint64 feedTotal() const { return m_feedTotal; }
    bool canLoadMore() const;
    int unseenRealtimeMessageCount() const { return m_unseenRealtimeItemIds.size(); }
    bool hasUnseenRealtimeMessages() const { return !m_unseenRealtimeItemIds.isEmpty(); }

    QCoro::Task<> loadFeed(bool firstPage, bool notifyBefore = true);
    QCoro::Task<> selectSubscription(std::optional<qint64> subscriptionId);
    QCoro::Task<> applySearch(QString text);
    QCoro::Task<> showUnseenRealtimeMessages();
    QCoro::Task<FeedItem> fetchFeedItem(qint64 itemId);
    QCoro::Task<QByteArray> fetchFeedMedia(QString mediaUrl);
    QCoro::Task<> deleteFeedItems(QList<qint64> itemIds);
    QCoro::Task<> clearFeed();

    // For the session, the subscriptions and the realtime socket.
    void reset(bool clearing);
    // Drops the filter when its subscription is gone or disabled.
    void _clearInvalidSubscriptionSelection(const QList<SubscriptionRecord> &subscriptions);
    // Drops the filter when it is this subscription.
    void forgetSubscription(qint64 subscriptionId);
    // Reloads the first page soon; announced items missing from it are
    // fetched and put first, or counted as unseen under a filter.
    void requestRealtimeRefresh(std::optional<qint64> itemId = std::nullopt);

private:
    friend class OstrelControllerTestAccess;

    QCoro::Task<> _drainRealtimeFeedReloads();
    QCoro::Task<> _applyRealtimeReload(QList<qint64> taken, TaskContext session);
    QCoro::Task<> _prependRealtimeItem(qint64 itemId);
    void replaceItems(QList<FeedItem> items);
    void changedItems(FeedItemsChange::Kind kind, qsizetype count);

    OstrelApiClient &m_api;
    SessionState &m_session;

    QList<FeedItem> m_feedItems;
    QSet<qint64> m_itemIds; // of m_feedItems
    FeedItemsChange m_lastItemsChange;
    bool m_loadingFeed = false;
    bool m_loadingMore = false;
    QString m_searchKeyword;
    QString m_keywordMode = QStringLiteral("any");
    std::optional<qint64> m_selectedSubscriptionId;
    qint64 m_feedPage = 1;
    qint64 m_feedTotal = 0;

    bool m_feedReloadRunning = false;
    bool m_feedReloadPending = false;
    OrderedIdSet m_pendingRealtimeItemIds;
    OrderedIdSet m_unseenRealtimeItemIds;

    // Feed loads are numbered; a stale answer is dropped.
    quint64 m_feedLoadSerial = 0;
    quint64 m_latestFirstPageLoad = 0;
    quint64 m_latestNextPageLoad = 0;
    int m_firstPageLoadsInFlight = 0;
};
