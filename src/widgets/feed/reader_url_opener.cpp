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

QUrl parsed(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    return QUrl(trimmed, QUrl::StrictMode);
}

} // namespace

ReaderUrlOpener readerUrlOpener() {
    const ReaderUrlOpener &opener = openerSlot();
    return opener ? opener : ReaderUrlOpener(systemOpen);
}

ReaderUrlOpener setReaderUrlOpener(ReaderUrlOpener opener) {
    ReaderUrlOpener previous = readerUrlOpener();
    openerSlot() = std::move(opener);
    return previous;
}

bool isOpenableReaderUrl(const QUrl &url) {
    return isTelegramWebLink(url) || isTelegramAppLink(url);
}

bool openReaderUrl(const QUrl &url) {
    if (!isOpenableReaderUrl(url)) {
        qDebug() << "[reader] refused to open an address with scheme" << url.scheme();
        return false;
    }
    try {
        return readerUrlOpener()(url);
    } catch (const std::exception &error) {
        qDebug() << "[reader] opening failed:" << error.what();
    } catch (...) {
        qDebug() << "[reader] opening failed";
    }
    return false;
}

void openTelegramMessage(const QString &webUrl, const QString &appUrl) {
    const QUrl app = parsed(appUrl);
    if (app.isValid() && openReaderUrl(app))
        return;
    const QUrl web = parsed(webUrl);
    if (web.isValid())
        openReaderUrl(web);
}
