#pragma once

#include "models/link_gate.h"

#include <QString>
#include <QUrl>

#include <functional>

// Hands an address to the system's default handler and says whether it was
// opened. Tests replace it to watch what the reader opens.
using ReaderUrlOpener = std::function<bool(const QUrl &url)>;

// The opener in use (QDesktopServices::openUrl unless replaced).
ReaderUrlOpener readerUrlOpener();
// Replaces the opener; an empty function restores the system's. Returns the
// one replaced.
ReaderUrlOpener setReaderUrlOpener(ReaderUrlOpener opener);

// Every address from service data goes to the opener through here: the
// link gate (openableLink) for its use first. False when it is refused, not
// opened or the opener failed.
bool openServiceLink(const QString &text, LinkUse use);
bool openServiceLink(const QUrl &url, LinkUse use);

// Only https links to a chat or a message on Telegram's hosts and the two
// tg: link forms the reader builds itself may leave it: a file:,
// javascript:, plain http or other tg: address (tg://proxy, tg://login) or
// one of Telegram's own web paths (t.me/proxy, t.me/login) from a message
// never reaches the system.
bool isOpenableReaderUrl(const QUrl &url);
// openServiceLink for the reader's links.
bool openReaderUrl(const QUrl &url);

// The original message: Telegram's app link first, the web link when that
// cannot be opened. Shows nothing either way.
void openTelegramMessage(const QString &webUrl, const QString &appUrl);
