/*
 * Passes addresses through openableLink and hands those it accepts to one replaceable opener, the
 * system's handler by default. Both openServiceLink overloads meet in openGated, which turns
 * refusal, failure and exceptions alike into false; openTelegramMessage relies on that to go on to
 * its second link. The opener sits in one process-wide slot.
 */
#include "widgets/feed/reader_url_opener.h"

#include "models/feed_item.h"

#include <QDebug>
#include <QDesktopServices>

#include <exception>

namespace {

ReaderUrlOpener &openerSlot() {
    static ReaderUrlOpener opener;
    return opener;
}

bool systemOpen(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}

} // namespace

ReaderUrlOpener readerUrlOpener() {
    const ReaderUrlOpener &opener = openerSlot();
    return opener ? opener : ReaderUrlOpener(systemOpen);
}

ReaderUrlOpener setReaderUrlOpener(ReaderUrlOpener opener) {
    // Read before the slot is overwritten. With an empty slot this is the system opener, so
    // passing the result back later restores the earlier behaviour.
    ReaderUrlOpener previous = readerUrlOpener();
    openerSlot() = std::move(opener);
    return previous;
}

namespace {

bool openGated(const std::optional<QUrl> &gated, const QString &scheme) {
    if (!gated) {
        qDebug() << "[reader] refused to open an address with scheme" << scheme;
        return false;
    }
    try {
        // The call runs on a copy, so an opener may replace the slot while it runs.
        return readerUrlOpener()(*gated);
    } catch (const std::exception &error) {
        qDebug() << "[reader] opening failed:" << error.what();
    } catch (...) {
        qDebug() << "[reader] opening failed";
    }
    return false;
}

} // namespace

bool openServiceLink(const QString &text, LinkUse use) {
    return openGated(openableLink(text, use), QUrl(text).scheme());
}

bool openServiceLink(const QUrl &url, LinkUse use) {
    return openGated(openableLink(url, use), url.scheme());
}

bool isOpenableReaderUrl(const QUrl &url) {
    return openableLink(url, LinkUse::message).has_value();
}

bool openReaderUrl(const QUrl &url) {
    return openServiceLink(url, LinkUse::message);
}

void openTelegramMessage(const QString &webUrl, const QString &appUrl) {
    // Gated as written: a parsed address has lost how its host was spelled.
    const QString app = appUrl.trimmed();
    if (!app.isEmpty() && openServiceLink(app, LinkUse::message))
        return;
    const QString web = webUrl.trimmed();
    if (!web.isEmpty())
        openServiceLink(web, LinkUse::message);
}
