/*
 * Reads a keyword subscription from JSON, builds the labels shown for it and tests feed items
 * against it. The labels fall back from the most specific field to more general ones, and the
 * short label joins the keyword and source labels. Matching is left to SubscriptionMatcher, so no
 * matching rule lives here.
 */
#include "models/subscription_record.h"

#include "models/feed_match.h"

#include "models/feed_item.h"
#include "models/json_reader.h"

SubscriptionRecord::SubscriptionRecord(qint64 id, QString keyword, QStringList keywords, QString sourceCode,
                                       QString sourceName, QString sourceChatId, QString sourceChatTitle,
                                       bool isEnabled)
    : m_id(id), m_keyword(std::move(keyword)), m_keywords(std::move(keywords)),
      m_sourceCode(std::move(sourceCode)), m_sourceName(std::move(sourceName)),
      m_sourceChatId(std::move(sourceChatId)), m_sourceChatTitle(std::move(sourceChatTitle)),
      m_isEnabled(isEnabled) {}

SubscriptionRecord SubscriptionRecord::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "SubscriptionRecord");
    // textList trims the keywords and drops empty ones, so a list of blanks arrives empty and the
    // label below falls back to the single keyword.
    return SubscriptionRecord(r.integer("id"), r.text("keyword"), r.textList("keywords"),
                              r.text("source_code"), r.text("source_name"), r.text("source_chat_id"),
                              r.text("source_chat_title"), r.flag("is_enabled", true));
}

QString SubscriptionRecord::keywordDisplayLabel() const {
    if (!m_keywords.isEmpty())
        return m_keywords.join(QStringLiteral("、"));
    const QString keyword = m_keyword.trimmed();
    return keyword.isEmpty() ? QStringLiteral("未命名订阅") : keyword;
}

// Chat title first, then source name, then source code; empty when all three are blank, which
// shortLabel relies on to leave out the separator.
QString SubscriptionRecord::sourceDisplayLabel() const {
    for (const QString *field : {&m_sourceChatTitle, &m_sourceName, &m_sourceCode}) {
        const QString trimmed = field->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

QString SubscriptionRecord::shortLabel() const {
    const QString source = sourceDisplayLabel();
    return source.isEmpty() ? keywordDisplayLabel() : keywordDisplayLabel() + QStringLiteral(" · ") + source;
}

// Matcher and target are both built anew on each call, so nothing is cached between items.
bool SubscriptionRecord::matchesFeedItem(const FeedItem &item) const {
    return SubscriptionMatcher(*this).matches(FeedMatchTarget(item));
}
