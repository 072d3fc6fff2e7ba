/*
 * Reads a notification recipient from JSON, writes it back for saving, and picks the name to show
 * for it. The reading side settles the linked state once, from the chat id or the service's flag,
 * and the writing side leaves that state out. The shown name depends on the phone-number test at
 * the end, which keeps numbers from being given an "@".
 */
#include "models/notify_bot_recipient.h"

#include "models/json_reader.h"

NotifyBotRecipient::NotifyBotRecipient(qint64 id, qint64 notifyBotId, QString chatId,
                                       QString recipientUsername, QString label, bool isEnabled,
                                       qint64 sortOrder, QString lastError, bool isLinked)
    : m_id(id), m_notifyBotId(notifyBotId), m_chatId(std::move(chatId)),
      m_recipientUsername(std::move(recipientUsername)), m_label(std::move(label)), m_isEnabled(isEnabled),
      m_sortOrder(sortOrder), m_lastError(std::move(lastError)), m_isLinked(isLinked) {}

NotifyBotRecipient NotifyBotRecipient::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "NotifyBotRecipient");
    // Held in a local because it is needed twice: the link test must run before the move below
    // empties it. With a non-blank id, is_linked is not read at all, so even a wrong type there
    // does not throw.
    QString chatId = r.text("chat_id");
    // A chat id is proof of the link; is_linked is then not looked at.
    const bool isLinked = !chatId.trimmed().isEmpty() || r.flag("is_linked", false);
    return NotifyBotRecipient(r.integer("id"), r.integer("notify_bot_id"), std::move(chatId),
                              r.text("recipient_username"), r.text("label"), r.flag("is_enabled", true),
                              r.integer("sort_order"), r.text("last_error"), isLinked);
}

JsonBody NotifyBotRecipient::toJson() const {
    return JsonBody{
        {QStringLiteral("id"), m_id},
        {QStringLiteral("notify_bot_id"), m_notifyBotId},
        {QStringLiteral("chat_id"), m_chatId},
        {QStringLiteral("recipient_username"), m_recipientUsername},
        {QStringLiteral("label"), m_label},
        {QStringLiteral("is_enabled"), m_isEnabled},
        {QStringLiteral("sort_order"), m_sortOrder},
        {QStringLiteral("last_error"), m_lastError},
    };
}

// Falls through username, label and chat id to a fixed "not linked" text, skipping blank ones. A
// username "bob" becomes "@bob", while "@bob" and "+12 345 678" stay as they are.
QString NotifyBotRecipient::displayName() const {
    const QString username = m_recipientUsername.trimmed();
    if (!username.isEmpty()) {
        if (_looksLikePhone(username) || username.startsWith(QLatin1Char('@')))
            return username;
        return QLatin1Char('@') + username;
    }
    const QString label = m_label.trimmed();
    if (!label.isEmpty())
        return label;
    // Trimmed only for the test; the id is returned as stored.
    if (!m_chatId.trimmed().isEmpty())
        return m_chatId;
    return QStringLiteral("未绑定");
}

bool _looksLikePhone(const QString &text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('+')))
        return false;
    int digits = 0;
    // Separators are allowed but not counted: "+12 (34) 56-78" has 8 digits and passes, "+1234567"
    // has 7 and fails. A letter ends the test at once.
    for (const QChar c : trimmed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c != QLatin1Char('+') && c != QLatin1Char(' ') && c != QLatin1Char('-') &&
                 c != QLatin1Char('(') && c != QLatin1Char(')'))
            return false;
    }
    return digits >= 8;
}
