/*
 * Keeps the list of keyword subscriptions and carries out its changes on the server. Creating,
 * updating and deleting share one path: the request runs inside a wrapper that handles
 * unauthorized answers, then the list and the feed are loaded again, so the local list is not
 * edited by hand. Toggling is an update with the record's own values. A separate query collects
 * the chats that a subscription can use as its source.
 */
#include "state/subscriptions_state.h"

#include "base/utils/keyword_validation.h"
#include "state/feed_state.h"
#include "state/notifications_state.h"
#include "state/session_state.h"
#include "state/telegram_state.h"

#include <QJsonArray>

#include <algorithm>

SubscriptionsState::SubscriptionsState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session,
                                       FeedState &feed, TelegramState &telegram,
                                       NotificationsState &notifications)
    : StateArea(notifier), m_api(api), m_session(session), m_feed(feed), m_telegram(telegram),
      m_notifications(notifications) {}

bool SubscriptionsState::hasSubscriptions() const {
    return std::any_of(m_subscriptions.begin(), m_subscriptions.end(),
                       [](const SubscriptionRecord &s) { return s.isEnabled(); });
}

// Only marks the area: changed() waits for the next notification, which has to come from
// elsewhere.
void SubscriptionsState::setSubscriptions(const QList<SubscriptionRecord> &subscriptions) {
    m_subscriptions = subscriptions;
    markChanged();
}

void SubscriptionsState::reset() {
    m_subscriptions.clear();
    markChanged();
}

// The body's coroutine lives in this frame, so it may capture by reference.
template <typename F> QCoro::Task<> SubscriptionsState::_runClearingUnauthorized(F body) {
    // Taken before body() is called, because a QCoro task starts running at the call and the
    // context must stand for the session the request began in.
    const TaskContext session = m_session.context(this);
    QCoro::Task<> call = body();
    co_await m_session.clearingUnauthorized(std::move(call), session);
}

QCoro::Task<> SubscriptionsState::createSubscription(SubscriptionInput input) {
    const QString token = m_session.requireToken();
    // The lambda may refer to token and input, as both live in this coroutine's frame, which stays
    // suspended until the wrapped task ends.
    co_await _runClearingUnauthorized([&]() -> QCoro::Task<> {
        co_await guard(m_api.createSubscription(token, input.enabled, normalizeKeywords(input.keywordsText),
                                                input.sourceChatId.trimmed(), input.sourceChatTitle.trimmed(),
                                                input.sourceCode.trimmed()));
        // Reached only when the request succeeded; a failure leaves through guard() and the list
        // stays as it was.
        co_await _reloadSubscriptionsAndFeed();
    });
}

QCoro::Task<> SubscriptionsState::updateSubscription(SubscriptionRecord record, SubscriptionInput input) {
    const QString token = m_session.requireToken();
    co_await _runClearingUnauthorized([&]() -> QCoro::Task<> {
        co_await guard(m_api.updateSubscription(
            token, record.id(), input.enabled, normalizeKeywords(input.keywordsText),
            input.sourceChatId.trimmed(), input.sourceChatTitle.trimmed(), input.sourceCode.trimmed()));
        co_await _reloadSubscriptionsAndFeed();
    });
}

// An update sends every field, so the record's other values are copied into the input; a field
// left out would go to the server empty. Keywords "a" and "b" become the text "a, b", which
// updateSubscription() normalizes like typed text.
QCoro::Task<> SubscriptionsState::toggleSubscription(SubscriptionRecord record, bool enabled) {
    SubscriptionInput input;
    input.enabled = enabled;
    // Older records carry one keyword and an empty list.
    input.keywordsText =
        record.keywords().isEmpty() ? record.keyword() : record.keywords().join(QStringLiteral(", "));
    input.sourceChatId = record.sourceChatId();
    input.sourceChatTitle = record.sourceChatTitle();
    input.sourceCode = record.sourceCode();
    co_await updateSubscription(record, input);
}

QCoro::Task<> SubscriptionsState::deleteSubscription(qint64 subscriptionId) {
    const QString token = m_session.requireToken();
    co_await _runClearingUnauthorized([&]() -> QCoro::Task<> {
        co_await guard(m_api.deleteSubscription(token, subscriptionId));
        // The feed is told before the reload, because the reload goes on to load that feed.
        m_feed.forgetSubscription(subscriptionId);
        co_await _reloadSubscriptionsAndFeed();
    });
}

QCoro::Task<> SubscriptionsState::_reloadSubscriptionsAndFeed() {
    const QString token = m_session.requireToken();
    const TaskContext session = m_session.context(this);
    auto subscriptions = co_await guard(m_api.getSubscriptions(token));
    // The session may have changed during the await; an answer for the earlier one must not
    // replace the present list.
    if (!session.current())
        co_return;
    m_subscriptions = subscriptions;
    // Marked and not yet sent: if loadFeed() notifies on its way, the new list goes out with it,
    // otherwise notifyChanged() below sends it.
    markChanged();
    // Has to come before loadFeed(), or the page could be requested for a subscription that is no
    // longer in the list.
    m_feed._clearInvalidSubscriptionSelection(m_subscriptions);
    co_await m_feed.loadFeed(true, false);
    notifyChanged();
    m_notifications._refreshSystemNotificationsQuietly();
}

// Asks the accounts one after another and merges their chats. An unauthorized answer ends the
// whole query, while another API error only skips its account.
QCoro::Task<QList<TelegramDialogItem>> SubscriptionsState::loadSubscriptionSources() {
    // The account list is read from the Telegram state below, so it is refreshed first.
    co_await guard(m_telegram.refreshTelegramToolkit(false, false));
    const QString token = m_session.requireToken();
    const TaskContext session = m_session.context(this);
    QList<TelegramAccountRecord> accounts;
    for (const auto &account : m_telegram.telegramAccounts())
        if (account.isAuthorized())
            accounts.append(account);
    if (accounts.isEmpty())
        throw OstrelApiException(QStringLiteral("请先在 Telegram API 详情中完成账号登录。"));

    QList<TelegramDialogItem> kept;
    // Thrown only if no chat was kept at all: with one failing account and one that answers with
    // chats, the caller gets those chats and no error.
    std::optional<OstrelApiException> firstError;
    for (const auto &account : accounts) {
        QJsonObject answer;
        // C++ does not allow co_await inside a catch handler, so the exception is carried out of
        // it and handled below.
        std::exception_ptr unauthorized;
        try {
            answer = co_await guard(m_api.telegramAccountDialogs(token, account.id()));
        } catch (const OstrelApiException &e) {
            if (e.isUnauthorized()) {
                unauthorized = std::current_exception();
            } else {
                if (!firstError)
                    firstError = e;
                continue;
            }
        }
        if (unauthorized) {
            co_await m_session.clearIfUnauthorized(unauthorized, session);
            std::rethrow_exception(unauthorized);
        }
        // The list is looked up under three keys in turn. A missing or null value moves on to the
        // next key, but an empty array under "items" ends the search.
        QJsonValue list = answer.value(QLatin1String("items"));
        if (list.isUndefined() || list.isNull())
            list = answer.value(QLatin1String("dialogs"));
        if (list.isUndefined() || list.isNull())
            list = answer.value(QLatin1String("data"));
        if (list.isUndefined() || list.isNull())
            list = QJsonArray();
        if (!list.isArray())
            continue;
        for (const QJsonValue &value : list.toArray()) {
            if (!value.isObject())
                continue;
            const TelegramDialogItem dialog = TelegramDialogItem::fromJson(value.toObject());
            // Private chats and entries without a chat id cannot serve as a source.
            if (!(dialog.isChannel() || dialog.isGroup()) || dialog.chatId() == 0)
                continue;
            // Two accounts can be in the same chat; the entry of the account asked first is kept.
            const bool seen = std::any_of(kept.begin(), kept.end(), [&](const TelegramDialogItem &d) {
                return d.chatId() == dialog.chatId();
            });
            if (!seen)
                kept.append(dialog);
        }
    }
    if (kept.isEmpty()) {
        if (firstError)
            throw *firstError;
        throw OstrelApiException(
            QStringLiteral("当前 Telegram 账号没有可用的群组或频道，请先在 API 详情中刷新会话。"));
    }
    // Groups "beta" and "Alpha" with a channel "Aa" come out as Alpha, beta, Aa. The sort is
    // stable, so equal titles keep the order of the accounts.
    std::stable_sort(kept.begin(), kept.end(), [](const TelegramDialogItem &a, const TelegramDialogItem &b) {
        if (a.isGroup() != b.isGroup())
            return a.isGroup();
        return a.title().toLower() < b.title().toLower();
    });
    co_return kept;
}
