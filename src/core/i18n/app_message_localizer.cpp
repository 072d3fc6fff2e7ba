/*
 * Localizes finished messages, going from exact to loose: a lookup of the whole text, then a known
 * failure prefix whose detail is kept as it stands, then rules that build an English sentence. A
 * translation in a table therefore wins over a rule, and the rules serve as the fallback for every
 * language but "zh-cn", which gets its message back unchanged. One leading wrapper is removed
 * before matching.
 */
#include "core/i18n/app_message_localizer.h"

#include "core/i18n/app_l10n.h"

#include <QRegularExpression>

#include <functional>
#include <vector>

namespace {

QString _stripMessageWrapper(const QString &text) {
    for (const QLatin1StringView wrapper :
         {QLatin1StringView("Exception: "), QLatin1StringView("OstrelApiException: ")})
        if (text.startsWith(wrapper))
            return text.mid(wrapper.size()).trimmed();
    return text;
}

using EnglishRule = std::function<std::optional<QString>(const QString &)>;

EnglishRule _suffixRule(const QString &suffix, const QString &english) {
    // "^(.+) <suffix>$" in ECMAScript terms: at least one character before the
    // space, no line break anywhere, the suffix at the very end.
    const QRegularExpression pattern(
        QStringLiteral("\\A([^\\n\\r\\x{2028}\\x{2029}]+) %1\\z").arg(QRegularExpression::escape(suffix)));
    // The rule keeps its compiled pattern for later calls. "Avatar 已更新" captures "Avatar" and,
    // with " updated." appended, gives "Avatar updated."
    return [pattern, english](const QString &text) -> std::optional<QString> {
        const auto match = pattern.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1) + english;
    };
}

const std::vector<EnglishRule> &_patternEnglishMessages() {
    static const std::vector<EnglishRule> rules = [] {
        std::vector<EnglishRule> out;
        out.push_back([](const QString &text) -> std::optional<QString> {
            static const QString prefix = QStringLiteral("无法连接ostrel服务：");
            if (!text.startsWith(prefix))
                return std::nullopt;
            return QStringLiteral("Unable to connect to the ostrel service: ") + text.mid(prefix.size());
        });
        // The order of these four is free, as each suffix must end the text: one ending in
        // "已保存到服务器" cannot match the "已保存" rule.
        out.push_back(_suffixRule(QStringLiteral("已保存到服务器"), QStringLiteral(" saved to the server.")));
        out.push_back(_suffixRule(QStringLiteral("已绑定"), QStringLiteral(" linked.")));
        out.push_back(_suffixRule(QStringLiteral("已更新"), QStringLiteral(" updated.")));
        out.push_back(_suffixRule(QStringLiteral("已保存"), QStringLiteral(" saved.")));
        return out;
    }();
    return rules;
}

} // namespace

const QStringList &appMessageFailurePrefixes() {
    // Each prefix is also a lookup key, so its text must equal the table's key. The last one has
    // no colon, and whatever follows it is carried over.
    static const QStringList prefixes{"Apple 登录失败：", "Google 登录失败：", "发送验证码失败：",
                                      "邮箱登录失败：",   "验证码登录失败：",  "邮箱注册失败：",
                                      "绑定失败：",       "重置密码失败：",    "上传失败"};
    return prefixes;
}

QString localizeAppMessageForLocale(const std::optional<AppLocale> &locale, const QString &message) {
    const QString stripped = _stripMessageWrapper(message.trimmed());
    if (stripped.isEmpty())
        return message;
    const QString code = appLanguageCodeFromLocale(locale);
    if (code == u"zh-cn")
        return message;
    const std::optional<QString> found = lookupUiMessage(code, stripped);
    // A text equal to its source counts as untranslated, so the prefixes and rules still get their
    // turn.
    if (found && *found != stripped)
        return *found;
    for (const QString &prefix : appMessageFailurePrefixes()) {
        if (!stripped.startsWith(prefix))
            continue;
        const std::optional<QString> translated = lookupUiMessage(code, prefix);
        if (translated && *translated != prefix)
            return *translated + stripped.mid(prefix.size());
    }
    for (const EnglishRule &rule : _patternEnglishMessages())
        if (std::optional<QString> english = rule(stripped))
            return *english;
    // A text found here equals the stripped message, so "Exception: abc" comes back as "abc" when
    // a table maps "abc" to itself, and with its wrapper when none has it.
    return found ? *found : message;
}
