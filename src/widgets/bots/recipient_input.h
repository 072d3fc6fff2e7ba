#pragma once

#include "models/notify_bot_recipient.h"

#include <QList>
#include <QString>

#include <optional>

// The rules of the recipients section's input, apart from its widgets.
namespace RecipientInput {

// Trimmed; a phone number ("+" first) keeps its digits and plus signs,
// anything else loses one leading "@".
QString _normalizeRecipientInput(const QString &text);
// The characters the add field accepts: [A-Za-z0-9_@+\-\s()].
bool acceptsInputCharacter(QChar c);
// `text` without the characters the add field does not accept.
QString filterRecipientInput(const QString &text);
// Where a cursor at `cursor` in `text` stands once the filter has dropped
// what it does not accept: after what was kept before it.
int filteredCursorPosition(const QString &text, int cursor);

// What adding the typed `text` to `existing` comes to. Only blank text and a
// user name already present (in any case) are refused; the service decides
// on the rest when the list is saved.
struct Addition {
    enum class Verdict { blank, duplicate, added };
    Verdict verdict;
    // The normalised text, for `added`.
    QString value;
};
Addition checkAddition(const QString &text, const QList<NotifyBotRecipient> &existing);

// The longest bot user name the link help links to.
constexpr int kMaxBotUserNameLength = 64;
// The bot's user name without one leading "@" when it is a Telegram user
// name (letters, digits, underscore); none otherwise.
std::optional<QString> telegramUserName(const QString &botUsername);
// Telegram's public link to the bot, none without a valid user name.
std::optional<QString> botLink(const QString &botUsername);

// The entry of `list` that is `recipient` under another id: the same user
// name (in any case), else the same chat id; none without either.
std::optional<NotifyBotRecipient> findSameRecipient(const QList<NotifyBotRecipient> &list,
                                                    const NotifyBotRecipient &recipient);

// A copy of `r` with its switch set: records are never changed in place.
NotifyBotRecipient withEnabled(const NotifyBotRecipient &r, bool enabled);

} // namespace RecipientInput
