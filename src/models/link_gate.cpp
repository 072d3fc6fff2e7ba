#include "models/link_gate.h"

#include "base/utils/decimal_integer.h"
#include "models/feed_item.h"

#include <QUrlQuery>

#include <algorithm>

namespace {

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Four decimal parts of 0 to 255 without leading zeros: the one spelling of
// an IPv4 address that every reader takes alike.
bool isDottedQuad(QStringView host) {
    const auto parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    for (QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0'))
            return false;
        for (QChar c : part)
            if (!isAsciiDigit(c))
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

// Letters, digits and inner hyphens per label, no empty label (no trailing
// dot), no IDN ("xn--"), a last label that is not a number (which some
// readers take as an address in another form).
bool isPlainHostName(QStringView host) {
    const auto labels = host.split(u'.');
    for (QStringView label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
            return false;
        for (QChar c : label)
            if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'-')
                return false;
        if (label.startsWith(u"xn--", Qt::CaseInsensitive))
            return false;
    }
    const QStringView last = labels.back();
    return std::any_of(last.begin(), last.end(), isAsciiLetter);
}

// A host that names Telegram without being one of its link hosts
// (t.me.example, telegram-me.example, evil.t.me).
bool posesAsTelegram(const QString &host) {
    if (isTelegramWebHost(host))
        return false;
    const QString h = host.toLower();
    return h.contains(QLatin1String("telegram")) || h.contains(QLatin1String("t.me")) ||
           h.contains(QLatin1String("telegram.dog"));
}

// The authority of `text` as written: between "//" and the first "/", "?" or "#".
QStringView writtenAuthority(QStringView text) {
    const qsizetype start = text.indexOf(u"//");
    if (start < 0)
        return {};
    const QStringView rest = text.mid(start + 2);
    qsizetype end = rest.size();
    for (const char16_t stop : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(QChar(stop));
        if (at >= 0 && at < end)
            end = at;
    }
    return rest.left(end);
}

// An https address whose host is the one it shows: no user info, and the
// host as written is the host as read, a plain name or a dotted quad.
bool isPlainWebAddress(const QString &text, const QUrl &url) {
    if (url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty() || url.host().isEmpty())
        return false;
    QStringView authority = writtenAuthority(text);
    if (authority.contains(u'@') || authority.contains(u'%') || authority.contains(u'\\') ||
        authority.contains(u'['))
        return false;
    const qsizetype colon = authority.lastIndexOf(u':');
    if (colon >= 0)
        authority = authority.left(colon);
    const QString host = url.host(QUrl::FullyEncoded);
    if (authority.compare(host, Qt::CaseInsensitive) != 0)
        return false;
    if (!isDottedQuad(host) && !isPlainHostName(host))
        return false;
    if (posesAsTelegram(host))
        return false;
    // On Telegram's hosts only chats and messages: its own paths open prompts.
    return !isTelegramWebHost(host) || isTelegramWebLink(url);
}

// tg://user?id=<number>, spelled as the profile builds it.
bool isTelegramUserLink(const QString &text, const QUrl &url) {
    if (url.scheme() != QLatin1String("tg") || url.host() != QLatin1String("user"))
        return false;
    const QString prefix = QStringLiteral("tg://user?id=");
    if (!text.startsWith(prefix))
        return false;
    const std::optional<qint64> id = parseDecimalInteger(QStringView(text).mid(prefix.size()));
    return id && *id > 0 && QString::number(*id) == text.mid(prefix.size());
}

bool passes(const QString &text, const QUrl &url, LinkUse use) {
    switch (use) {
    case LinkUse::file:
        return isPlainWebAddress(text, url);
    case LinkUse::message:
        return (isPlainWebAddress(text, url) && isTelegramWebHost(url.host())) || isTelegramAppLink(url);
    case LinkUse::profile:
        if (isTelegramUserLink(text, url))
            return true;
        [[fallthrough]];
    case LinkUse::page:
        return isPlainWebAddress(text, url) || isTelegramAppLink(url);
    }
    return false;
}

} // namespace

std::optional<QUrl> openableLink(const QString &text, LinkUse use) {
    if (text.isEmpty() || text.size() > kMaxLinkLength)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    // Checked as the opener will get it, which is the text's own spelling.
    const QString written = url.toString(QUrl::FullyEncoded);
    if (written.size() > kMaxLinkLength || !passes(text, url, use))
        return std::nullopt;
    return url;
}

std::optional<QUrl> openableLink(const QUrl &url, LinkUse use) {
    if (!url.isValid())
        return std::nullopt;
    return openableLink(url.toString(QUrl::FullyEncoded), use);
}
