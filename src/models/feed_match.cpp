/*
 * Decides whether a feed item belongs to a subscription. FeedMatchTarget trims the item's source
 * fields and SubscriptionMatcher trims the subscription's and lowers its keywords, so matches()
 * compares prepared texts, source first and keywords after. FeedKeywordSet takes another path: it
 * stamps a keyword list, and the item keeps its search answers under that stamp.
 */
#include "models/feed_match.h"

#include "models/feed_item.h"
#include "models/subscription_record.h"

#include <QMutex>

// Holds a pointer to the item, not a copy, so the item must outlive the target.
FeedMatchTarget::FeedMatchTarget(const FeedItem &item)
    : m_item(&item), m_chatId(item.externalChatId().trimmed()), m_sourceCode(item.sourceCode().trimmed()),
      m_chatTitle(item.chatTitle().trimmed()) {}

FeedKeywordSet::FeedKeywordSet(QStringList needles) : m_needles(std::move(needles)) {
    // The last list seen keeps its stamp; any other list takes a new one.
    static QMutex mutex;
    static QStringList last;
    static quint64 lastStamp = 0;
    const QMutexLocker lock(&mutex);
    // Stamps start at 1. Lists A, A, B, A in turn get 1, 1, 2, 3, as only the latest list is
    // compared.
    if (lastStamp == 0 || last != m_needles) {
        last = m_needles;
        ++lastStamp;
    }
    m_stamp = lastStamp;
}

bool FeedKeywordSet::foundIn(const FeedItem &item, qsizetype id) const {
    return item.holdsKeyword(m_stamp, m_needles, id);
}

SubscriptionMatcher::SubscriptionMatcher(const SubscriptionRecord &record)
    : m_chatId(record.sourceChatId().trimmed()), m_sourceCode(record.sourceCode().trimmed()),
      m_chatTitle(record.sourceChatTitle().trimmed()) {
    QStringList keywords = record.keywords();
    // The single keyword counts only when the list is empty.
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
    // A subscription with no source field at all accepts every source.
    return m_chatId.isEmpty() && m_sourceCode.isEmpty() && m_chatTitle.isEmpty();
}

bool SubscriptionMatcher::matches(const FeedMatchTarget &target) const {
    if (!matchesSource(target))
        return false;
    if (m_needles.isEmpty())
        return true;
    for (const QString &needle : m_needles) {
        if (needle.isEmpty() || target.item().keywordHaystack().contains(needle))
            return true;
    }
    return false;
}
