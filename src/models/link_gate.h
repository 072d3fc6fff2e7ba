#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What an address from service data may be used for once it reaches the
// system's opener.
enum class LinkUse {
    page,    // https on its real host, or one of the two tg: link forms
    file,    // a file's address: https only
    message, // the reader: a chat or message link on Telegram's hosts
    profile, // a customer's profile: as page, and tg://user?id=<number>
};

// The longest address handed to the system.
inline constexpr qsizetype kMaxLinkLength = 2048;

// The one gate between service data and the system's opener. Refused: other
// schemes, user info, a host written otherwise than it is read (percent
// signs, backslashes, odd number forms, trailing dots, IDN), hosts posing as
// Telegram's, Telegram's own paths (proxy, socks, login, ...) on any of its
// hosts, and addresses longer than kMaxLinkLength. The text is read
// strictly, so the opener cannot read it differently from this check.
std::optional<QUrl> openableLink(const QString &text, LinkUse use);
// The same for an address already parsed; it is checked as it would be
// written out.
std::optional<QUrl> openableLink(const QUrl &url, LinkUse use);
