#include "models/feed_match.h"

#include "models/feed_item.h"
#include "models/subscription_record.h"

FeedMatchTarget::FeedMatchTarget(const FeedItem &item)
    : m_item(&item), m_chatId(item.externalChatId().trimmed()), m_sourceCode(item.sourceCode().trimmed()),
      m_chatTitle(item.chatTitle().trimmed()) {}

const QString &FeedMatchTarget::haystack() const {
    if (!m_haystack)
        m_haystack = m_item->keywordHaystack();
    return *m_haystack;
}

SubscriptionMatcher::SubscriptionMatcher(const SubscriptionRecord &record)
    : m_chatId(record.sourceChatId().trimmed()), m_sourceCode(record.sourceCode().trimmed()),
      m_chatTitle(record.sourceChatTitle().trimmed()) {
    QStringList keywords = record.keywords();
    if (keywords.isEmpty()) {
        const QString keyword = record.keyword().trimmed();
        if (!keyword.isEmpty())
            keywords.append(keyword);
    }
    // A blank entry matches everything, as an empty needle is found in any text.
    for (const QString &keyword : keywords)
        m_needles.append(keyword.trimmed().toLower());
}

bool SubscriptionMatcher::matchesSource(const FeedMatchTarget &target) const {
    if (!m_chatId.isEmpty() && target.chatId() == m_chatId)
        return true;
    if (!m_sourceCode.isEmpty() && target.sourceCode() == m_sourceCode)
        return true;
    if (!m_chatTitle.isEmpty() && target.chatTitle() == m_chatTitle)
        return true;
    return m_chatId.isEmpty() && m_sourceCode.isEmpty() && m_chatTitle.isEmpty();
}

bool SubscriptionMatcher::matches(const FeedMatchTarget &target) const {
    if (!matchesSource(target))
        return false;
    if (m_needles.isEmpty())
        return true;
    for (const QString &needle : m_needles) {
        if (needle.isEmpty() || target.haystack().contains(needle))
            return true;
    }
    return false;
}
