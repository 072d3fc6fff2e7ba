#pragma once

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

// Only web links (with a host) and the Telegram client's own tg: links may
// leave the reader: a file:, javascript: or custom-scheme address from a
// message never reaches the system.
bool isOpenableReaderUrl(const QUrl &url);
// Opens an allowed address; false when it is refused, not opened or the
// opener failed.
bool openReaderUrl(const QUrl &url);

// The original message: Telegram's app link first, the web link when that
// cannot be opened. Shows nothing either way.
void openTelegramMessage(const QString &webUrl, const QString &appUrl);
