/*
 * Loads the API credentials and the accounts as a pair, keeps them for the session and changes
 * them through the service. refreshTelegramToolkit returns early when the lists are there, joins a
 * running load, or starts runToolkitLoad, which stores both lists together. Credential changes and
 * a new account are followed by a forced refresh, while updating or reloading one account replaces
 * just its record. A TaskContext taken before an await decides afterwards whether the answer may
 * still be stored.
 */
#include "state/telegram_state.h"

#include "state/session_state.h"

#include <algorithm>

TelegramState::TelegramState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session)
    : StateArea(notifier), m_api(api), m_session(session) {}

void TelegramState::reset() {
    m_telegramApis.clear();
    m_telegramAccounts.clear();
    m_toolkitLoaded = false;
    // Forgetting the handle makes the next refresh start a load of its own instead of joining one
    // begun before the reset. The old load isn't stopped here; its check of session.current()
    // decides whether its lists are stored.
    m_toolkitLoad = {};
    markChanged();
}

// The shared load and its joiners are not guarded like the other work: a
// caller that outlives this area (a view's refresh) still gets its answer.
// Past each await they look at `session`'s owner first and touch nothing of
// a gone area.
QCoro::Task<bool> TelegramState::runToolkitLoad(QString token, TaskContext session) {
    // Both requests are made before the first await, so they can run side by side. Capturing the
    // failures lets the second be awaited even when the first has failed.
    auto apis = captureFailure(m_api.listTelegramApis(token));
    auto accounts = captureFailure(m_api.listTelegramAccounts(token));
    Outcome<QList<TelegramApiCredential>> apiList = co_await std::move(apis);
    Outcome<QList<TelegramAccountRecord>> accountList = co_await std::move(accounts);
    if (!session.ownerAlive())
        co_return false;
    // If both requests fail, only the error of the credentials list goes on. The test below relies
    // on a successful outcome giving a null error.
    const std::exception_ptr failure = apiList.failed() ? apiList.error() : accountList.error();
    if (!failure) {
        // Lists that come back for a session no longer current are dropped, yet the result is
        // still true: it says that both requests succeeded, not that anything was stored.
        if (session.current()) {
            m_telegramApis = apiList.take();
            m_telegramAccounts = accountList.take();
            m_toolkitLoaded = true;
            markChanged();
        }
        co_return true;
    }
    // An unauthorized answer is left to the session and ends the load with false, so it isn't
    // raised as a failure; anything else is thrown to those awaiting the load.
    if (!isUnauthorizedFailure(failure))
        std::rethrow_exception(failure);
    co_await m_session.clearIfUnauthorized(failure, session);
    co_return false;
}

QCoro::Task<> TelegramState::refreshTelegramToolkit(bool force, bool notify) {
    if (!m_session.hasToken())
        co_return;
    const TaskContext owner(this);
    if (!force && m_toolkitLoaded) {
        if (notify)
            notifyChanged();
        co_return;
    }
    // Single flight: every refresh, forced or not, joins a running load.
    if (m_toolkitLoad.isValid()) {
        // A local copy of the handle, because the member may be cleared or replaced, or be gone
        // with the area, during the wait.
        const SharedTask<bool> running = m_toolkitLoad;
        co_await running;
        if (!owner.ownerAlive())
            co_return;
        if (notify)
            notifyChanged();
        co_return;
    }
    // The token can be dereferenced because hasToken was checked above and nothing has been
    // awaited since.
    const SharedTask<bool> load =
        SharedTask<bool>::start(runToolkitLoad(*m_session.token(), m_session.context(this)));
    m_toolkitLoad = load;
    const Outcome<bool> outcome = co_await captureFailure(load.result());
    if (!owner.ownerAlive())
        co_return;
    // Only this call's own load is cleared. If a reset came during load A and a refresh then
    // started load B, the end of A must leave B in place, or later callers would not join it.
    if (m_toolkitLoad == load)
        m_toolkitLoad = {};
    if (notify)
        notifyChanged();
    // Raised last, once the handle is cleared and the views are told. Thrown earlier, it would
    // leave a finished load behind for later refreshes to join.
    outcome.rethrow();
}

QCoro::Task<TelegramApiCredential> TelegramState::createTelegramApi(QString name, QString username,
                                                                    qint64 apiId, QString apiHash,
                                                                    QString phone) {
    const QString token = m_session.requireToken();
    // The client takes its arguments in another order than this method, and most are QString, so a
    // mix-up would still compile.
    auto created = co_await guard(m_api.createTelegramApi(token, apiHash, apiId, name, phone, username));
    co_await refreshTelegramToolkit(true);
    co_return created;
}

QCoro::Task<TelegramApiCredential> TelegramState::updateTelegramApi(qint64 credentialId, QString name,
                                                                    QString username, qint64 apiId,
                                                                    std::optional<QString> apiHash,
                                                                    QString phone) {
    const QString token = m_session.requireToken();
    auto updated =
        co_await guard(m_api.updateTelegramApi(token, credentialId, apiHash, apiId, name, phone, username));
    co_await refreshTelegramToolkit(true);
    co_return updated;
}

QCoro::Task<> TelegramState::deleteTelegramApi(qint64 credentialId) {
    const QString token = m_session.requireToken();
    // Nothing is removed from the lists by hand; the entry goes when the refresh replaces both
    // lists with the service's answer.
    co_await guard(m_api.deleteTelegramApi(token, credentialId));
    co_await refreshTelegramToolkit(true);
}

QCoro::Task<TelegramAccountRecord> TelegramState::createTelegramAccount(qint64 apiId, QString name,
                                                                        QString phone) {
    const QString token = m_session.requireToken();
    auto created = co_await guard(m_api.createTelegramAccount(token, apiId, name, phone));
    co_await refreshTelegramToolkit(true);
    co_return created;
}

QCoro::Task<TelegramAccountRecord> TelegramState::updateTelegramAccount(qint64 accountId,
                                                                        QList<qint64> listenChatIds) {
    const QString token = m_session.requireToken();
    const TaskContext session = m_session.context(this);
    auto record = co_await guard(m_api.updateTelegramAccount(token, accountId, listenChatIds));
    if (session.current()) {
        // Replaces the record with the same id in its place. An account that isn't in the list is
        // not added here, unlike in reloadTelegramAccount.
        for (auto &account : m_telegramAccounts)
            if (account.id() == record.id())
                account = record;
        notifyChanged();
    }
    co_return record;
}

QCoro::Task<TelegramAccountRecord> TelegramState::reloadTelegramAccount(qint64 accountId) {
    const QString token = m_session.requireToken();
    const TaskContext session = m_session.context(this);
    auto record = co_await guard(m_api.getTelegramAccount(token, accountId));
    if (session.current()) {
        auto it = std::find_if(m_telegramAccounts.begin(), m_telegramAccounts.end(),
                               [&](const TelegramAccountRecord &a) { return a.id() == record.id(); });
        // With accounts 3 and 7 listed, reloading 7 replaces it in place and reloading 9 appends
        // it. This also works before the first full load: m_toolkitLoaded stays false, so the next
        // refresh still fetches everything.
        if (it != m_telegramAccounts.end())
            *it = record;
        else
            m_telegramAccounts.append(record);
        notifyChanged();
    }
    co_return record;
}

QCoro::Task<QJsonObject> TelegramState::runTelegramAccountAction(qint64 accountId, QString action,
                                                                 std::optional<JsonBody> body) {
    const QString token = m_session.requireToken();
    auto answer = co_await guard(m_api.telegramAccountAction(token, accountId, action, std::move(body)));
    // The action's answer is held back until the account has been fetched again, so the caller
    // resumes with the list already updated. A failure of that reload reaches the caller instead
    // of the answer.
    co_await reloadTelegramAccount(accountId);
    co_return answer;
}

QCoro::Task<QJsonObject> TelegramState::loadTelegramDialogs(qint64 accountId) {
    const QString token = m_session.requireToken();
    co_return co_await m_api.telegramAccountDialogs(token, accountId);
}
