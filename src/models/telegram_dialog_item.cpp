/*
 * Turns a dialogs answer into a list of chats and names the kind of each. The list function finds
 * the array and hands its objects to fromJson, which settles the group and channel flags that
 * kindLabel later relies on.
 */
#include "models/telegram_dialog_item.h"

#include "models/json_reader.h"

#include <QJsonArray>

TelegramDialogItem::TelegramDialogItem(qint64 chatId, QString title, QString username, QString chatType,
                                       bool isGroup, bool isChannel)
    : m_chatId(chatId), m_title(std::move(title)), m_username(std::move(username)),
      m_chatType(std::move(chatType)), m_isGroup(isGroup), m_isChannel(isChannel) {}

TelegramDialogItem TelegramDialogItem::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "TelegramDialogItem");
    // "type" is read only when "chat_type" is missing.
    const char *typeKey = r.isMissing("chat_type") ? "type" : "chat_type";
    // Normalised before the comparisons below, so " Channel " counts as "channel".
    const QString chatType = r.anyText(typeKey).trimmed().toLower();
    const bool groupType = chatType == QLatin1String("chat") || chatType == QLatin1String("group") ||
                           chatType == QLatin1String("megagroup") || chatType == QLatin1String("supergroup");
    const bool channelType = chatType == QLatin1String("broadcast") || chatType == QLatin1String("channel");
    // An explicit flag wins over the type: "is_group" false with type "group" gives a chat that is
    // no group, and the type only fills in for an absent flag.
    return TelegramDialogItem(r.lenientInteger("chat_id"), r.text("title"), r.text("username"), chatType,
                              r.optionalFlag("is_group").value_or(groupType),
                              r.optionalFlag("is_channel").value_or(channelType));
}

// Group is tested before channel, so a chat with both flags is labelled a group. Other types show
// as their raw text, for example "bot".
QString TelegramDialogItem::kindLabel() const {
    if (m_isGroup)
        return QStringLiteral("群组");
    if (m_isChannel)
        return QStringLiteral("频道");
    return m_chatType.isEmpty() ? QStringLiteral("会话") : m_chatType;
}

QList<TelegramDialogItem> telegramDialogsFromAnswer(const QJsonObject &answer) {
    QJsonValue list;
    for (const QLatin1String key :
         {QLatin1String("items"), QLatin1String("dialogs"), QLatin1String("data")}) {
        list = answer.value(key);
        // The first key with a value ends the search even if that value is no array: an object
        // under "items" hides a good list under "dialogs".
        if (!list.isUndefined() && !list.isNull())
            break;
    }
    QList<TelegramDialogItem> out;
    if (!list.isArray())
        return out;
    const QJsonArray array = list.toArray();
    // An upper bound, since elements that are not objects are skipped.
    out.reserve(array.size());
    for (const QJsonValue &element : array)
        if (element.isObject())
            out.append(TelegramDialogItem::fromJson(element.toObject()));
    return out;
}
