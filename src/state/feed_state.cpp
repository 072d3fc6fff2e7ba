/*
 * Holds the feed items on show together with their search and subscription filter, and keeps them
 * in step with the service. Page loads, realtime refreshes and deletions change the list and the
 * set of its ids together and record what kind of change it was. Loads may overlap, so each draws
 * a serial number and its answer is dropped when a newer load has overtaken it. Ids reported in
 * real time wait in a pending set until a refresh takes them; those that the filter may be hiding
 * then move to the unseen set.
 */
#include "state/feed_state.h"

#include "state/session_state.h"
#include "state/state_logging.h"

#include <QStringList>

#include <algorithm>

FeedState::FeedState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session)
    : StateArea(notifier), m_api(api), m_session(session) {}

bool FeedState::canLoadMore() const {
    // With 50 items of 120 there is more to load, with 120 of 120 there is not. A load that shows
    // as busy also blocks the next one.
    return m_feedItems.size() < m_feedTotal && !m_loadingFeed && !m_loadingMore;
}

void FeedState::replaceItems(QList<FeedItem> items) {
    m_feedItems = std::move(items);
    m_itemIds.clear();
    for (const FeedItem &item : std::as_const(m_feedItems))
        m_itemIds.insert(item.id());
    changedItems(FeedItemsChange::Kind::replaced, 0);
}

void FeedState::changedItems(FeedItemsChange::Kind kind, qsizetype count) {
    // The revision rises with every change, so two alike in a row, such as two appends of 20
    // items, can still be told apart.
    m_lastItemsChange = {kind, count, m_lastItemsChange.revision + 1};
}

// Without clearing, the search, the busy flags and a requested refresh survive. The load serial
// and the count of first pages in flight are left alone in both cases, because loads still running
// lower that count themselves.
void FeedState::reset(bool clearing) {
    replaceItems({});
    m_selectedSubscriptionId.reset();
    m_feedPage = 1;
    m_feedTotal = 0;
    m_pendingRealtimeItemIds.clear();
    m_unseenRealtimeItemIds.clear();
    // A realtime refresh still running belongs to the old session and ends
    // without touching this flag; the new session's refreshes must not wait on it.
    m_feedReloadRunning = false;
    if (clearing) {
        m_searchKeyword.clear();
        m_keywordMode = QStringLiteral("any");
        m_loadingFeed = false;
        m_loadingMore = false;
        m_feedReloadPending = false;
    }
    markChanged();
}

void FeedState::_clearInvalidSubscriptionSelection(const QList<SubscriptionRecord> &subscriptions) {
    if (!m_selectedSubscriptionId)
        return;
    const qint64 id = *m_selectedSubscriptionId;
    // A disabled subscription counts as missing. Only the selection is dropped; no reload starts
    // here.
    const bool valid =
        std::any_of(subscriptions.begin(), subscriptions.end(),
                    [&](const SubscriptionRecord &s) { return s.id() == id && s.isEnabled(); });
    if (!valid) {
        m_selectedSubscriptionId.reset();
        markChanged();
    }
}

void FeedState::forgetSubscription(qint64 subscriptionId) {
    // An empty selection compares unequal to any id, so it needs no check of its own.
    if (m_selectedSubscriptionId == subscriptionId) {
        m_selectedSubscriptionId.reset();
        markChanged();
    }
}

QCoro::Task<> FeedState::loadFeed(bool firstPage, bool notifyBefore) {
    if (!m_session.hasToken())
        co_return;
    // A next page on top of a first page still loading would be appended to
    // the wrong list.
    if (!firstPage && m_firstPageLoadsInFlight > 0)
        co_return;
    const QString token = *m_session.token();
    const TaskContext session = m_session.context(this);
    // First and next pages draw from one counter, so that it can be told which of the two started
    // later.
    const quint64 serial = ++m_feedLoadSerial;
    if (firstPage) {
        m_latestFirstPageLoad = serial;
        ++m_firstPageLoadsInFlight;
    } else {
        m_latestNextPageLoad = serial;
    }
    if (notifyBefore) {
        (firstPage ? m_loadingFeed : m_loadingMore) = true;
        notifyChanged();
    }
    // A first page is overtaken by a newer first page, a next page by a newer load of either kind.
    // If next page 5 is running when first page 6 starts, answer 5 is dropped, as it continues a
    // list about to be replaced.
    const auto stale = [&] {
        if (!session.current())
            return true;
        return firstPage ? serial != m_latestFirstPageLoad
                         : (serial != m_latestNextPageLoad || m_latestFirstPageLoad > serial);
    };

    // m_feedPage moves on only when an answer is accepted, so after a failed load of page 4 the
    // next try asks for page 4 again.
    const qint64 page = firstPage ? 1 : m_feedPage + 1;
    Outcome<FeedPage> outcome = co_await guardOutcome(
        m_api.getFeed(token, int(page), m_searchKeyword, m_keywordMode, m_selectedSubscriptionId));
    // Must come before all the returns below: a count left above zero would refuse every later
    // next page.
    if (firstPage)
        --m_firstPageLoadsInFlight;
    // Every load clears both busy flags at its end, also one that set neither.
    m_loadingFeed = false;
    m_loadingMore = false;
    if (outcome.failed()) {
        // Handled ahead of the stale check and not rethrown, so callers see a normal end and must
        // check the session themselves.
        if (isUnauthorizedFailure(outcome.error())) {
            co_await m_session.clearIfUnauthorized(outcome.error(), session);
            notifyChanged();
            co_return;
        }
        notifyChanged();
        // The failure of an overtaken load is of no interest any more; that of the latest one goes
        // to the caller.
        if (stale())
            co_return;
        outcome.rethrow();
    }
    if (stale()) {
        // The answer is dropped, but the busy flags have changed and listeners must hear of it.
        notifyChanged();
        co_return;
    }
    const FeedPage result = outcome.take();
    // Only the items this answer added can be among the unseen ones: those
    // are counted only while missing from the list.
    qsizetype added = 0;
    if (firstPage) {
        replaceItems(result.items());
        added = m_feedItems.size();
    } else {
        for (const FeedItem &item : result.items()) {
            // New items push older ones down between two requests, so a next page can repeat some
            // that are already here.
            if (contains(item.id()))
                continue;
            m_feedItems.append(item);
            m_itemIds.insert(item.id());
            ++added;
        }
        if (added > 0)
            changedItems(FeedItemsChange::Kind::appended, added);
    }
    m_feedPage = result.page();
    m_feedTotal = result.total();
    // The added items sit at the end: with 3 added and 40 in the list, indexes 37 to 39 are
    // visited. After a first page it is the whole list.
    for (qsizetype i = m_feedItems.size() - added; i < m_feedItems.size(); ++i)
        m_unseenRealtimeItemIds.remove(m_feedItems[i].id());
    notifyChanged();
}

QCoro::Task<> FeedState::selectSubscription(std::optional<qint64> subscriptionId) {
    // Set before the load, which reads the filter when it builds its request.
    m_selectedSubscriptionId = subscriptionId;
    co_await loadFeed(true);
}

QCoro::Task<> FeedState::applySearch(QString text) {
    m_searchKeyword = text.trimmed();
    m_keywordMode = QStringLiteral("any");
    co_await loadFeed(true);
}

void FeedState::requestRealtimeRefresh(std::optional<qint64> itemId) {
    if (itemId)
        m_pendingRealtimeItemIds.insert(*itemId);
    // Raised even without an id. Requests that come while a refresh is running share one further
    // round instead of starting one each.
    m_feedReloadPending = true;
    runTask(this, _drainRealtimeFeedReloads(), "realtime feed refresh");
}

QCoro::Task<> FeedState::_drainRealtimeFeedReloads() {
    // Nothing waits between this test and the raising of the flag, so two loops cannot both get
    // past it.
    if (m_feedReloadRunning || !m_session.isAuthenticated())
        co_return;
    const TaskContext session = m_session.context(this);
    m_feedReloadRunning = true;
    while (session.current() && m_feedReloadPending && m_session.isAuthenticated()) {
        // Lowered before the load, so that a request arriving during it raises the flag again and
        // earns another round.
        m_feedReloadPending = false;
        const QList<qint64> taken = m_pendingRealtimeItemIds.values();
        m_pendingRealtimeItemIds.clear();
        QStringList idTexts;
        for (qint64 id : taken)
            idTexts << QString::number(id);
        qCDebug(lcControllerRealtime).noquote()
            << "[ostrel-realtime] feed refresh start item_ids=" + idTexts.join(QLatin1Char(','));
        // Captured rather than thrown, so that a failure cannot leave the loop with the running
        // flag still set.
        const Outcome<void> outcome = co_await captureFailure(_applyRealtimeReload(taken, session));
        if (outcome.failed()) {
            // The ids go back for the next refresh, but the flag is not raised, so a failing
            // service is not asked again in a tight loop.
            if (session.current())
                for (qint64 id : taken)
                    m_pendingRealtimeItemIds.insert(id);
        }
    }
    if (session.current())
        m_feedReloadRunning = false;
    // Covers a loop that ended with its session while a request was pending and no other loop is
    // running.
    if (m_feedReloadPending && m_session.isAuthenticated() && !m_feedReloadRunning)
        runTask(this, _drainRealtimeFeedReloads(), "realtime feed refresh");
}

QCoro::Task<> FeedState::_applyRealtimeReload(QList<qint64> taken, TaskContext session) {
    // Loads without raising the busy flags first, so a refresh in the background does not show as
    // loading.
    co_await loadFeed(true, false);
    for (qint64 id : taken) {
        if (!session.current())
            break;
        // An id missing under a filter may just not match it, so it is counted as unseen. Without
        // a filter the item is fetched by itself and put in front.
        if (contains(id))
            m_unseenRealtimeItemIds.remove(id);
        else if (!m_searchKeyword.isEmpty() || m_selectedSubscriptionId)
            m_unseenRealtimeItemIds.insert(id);
        else
            co_await _prependRealtimeItem(id);
    }
    qCDebug(lcControllerRealtime).noquote()
        << QStringLiteral("[ostrel-realtime] feed refresh done items=%1 total=%2 unseen=%3")
               .arg(m_feedItems.size())
               .arg(m_feedTotal)
               .arg(m_unseenRealtimeItemIds.size());
    notifyChanged();
}

QCoro::Task<> FeedState::_prependRealtimeItem(qint64 itemId) {
    if (contains(itemId))
        co_return;
    const TaskContext session = m_session.context(this);
    // An item that cannot be fetched is left out quietly, so that the remaining ids still get
    // their turn.
    try {
        const FeedItem item = co_await session.guard(fetchFeedItem(itemId));
        // Another answer may have brought it meanwhile.
        if (contains(itemId)) {
            // The fresh copy replaces the old one and moves to the front: 5, 9, 7 with a new 9
            // becomes 9, 5, 7.
            QList<FeedItem> items{item};
            for (const FeedItem &f : std::as_const(m_feedItems))
                if (f.id() != itemId)
                    items.append(f);
            replaceItems(std::move(items));
        } else {
            m_feedItems.prepend(item);
            m_itemIds.insert(itemId);
            changedItems(FeedItemsChange::Kind::prepended, 1);
        }
        notifyChanged();
    } catch (const OstrelApiException &) {
    } catch (const StaleAnswer &) {
        // The item belongs to a session that has ended.
    }
}

QCoro::Task<> FeedState::showUnseenRealtimeMessages() {
    // Copied before the load, which takes the ids it finds out of the set. The filter is cleared
    // first so that it cannot hide these items again.
    const QList<qint64> taken = m_unseenRealtimeItemIds.values();
    m_searchKeyword.clear();
    m_keywordMode = QStringLiteral("any");
    m_selectedSubscriptionId.reset();
    co_await loadFeed(true);
    for (qint64 id : taken)
        if (!contains(id))
            co_await _prependRealtimeItem(id);
    m_unseenRealtimeItemIds.clear();
    notifyChanged();
}

QCoro::Task<FeedItem> FeedState::fetchFeedItem(qint64 itemId) {
    const QString token = m_session.requireToken();
    QCoro::Task<FeedItem> call = m_api.getFeedItem(token, itemId);
    co_return co_await m_session.clearingUnauthorized(std::move(call), m_session.context(this));
}

QCoro::Task<QByteArray> FeedState::fetchFeedMedia(QString mediaUrl) {
    const QString token = m_session.requireToken();
    co_return co_await m_api.getFeedMedia(token, mediaUrl);
}

QCoro::Task<> FeedState::deleteFeedItems(QList<qint64> itemIds) {
    QList<qint64> ids;
    // Drops invalid ids and repeats, so 5, 5, 0, 8 becomes 5, 8. The total is lowered by the size
    // of this list, and a repeat would count twice.
    for (qint64 id : itemIds)
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    if (ids.isEmpty())
        co_return;
    const QString token = m_session.requireToken();
    const TaskContext session = m_session.context(this);
    QCoro::Task<> call =
        ids.size() == 1 ? m_api.deleteFeedItem(token, ids.first()) : m_api.deleteFeedItems(token, ids);
    co_await m_session.clearingUnauthorized(std::move(call), session);
    if (!session.current())
        co_return;
    QList<FeedItem> kept = m_feedItems;
    kept.erase(
        std::remove_if(kept.begin(), kept.end(), [&](const FeedItem &f) { return ids.contains(f.id()); }),
        kept.end());
    replaceItems(std::move(kept));
    // Also forgotten here, so that a later realtime refresh does not try to fetch a deleted item.
    for (qint64 id : ids) {
        m_pendingRealtimeItemIds.remove(id);
        m_unseenRealtimeItemIds.remove(id);
    }
    // Ids count even when their items were not loaded: 120 less 2 gives 118. The floor keeps an
    // outdated total from going negative.
    m_feedTotal = std::max<qint64>(0, m_feedTotal - ids.size());
    notifyChanged();
}

QCoro::Task<> FeedState::clearFeed() {
    const QString token = m_session.requireToken();
    const TaskContext session = m_session.context(this);
    QCoro::Task<> call = m_api.clearFeed(token);
    // A failure throws here and leaves the list as it was. After success the items and realtime
    // ids go, but unlike in reset the search and the selection stay.
    co_await m_session.clearingUnauthorized(std::move(call), session);
    if (!session.current())
        co_return;
    replaceItems({});
    m_feedPage = 1;
    m_feedTotal = 0;
    m_pendingRealtimeItemIds.clear();
    m_unseenRealtimeItemIds.clear();
    notifyChanged();
}
