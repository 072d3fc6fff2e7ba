/*
 * Puts notification titles, bodies and the unread count into the interface language, with the
 * Chinese text serving as the lookup key. Titles and bodies first try the whole trimmed text
 * against the message tables. A body that misses goes on to the sentence patterns, where the
 * captured values are localized on their own and set into a translated template. What still has no
 * match is handed to localizeAppMessageForLocale. Under the code zh-cn, titles and bodies come
 * back as they came.
 */
#include "core/i18n/system_notification_l10n.h"

#include "core/i18n/app_l10n.h"
#include "core/i18n/app_message_localizer.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>

#include <vector>

namespace {

struct PatternRule {
    QRegularExpression pattern;
    // Serves as the key for the table lookup, so it must match the table's entry to the letter;
    // englishTemplate steps in when there is no entry.
    QString sourceTemplate;
    QString englishTemplate;
    // Placeholder name and the number of the capture that fills it, counted from 1, since capture
    // 0 is the whole match.
    QList<QPair<QString, int>> groups;
};

// ECMAScript semantics: "^"/"$" anchor the whole text and "." stops at any
// line terminator; PCRE's "." only stops at "\n" and "$" accepts a final
// "\n", so both are spelled out.
QRegularExpression _ecmaPattern(QString body) {
    // Only the exact text "(.+)" is swapped; a group such as "([0-9]+)" passes through unchanged.
    body.replace(QStringLiteral("(.+)"), QStringLiteral("([^\\n\\r\\x{2028}\\x{2029}]+)"));
    return QRegularExpression(QStringLiteral("\\A") + body + QStringLiteral("\\z"));
}

// Order matters: the first match wins. The rule with Do Not Disturb hours stands before the plain
// one, which would also match "当前通知时段 09:00-18:00，免打扰 12:00-13:00。" and take everything up to the
// last hyphen as {start}.
const std::vector<PatternRule> &_bodyPatterns() {
    static const std::vector<PatternRule> rules{
        {_ecmaPattern(QStringLiteral("(.+) 已开启，通知时段 (.+)-(.+)。")),
         QStringLiteral("{label} 已开启，通知时段 {start}-{end}。"),
         QStringLiteral("{label} is on. Notification hours: {start}-{end}."),
         {{"label", 1}, {"start", 2}, {"end", 3}}},
        {_ecmaPattern(QStringLiteral("(.+) 当前状态：(.+)。")),
         QStringLiteral("{label} 当前状态：{reason}。"),
         QStringLiteral("{label} status: {reason}."),
         {{"label", 1}, {"reason", 2}}},
        {_ecmaPattern(QStringLiteral("当前通知时段 (.+)-(.+)，免打扰 (.+)-(.+)。")),
         QStringLiteral("当前通知时段 {start}-{end}，免打扰 {dndStart}-{dndEnd}。"),
         QStringLiteral("Notification hours {start}-{end}, Do Not Disturb {dndStart}-{dndEnd}."),
         {{"start", 1}, {"end", 2}, {"dndStart", 3}, {"dndEnd", 4}}},
        {_ecmaPattern(QStringLiteral("当前通知时段 (.+)-(.+)。")),
         QStringLiteral("当前通知时段 {start}-{end}。"),
         QStringLiteral("Notification hours: {start}-{end}."),
         {{"start", 1}, {"end", 2}}},
        {_ecmaPattern(QStringLiteral("(.+) 当前无法监听：(.+)。")),
         QStringLiteral("{name} 当前无法监听：{reason}。"),
         QStringLiteral("{name} cannot listen right now: {reason}."),
         {{"name", 1}, {"reason", 2}}},
        {_ecmaPattern(QStringLiteral("已授权 ([0-9]+) 个账号，但还没有运行中的监听任务。")),
         QStringLiteral("已授权 {count} 个账号，但还没有运行中的监听任务。"),
         QStringLiteral("{count} account(s) authorized, but no listening task is running."),
         {{"count", 1}}},
        {_ecmaPattern(QStringLiteral("([0-9]+) 个账号正在监听，([0-9]+) 组 API 凭证可用。")),
         QStringLiteral("{listening} 个账号正在监听，{apis} 组 API 凭证可用。"),
         QStringLiteral("{listening} account(s) listening, {apis} API credential set(s) available."),
         {{"listening", 1}, {"apis", 2}}},
        {_ecmaPattern(QStringLiteral("([0-9]+) 个订阅已开启，命中后会按 Bot 优先、App 推送兜底的规则提醒。")),
         QStringLiteral("{count} 个订阅已开启，命中后会按 Bot 优先、App 推送兜底的规则提醒。"),
         QStringLiteral(
             "{count} subscription(s) enabled. Hits notify via Bot first, with App push as fallback."),
         {{"count", 1}}},
    };
    return rules;
}

QString _localizeFragment(const QString &code, const QString &fragment) {
    if (fragment.isEmpty())
        return fragment;
    const std::optional<QString> found = lookupUiMessage(code, fragment);
    // An entry equal to the fragment counts as a miss, so the account rule below still gets its
    // turn.
    if (found && *found != fragment)
        return *found;
    // The number cannot be part of a table key, so "账号 12" is looked up as "账号 {id}" and 12 is put
    // back afterwards, giving "Account 12" where the table has no entry.
    static const QRegularExpression account(QStringLiteral("\\A账号 ([0-9]+)\\z"));
    const auto match = account.match(fragment);
    if (match.hasMatch()) {
        QString text =
            lookupUiMessage(code, QStringLiteral("账号 {id}")).value_or(QStringLiteral("Account {id}"));
        return text.replace(QStringLiteral("{id}"), match.captured(1));
    }
    return fragment;
}

// The template with each "{name}" of `parts` filled in one pass: a value is
// not read again, so one that holds braces ("{end}" in a bot's name) stays
// as it came.
QString _applyTemplate(const QString &pattern, const QList<QPair<QString, QString>> &parts) {
    QString text;
    qsizetype i = 0;
    while (i < pattern.size()) {
        bool filled = false;
        if (pattern.at(i) == u'{') {
            for (const auto &[name, value] : parts) {
                const QString token = u'{' + name + u'}';
                if (QStringView(pattern).sliced(i).startsWith(token)) {
                    text += value;
                    i += token.size();
                    filled = true;
                    break;
                }
            }
        }
        // A brace that opens no known placeholder is copied like any other character, so i moves
        // on in each round.
        if (!filled)
            text += pattern.at(i++);
    }
    return text;
}

// Steps shared by bodies and titles: the untranslated cases and a whole-text hit.
std::optional<QString> _wholeText(const QString &code, const QString &original, const QString &trimmed) {
    // Hands back the untrimmed text, so surrounding spaces survive when nothing is translated.
    if (trimmed.isEmpty() || code == u"zh-cn")
        return original;
    const std::optional<QString> found = lookupUiMessage(code, trimmed);
    // A translation equal to its source is no hit; the empty result tells the caller to try its
    // next step.
    if (found && *found != trimmed)
        return found;
    return std::nullopt;
}

} // namespace

QString localizeSystemNotificationBodyForLocale(const std::optional<AppLocale> &locale, const QString &body) {
    const QString t = body.trimmed();
    const QString code = appLanguageCodeFromLocale(locale);
    if (std::optional<QString> whole = _wholeText(code, body, t))
        return *whole;
    for (const PatternRule &rule : _bodyPatterns()) {
        const QRegularExpressionMatch match = rule.pattern.match(t);
        if (!match.hasMatch())
            continue;
        QList<QPair<QString, QString>> parts;
        // Values are localized before they are inserted, so a known reason inside a sentence is
        // translated too.
        for (const auto &[name, index] : rule.groups)
            parts.append({name, _localizeFragment(code, match.captured(index).trimmed())});
        return _applyTemplate(lookupUiMessage(code, rule.sourceTemplate).value_or(rule.englishTemplate),
                              parts);
    }
    // Gets the body untrimmed, as no rule has used it.
    return localizeAppMessageForLocale(locale, body);
}

QString localizeSystemNotificationTitleForLocale(const std::optional<AppLocale> &locale,
                                                 const QString &title) {
    const QString code = appLanguageCodeFromLocale(locale);
    if (std::optional<QString> whole = _wholeText(code, title, title.trimmed()))
        return *whole;
    return localizeAppMessageForLocale(locale, title);
}

QString localizeUnreadSystemNotificationCountForLocale(const std::optional<AppLocale> &locale, qint64 count) {
    const QString code = appLanguageCodeFromLocale(locale);
    const QString source = QStringLiteral("{count} 条未读");
    // The Chinese source is its own translation, so zh-cn skips the lookup.
    QString text =
        code == u"zh-cn" ? source : lookupUiMessage(code, source).value_or(QStringLiteral("{count} unread"));
    // Plain digits without grouping: 1200 gives "1200 unread" in the English fallback.
    return text.replace(QStringLiteral("{count}"), QString::number(count));
}
