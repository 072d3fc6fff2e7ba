/*
 * Reads an account from JSON and answers questions about it from two separate strings, the running
 * status and the login status. The predicates compare these strings on every call and cache
 * nothing. The label methods choose a text to show from name, phone and code.
 */
#include "models/telegram_account_record.h"

#include "models/json_reader.h"

TelegramAccountRecord::TelegramAccountRecord(qint64 id, QString code, QString name, qint64 tgApiId,
                                             QString tgPhone, QString status, QString loginStatus,
                                             QString lastError, QList<qint64> listenChatIds)
    : m_id(id), m_code(std::move(code)), m_name(std::move(name)), m_tgApiId(tgApiId),
      m_tgPhone(std::move(tgPhone)), m_status(std::move(status)), m_loginStatus(std::move(loginStatus)),
      m_lastError(std::move(lastError)), m_listenChatIds(std::move(listenChatIds)) {}

TelegramAccountRecord TelegramAccountRecord::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "TelegramAccountRecord");
    r.expectString("server_name");
    r.expectString("remark");
    // Without a status or login status the account is "disabled" and "idle", for which all four
    // predicates return false.
    return TelegramAccountRecord(r.integer("id"), r.text("code"), r.text("name"), r.integer("tg_api_id"),
                                 r.text("tg_phone"), r.text("status", QStringLiteral("disabled")),
                                 r.text("login_status", QStringLiteral("idle")), r.text("last_error"),
                                 r.integerList("listen_chat_ids"));
}

bool TelegramAccountRecord::isAuthorized() const {
    return m_loginStatus == QLatin1String("authorized");
}

// Both states must hold: "running" with a login status of "code_sent" is not listening.
bool TelegramAccountRecord::isListening() const {
    return m_status == QLatin1String("running") && isAuthorized();
}

bool TelegramAccountRecord::needsPassword() const {
    return m_loginStatus == QLatin1String("needs_password");
}

// The password step counts as pending too, because Telegram asks for a two-step password after the
// code.
bool TelegramAccountRecord::hasPendingLoginCode() const {
    return m_loginStatus == QLatin1String("code_sent") || needsPassword();
}

// Falls back from name to phone to code, and is empty only when all three are.
QString TelegramAccountRecord::displayName() const {
    if (!m_name.isEmpty())
        return m_name;
    if (!m_tgPhone.isEmpty())
        return m_tgPhone;
    return m_code;
}

// "alice" becomes "@alice" and "@alice" stays as it is; an empty name gives an empty label, not a
// lone "@".
QString TelegramAccountRecord::usernameLabel() const {
    if (m_name.startsWith(QLatin1Char('@')))
        return m_name;
    return m_name.isEmpty() ? QString() : QLatin1Char('@') + m_name;
}
