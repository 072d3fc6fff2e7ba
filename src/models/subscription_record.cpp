#include "models/subscription_record.h"

#include "models/feed_item.h"
#include "models/json_reader.h"

SubscriptionRecord::SubscriptionRecord(qint64 id, QString keyword, QStringList keywords, QString sourceCode,
                                       QString sourceName, QString sourceChatId, QString sourceChatTitle,
                                       bool isEnabled)
    : m_id(id)
    , m_keyword(std::move(keyword))
    , m_keywords(std::move(keywords))
    , m_sourceCode(std::move(sourceCode))
    , m_sourceName(std::move(sourceName))
    , m_sourceChatId(std::move(sourceChatId))
    , m_sourceChatTitle(std::move(sourceChatTitle))
    , m_isEnabled(isEnabled)
{
}

SubscriptionRecord SubscriptionRecord::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "SubscriptionRecord");
    return SubscriptionRecord(r.integer("id"), r.text("keyword"), r.textList("keywords"), r.text("source_code"),
                              r.text("source_name"), r.text("source_chat_id"), r.text("source_chat_title"),
                              r.flag("is_enabled", true));
}

QString SubscriptionRecord::keywordDisplayLabel() const
{
    if (!m_keywords.isEmpty())
        return m_keywords.join(QStringLiteral("、"));
    const QString keyword = m_keyword.trimmed();
    return keyword.isEmpty() ? QStringLiteral("未命名订阅") : keyword;
}

QString SubscriptionRecord::sourceDisplayLabel() const
{
    for (const QString *field : {&m_sourceChatTitle, &m_sourceName, &m_sourceCode}) {
        const QString trimmed = field->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

QString SubscriptionRecord::shortLabel() const
{
    const QString source = sourceDisplayLabel();
    return source.isEmpty() ? keywordDisplayLabel() : keywordDisplayLabel() + QStringLiteral(" · ") + source;
}

bool SubscriptionRecord::_matchesSource(const FeedItem &item) const
{
    const QString chat = m_sourceChatId.trimmed();
    const QString code = m_sourceCode.trimmed();
    const QString title = m_sourceChatTitle.trimmed();
    if (!chat.isEmpty() && item.externalChatId().trimmed() == chat)
        return true;
    if (!code.isEmpty() && item.sourceCode().trimmed() == code)
        return true;
    if (!title.isEmpty() && item.chatTitle().trimmed() == title)
        return true;
    return chat.isEmpty() && code.isEmpty() && title.isEmpty();
}

bool SubscriptionRecord::matchesFeedItem(const FeedItem &item) const
{
    if (!_matchesSource(item))
        return false;
    QStringList keywords = m_keywords;
    if (keywords.isEmpty()) {
        const QString keyword = m_keyword.trimmed();
        if (!keyword.isEmpty())
            keywords.append(keyword);
    }
    if (keywords.isEmpty())
        return true;
    for (const QString &keyword : keywords) {
        if (item.matchesKeyword(keyword))
            return true;
    }
    return false;
}
