/*
 * Turns what is typed or stored about a recipient into comparable values, with pure functions that
 * keep no state. Typed text passes the character filter, and checkAddition normalises it before
 * looking for a duplicate. Bot user names take a stricter path, where telegramUserName validates
 * the name and botLink builds on its result.
 */
#include "widgets/bots/recipient_input.h"

#include <algorithm>

namespace RecipientInput {

namespace {

// ASCII only on purpose: QChar::isLetterOrNumber would let letters and digits of other scripts
// through.
bool isAsciiWordChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

QString _normalizeRecipientInput(const QString &text) {
    QString value = text.trimmed();
    if (value.startsWith(u'+')) {
        QString digits;
        // Spaces, brackets and hyphens go, so "+1 (555) 01-02" becomes "+15550102".
        for (const QChar c : value)
            if (c == u'+' || (c >= u'0' && c <= u'9'))
                digits.append(c);
        return digits;
    }
    if (value.startsWith(u'@'))
        value.remove(0, 1);
    return value;
}

bool acceptsInputCharacter(QChar c) {
    // [A-Za-z0-9_@+\-\s()]; \s as a regular expression reads it, in any script.
    return isAsciiWordChar(c) || c == u'@' || c == u'+' || c == u'-' || c == u'(' || c == u')' || c.isSpace();
}

QString filterRecipientInput(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (acceptsInputCharacter(c))
            kept.append(c);
    return kept;
}

// Filters only the part before the cursor and steps back by what that lost: in "ab#c" with the
// cursor at 3, "ab#" loses one character and the cursor lands at 2.
int filteredCursorPosition(const QString &text, int cursor) {
    const QString before = text.left(cursor);
    const int dropped = int(before.size() - filterRecipientInput(before).size());
    return qMax(0, cursor - dropped);
}

Addition checkAddition(const QString &text, const QList<NotifyBotRecipient> &existing) {
    if (text.trimmed().isEmpty())
        return {Addition::Verdict::blank, QString()};
    const QString value = _normalizeRecipientInput(text);
    const QString folded = value.toLower();
    for (const NotifyBotRecipient &r : existing)
        if (r.recipientUsername().toLower() == folded)
            return {Addition::Verdict::duplicate, value};
    return {Addition::Verdict::added, value};
}

std::optional<QString> telegramUserName(const QString &botUsername) {
    QString name = botUsername.trimmed();
    if (name.startsWith(u'@'))
        name.remove(0, 1);
    if (name.isEmpty() || name.size() > kMaxBotUserNameLength)
        return std::nullopt;
    // all_of is true for an empty range, so the emptiness check above has to come first. A second
    // "@" fails here: "@@bob" gives no name.
    if (!std::all_of(name.cbegin(), name.cend(), isAsciiWordChar))
        return std::nullopt;
    return name;
}

std::optional<QString> botLink(const QString &botUsername) {
    const std::optional<QString> name = telegramUserName(botUsername);
    if (!name)
        return std::nullopt;
    // The name holds only ASCII letters, digits and underscores by now, so it needs no URL
    // escaping.
    return QStringLiteral("https://t.me/") + *name;
}

std::optional<NotifyBotRecipient> findSameRecipient(const QList<NotifyBotRecipient> &list,
                                                    const NotifyBotRecipient &recipient) {
    const QString username = recipient.recipientUsername().trimmed();
    const QString chatId = recipient.chatId().trimmed();
    // The whole list is searched by user name before any chat id is compared, so a name match
    // further down wins over an earlier chat id match.
    if (!username.isEmpty())
        for (const NotifyBotRecipient &r : list)
            if (r.recipientUsername().trimmed().toLower() == username.toLower())
                return r;
    if (!chatId.isEmpty())
        for (const NotifyBotRecipient &r : list)
            if (r.chatId().trimmed() == chatId)
                return r;
    return std::nullopt;
}

NotifyBotRecipient withEnabled(const NotifyBotRecipient &r, bool enabled) {
    return NotifyBotRecipient(r.id(), r.notifyBotId(), r.chatId(), r.recipientUsername(), r.label(), enabled,
                              r.sortOrder(), r.lastError(), r.isLinked());
}

} // namespace RecipientInput
