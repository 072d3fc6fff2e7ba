/*
 * Splits keyword text into a list without repeats, and reports an error text when that list is
 * empty.
 */
#include "base/utils/keyword_validation.h"

#include <QRegularExpression>
#include <QSet>

QStringList normalizeKeywords(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[\\n,，;；]+"));
    QStringList keywords;
    QSet<QString> seen;
    for (const QString &piece : text.split(separators)) {
        const QString keyword = piece.trimmed();
        // Repeats are compared with case, so "a, A,a," gives "a" and "A"; the empty piece after
        // the last comma is dropped.
        if (keyword.isEmpty() || seen.contains(keyword))
            continue;
        seen.insert(keyword);
        keywords.append(keyword);
    }
    return keywords;
}

std::optional<QString> validateSubscriptionKeywords(const QString &text) {
    if (!normalizeKeywords(text).isEmpty())
        return std::nullopt;
    return QStringLiteral("请至少输入一个关键词");
}
