/*
 * Holds the session's Telegram credentials and accounts for the screens that show them. Readers
 * take the lists by reference, while the coroutines that change a record call the service and then
 * bring the lists up to date. One member holds the load in progress and another tells whether the
 * lists have been loaded; reset clears both along with the lists.
 */
#pragma once

#include "base/utils/json_body.h"
#include "base/utils/shared_task.h"
#include "models/telegram_account_record.h"
#include "models/telegram_api_credential.h"
#include "network/ostrel_api_client.h"
#include "state/state_area.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class SessionState;

// The Telegram API credentials and accounts of the session (the
// "toolkit"), loaded once and shared by every screen that lists them.
class TelegramState : public StateArea {
    Q_OBJECT
public:
    TelegramState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session);

    // Both lists are empty before the first load too, so emptiness alone doesn't mean that the
    // user has none. The references show later changes; copy what must stay the same across an
    // await.
    const QList<TelegramApiCredential> &telegramApis() const { return m_telegramApis; }
    const QList<TelegramAccountRecord> &telegramAccounts() const { return m_telegramAccounts; }

    // Loads both lists once per session; a forced refresh loads again. Callers
    // at the same time share one load.
    QCoro::Task<> refreshTelegramToolkit(bool force = false, bool notify = true);
    QCoro::Task<TelegramApiCredential> createTelegramApi(QString name, QString username, qint64 apiId,
                                                         QString apiHash, QString phone);
    // An absent apiHash is passed on as absent, which is not the same as an empty one.
    QCoro::Task<TelegramApiCredential> updateTelegramApi(qint64 credentialId, QString name, QString username,
                                                         qint64 apiId, std::optional<QString> apiHash,
                                                         QString phone);
    QCoro::Task<> deleteTelegramApi(qint64 credentialId);
    QCoro::Task<TelegramAccountRecord> createTelegramAccount(qint64 apiId, QString name, QString phone);
    QCoro::Task<TelegramAccountRecord> updateTelegramAccount(qint64 accountId, QList<qint64> listenChatIds);
    QCoro::Task<TelegramAccountRecord> reloadTelegramAccount(qint64 accountId);
    QCoro::Task<QJsonObject> runTelegramAccountAction(qint64 accountId, QString action,
                                                      std::optional<JsonBody> body = std::nullopt);
    QCoro::Task<QJsonObject> loadTelegramDialogs(qint64 accountId);

    // For the session.
    void reset();

private:
    friend class OstrelControllerTestAccess;

    // True when both lists arrived, false when the area is gone or the service answered
    // unauthorized; other failures are thrown.
    QCoro::Task<bool> runToolkitLoad(QString token, TaskContext session);

    OstrelApiClient &m_api;
    SessionState &m_session;
    QList<TelegramApiCredential> m_telegramApis;
    QList<TelegramAccountRecord> m_telegramAccounts;
    // Valid only from the start of a load until its starter clears it or reset does; refreshes in
    // between join it.
    SharedTask<bool> m_toolkitLoad;
    // Set together with both lists. A forced refresh that fails doesn't lower it, so the earlier
    // lists stay in use.
    bool m_toolkitLoaded = false;
};
