/*
 * Turns feed messages received as JSON into value objects, derives their display texts and search
 * text, and decides which Telegram links are accepted. Each fromJson reads through a JsonReader;
 * FeedItem's also builds the nested media, entities, reply and forward records. Previews fall back
 * from message text to a media label, and both preview and chat title go into the search text.
 * Search text, source key and keyword answers are cached on first use by const methods, without a
 * lock. A message URL is given or built, and the helpers that check it also rewrite it as a tg:
 * link.
 */
#include "models/feed_item.h"

#include "models/json_reader.h"
#include "models/link_gate.h"

#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The host the client builds message links on.
const QString kTelegramLinkHost = QStringLiteral("t.me");

// Decimal integer: an optional sign and ASCII digits, nothing else
// (toLongLong alone stops reading at a NUL and lets blanks follow).
bool isDecimalInteger(const QString &text) {
    return parseDecimalInteger(text).has_value();
}

// The first of `texts` that is not blank, trimmed; `fallback` when all are.
QString firstNonBlank(std::initializer_list<QString> texts, const QString &fallback) {
    for (const QString &text : texts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    // The fallback is returned as it is, without trimming.
    return fallback;
}

QString appLink(const char *host, std::initializer_list<std::pair<const char *, QString>> query) {
    QString out = QStringLiteral("tg://") + QLatin1String(host);
    QChar separator = QLatin1Char('?');
    for (const auto &[name, value] : query) {
        // Values are percent-encoded, so "&" or "=" inside one cannot start another parameter;
        // names are written as given and must be plain ASCII.
        out += separator + QLatin1String(name) + QLatin1Char('=') +
               QString::fromLatin1(QUrl::toPercentEncoding(value));
        separator = QLatin1Char('&');
    }
    return out;
}

// A public Telegram name as tg://resolve takes it (the "c" of /c/77 too).
bool isTelegramName(const QString &text) {
    if (text.isEmpty() || text.size() > 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Compared by code unit instead of with QChar::isLetterOrNumber, which would also let
        // non-ASCII letters and digits through.
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

// Telegram's own paths on its link hosts: they open a prompt (a proxy, a
// language, a sign-in, sharing, an invitation, a payment), not a chat.
bool isTelegramSpecialPath(const QString &name) {
    static const QSet<QString> special{
        QStringLiteral("addemoji"),     QStringLiteral("addlist"), QStringLiteral("addstickers"),
        QStringLiteral("addtheme"),     QStringLiteral("bg"),      QStringLiteral("boost"),
        QStringLiteral("confirmphone"), QStringLiteral("contact"), QStringLiteral("giftcode"),
        QStringLiteral("invoice"),      QStringLiteral("iv"),      QStringLiteral("joinchat"),
        QStringLiteral("login"),        QStringLiteral("m"),       QStringLiteral("proxy"),
        QStringLiteral("setlanguage"),  QStringLiteral("share"),   QStringLiteral("socks"),
    };
    // The set is in lower case, so the name is lowered first: "JoinChat" is caught like
    // "joinchat".
    return special.contains(name.toLower());
}

// The link of a message link's parts, or "" when a part does not pass.
QString resolveLink(const QString &domain, const std::optional<QString> &post) {
    // An absent post is fine and gives a link to the chat; a post that is present but not a number
    // rejects the whole link.
    if (!isTelegramName(domain) || isTelegramSpecialPath(domain) || (post && !isDecimalInteger(*post)))
        return QString();
    return post ? appLink("resolve", {{"domain", domain}, {"post", *post}})
                : appLink("resolve", {{"domain", domain}});
}

QString privatePostLink(const QString &channel, const QString &post) {
    if (!isDecimalInteger(channel) || !isDecimalInteger(post))
        return QString();
    return appLink("privatepost", {{"channel", channel}, {"post", post}});
}

// The tg: link of a web link's path: /name, /name/number (and more
// segments), /c/number/number (and more); "" for any other path.
QString appLinkOfWebPath(const QUrl &url) {
    QStringList segments;
    // The path is split while still encoded and each piece decoded afterwards, so an encoded slash
    // stays inside its segment, where the name and number checks refuse it. Empty pieces are
    // dropped, so "/abc/12/" has two segments.
    for (const QString &raw : url.path(QUrl::FullyEncoded).split(QLatin1Char('/'))) {
        const QString segment = QUrl::fromPercentEncoding(raw.toUtf8());
        if (!segment.isEmpty())
            segments.append(segment);
    }
    // Must come before the general case, which would otherwise take "c" as a chat name and the
    // channel number as the post. With only two segments, "/c/77" does go to the general case.
    if (segments.size() >= 3 && segments.at(0) == QLatin1String("c"))
        return privatePostLink(segments.at(1), segments.at(2));
    if (segments.size() == 1)
        return resolveLink(segments.at(0), std::nullopt);
    if (segments.size() >= 2)
        return resolveLink(segments.at(0), segments.at(1));
    return QString();
}

// What the system's opener may get from a message: strict parsing, so the
// opener cannot read the text differently from this check.
bool isSafeTelegramLink(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return isTelegramWebLink(url) || isTelegramAppLink(url);
}

} // namespace

// ---- FeedMedia

FeedMedia::FeedMedia(QString messageId, QString type, QString mimeType, QString fileName, qint64 size,
                     qint64 width, qint64 height, qint64 duration, QString thumbnailUrl, QString mediaUrl,
                     bool playable)
    : m_messageId(std::move(messageId)), m_type(std::move(type)), m_mimeType(std::move(mimeType)),
      m_fileName(std::move(fileName)), m_size(size), m_width(width), m_height(height), m_duration(duration),
      m_thumbnailUrl(std::move(thumbnailUrl)), m_mediaUrl(std::move(mediaUrl)), m_playable(playable) {}

FeedMedia FeedMedia::fromJson(const QJsonObject &json) {
    // Static, so the key set is built on the first call and reused; it lists the same keys that
    // are read below, and a new field belongs in both places.
    static const JsonKeys keys{"message_id", "type",     "mime_type",     "file_name", "size",    "width",
                               "height",     "duration", "thumbnail_url", "media_url", "playable"};
    const JsonReader r(json, "FeedMedia", keys);
    return FeedMedia(r.anyText("message_id"), r.text("type"), r.text("mime_type"), r.text("file_name"),
                     r.integer("size"), r.integer("width"), r.integer("height"), r.integer("duration"),
                     r.text("thumbnail_url"), r.text("media_url"), r.flag("playable", false));
}

bool FeedMedia::isVisual() const {
    return m_type == QLatin1String("photo") || m_type == QLatin1String("video") ||
           m_type == QLatin1String("gif") || m_type == QLatin1String("sticker");
}

QString FeedMedia::previewUrl() const {
    // The thumbnail is preferred and the media itself stands in for it; the result is empty when
    // both URLs are.
    return m_thumbnailUrl.isEmpty() ? m_mediaUrl : m_thumbnailUrl;
}

// ---- FeedTextEntity

FeedTextEntity::FeedTextEntity(QString type, qint64 offset, qint64 length)
    : m_type(std::move(type)), m_offset(offset), m_length(length) {}

FeedTextEntity FeedTextEntity::fromJson(const QJsonObject &json) {
    static const JsonKeys keys{"url", "language", "type", "offset", "length"};
    const JsonReader r(json, "FeedTextEntity", keys);
    // The URL and language are checked but not kept; the entity holds just its type and range.
    r.expectString("url");
    r.expectString("language");
    return FeedTextEntity(r.text("type"), r.integer("offset"), r.integer("length"));
}

// ---- FeedReplyPreview

FeedReplyPreview::FeedReplyPreview(QString replyToMsgId, QString quoteText, QString replyMediaType)
    : m_replyToMsgId(std::move(replyToMsgId)), m_quoteText(std::move(quoteText)),
      m_replyMediaType(std::move(replyMediaType)) {}

FeedReplyPreview FeedReplyPreview::fromJson(const QJsonObject &json) {
    static const JsonKeys keys{"reply_to_msg_id", "quote_text", "reply_media_type"};
    const JsonReader r(json, "FeedReplyPreview", keys);
    return FeedReplyPreview(r.text("reply_to_msg_id"), r.text("quote_text"), r.text("reply_media_type"));
}

// ---- FeedForwardInfo

FeedForwardInfo::FeedForwardInfo(QString fromName, QString savedFromName, QString postAuthor)
    : m_fromName(std::move(fromName)), m_savedFromName(std::move(savedFromName)),
      m_postAuthor(std::move(postAuthor)) {}

FeedForwardInfo FeedForwardInfo::fromJson(const QJsonObject &json) {
    static const JsonKeys keys{"date", "from_name", "saved_from_name", "post_author"};
    const JsonReader r(json, "FeedForwardInfo", keys);
    // Checked like a time stamp, but the record keeps none.
    r.expectString("date");
    return FeedForwardInfo(r.text("from_name"), r.text("saved_from_name"), r.text("post_author"));
}

// Takes the first non-blank of sender name, saved sender name and post author, in that order, then
// a fixed label.
QString FeedForwardInfo::displayName() const {
    for (const QString *name : {&m_fromName, &m_savedFromName, &m_postAuthor}) {
        const QString trimmed = name->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QStringLiteral("转发消息");
}

// ---- FeedItem

FeedItem::FeedItem(qint64 id, QString sourceCode, QString sourceName, QString externalMessageId,
                   QString externalChatId, QString externalChatName, QString chatType, QString messageUrl,
                   QString title, QString summary, QString contentText, QList<FeedMedia> media,
                   QList<FeedTextEntity> textEntities, std::optional<FeedReplyPreview> replyPreview,
                   std::optional<FeedForwardInfo> forwardInfo, QString postAuthor, qint64 views,
                   qint64 forwards, bool invertMedia, QStringList tags, std::optional<QDateTime> publishedAt,
                   std::optional<QDateTime> collectedAt)
    : m_id(id), m_publishedAt(std::move(publishedAt)), m_sourceCode(std::move(sourceCode)),
      m_sourceName(std::move(sourceName)), m_externalMessageId(std::move(externalMessageId)),
      m_externalChatId(std::move(externalChatId)), m_externalChatName(std::move(externalChatName)),
      m_chatType(std::move(chatType)), m_messageUrl(std::move(messageUrl)), m_title(std::move(title)),
      m_summary(std::move(summary)), m_contentText(std::move(contentText)), m_media(std::move(media)),
      m_textEntities(std::move(textEntities)), m_replyPreview(std::move(replyPreview)),
      m_forwardInfo(std::move(forwardInfo)), m_postAuthor(std::move(postAuthor)), m_views(views),
      m_forwards(forwards), m_invertMedia(invertMedia), m_tags(std::move(tags)),
      m_collectedAt(std::move(collectedAt)) {}

FeedItem FeedItem::fromJson(const QJsonObject &json) {
    static const JsonKeys keys{"noforwards",
                               "id",
                               "source_code",
                               "source_name",
                               "external_message_id",
                               "external_chat_id",
                               "external_chat_name",
                               "chat_type",
                               "message_url",
                               "title",
                               "summary",
                               "content_text",
                               "media",
                               "text_entities",
                               "reply_preview",
                               "forward_info",
                               "post_author",
                               "views",
                               "forwards",
                               "invert_media",
                               "tags",
                               "published_at",
                               "collected_at"};
    const JsonReader r(json, "FeedItem", keys);
    r.expectBool("noforwards");
    // A long positional call: neighbouring texts, and the two times at the end, would still
    // compile if swapped. The order is the constructor's parameter order, which differs from its
    // initializer list.
    return FeedItem(
        r.integer("id"), r.text("source_code"), r.text("source_name"), r.text("external_message_id"),
        r.text("external_chat_id"), r.text("external_chat_name"), r.text("chat_type"), r.text("message_url"),
        r.text("title"), r.text("summary"), r.text("content_text"), r.lenientList<FeedMedia>("media"),
        r.lenientList<FeedTextEntity>("text_entities"), r.optionalObject<FeedReplyPreview>("reply_preview"),
        r.optionalObject<FeedForwardInfo>("forward_info"), r.text("post_author"), r.integer("views"),
        r.integer("forwards"), r.flag("invert_media", false), r.textList("tags"), r.time("published_at"),
        r.time("collected_at"));
}

// Publication time comes before collection time. With neither, the result is the current time, so
// two calls on the same item can differ.
QDateTime FeedItem::displayTime() const {
    if (m_publishedAt)
        return *m_publishedAt;
    if (m_collectedAt)
        return *m_collectedAt;
    return QDateTime::currentDateTime();
}

QString FeedItem::chatTitle() const {
    // The source code is the last resort and is returned untrimmed, even when blank.
    return firstNonBlank({m_externalChatName, m_sourceName}, m_sourceCode);
}

// Gives the key that groups items by origin: "chat:" plus the chat id, else "source:" plus the
// source code, else "item:" plus the item's own id. The prefixes keep equal texts of different
// kinds apart. The reference points into this item's cache, so it must not outlive the item.
const QString &FeedItem::sourceIdentity() const {
    if (m_sourceIdentity)
        return *m_sourceIdentity;
    const QString chatId = m_externalChatId.trimmed();
    const QString code = m_sourceCode.trimmed();
    // An item with no origin gets a key from its own id, so such items do not fall into one group.
    // The key is not put in the shared set, as other items would have no use for it.
    if (chatId.isEmpty() && code.isEmpty()) {
        m_sourceIdentity = QStringLiteral("item:") + QString::number(m_id);
        return *m_sourceIdentity;
    }
    // Items of one chat share one copy of its key: the feed's grouping then
    // knows them by the copy's address, without reading the text of each.
    static thread_local QSet<QString> shared;
    const QString key =
        !chatId.isEmpty() ? QStringLiteral("chat:") + chatId : QStringLiteral("source:") + code;
    auto known = shared.constFind(key);
    if (known == shared.constEnd())
        known = shared.insert(key);
    // Assigning a QString shares its buffer instead of copying the text, which is what gives equal
    // keys one address.
    m_sourceIdentity = *known;
    return *m_sourceIdentity;
}

QString FeedItem::summaryOrFallback() const {
    return firstNonBlank({m_summary, m_contentText}, QStringLiteral("暂无摘要"));
}

// Without content, the summary is used just for items that have no media. An item with media gives
// an empty text, which lets feedPreview name the media instead.
QString FeedItem::messageText() const {
    const QString content = m_contentText.trimmed();
    if (!content.isEmpty())
        return content;
    return m_media.isEmpty() ? summaryOrFallback() : QString();
}

QString FeedItem::feedPreview() const {
    const QString text = messageText().trimmed();
    if (!text.isEmpty() || m_media.isEmpty())
        return text;
    // The first medium alone decides the label; the list is not empty here because of the check
    // above.
    const FeedMedia &first = m_media.first();
    const QString &type = first.type();
    if (type == QLatin1String("photo")) {
        // A lone photo gets the plain word, and an item with three media that starts with a photo
        // gives "3 张图片".
        if (m_media.size() == 1)
            return QStringLiteral("图片");
        return QString::number(m_media.size()) + QStringLiteral(" 张图片");
    }
    if (type == QLatin1String("video"))
        return QStringLiteral("视频");
    if (type == QLatin1String("gif"))
        return QStringLiteral("GIF");
    if (type == QLatin1String("sticker"))
        return QStringLiteral("贴纸");
    if (type == QLatin1String("voice"))
        return QStringLiteral("语音消息");
    if (type == QLatin1String("audio"))
        return QStringLiteral("音频");
    // Any other type is shown by its file name, or by a generic word when that is blank.
    const QString fileName = first.fileName().trimmed();
    return fileName.isEmpty() ? QStringLiteral("文件") : fileName;
}

bool FeedItem::matchesKeyword(const QString &keyword) const {
    const QString needle = keyword.trimmed().toLower();
    // A blank keyword means no filter, so each item matches.
    if (needle.isEmpty())
        return true;
    return keywordHaystack().contains(needle);
}

namespace {

// Lower-cases like QString::toLower. Texts made only of ASCII, CJK ideographs
// and CJK punctuation (which have no case) are done here, without Unicode
// table lookups; anything else goes to Qt.
QString lowerForMatching(QString text) {
    char16_t *begin = reinterpret_cast<char16_t *>(text.data());
    char16_t *const end = begin + text.size();
    for (char16_t *p = begin; p != end; ++p) {
        const char16_t c = *p;
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                *p = char16_t(c + 32);
        } else if (!((c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) ||
                     (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF20) ||
                     (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65))) {
            // The part already walked has its ASCII letters lowered, and lowering it again changes
            // nothing, so handing over the half-done text gives the same result.
            return std::move(text).toLower();
        }
    }
    return text;
}

} // namespace

const QString &FeedItem::keywordHaystack() const {
    // Built once per item and then reused, so later searches cost a plain substring test.
    if (m_keywordHaystack)
        return *m_keywordHaystack;
    // The fields joined by line breaks, tags by spaces, lowered, in one buffer.
    const QString chat = chatTitle();
    // The preview adds words the raw fields lack: a photo without text can be found by 图片. Both
    // derived texts are kept in locals because the array below stores pointers to them.
    const QString preview = feedPreview();
    const QString *parts[] = {&m_title,      &m_summary, &m_contentText, &m_externalChatName,
                              &m_sourceName, &chat,      &preview};
    // Starts at 7 for the line break after each of the seven parts; adding a part means raising
    // it. Each tag counts one extra for its separator, which is one more than needed when there
    // are tags.
    qsizetype size = 7;
    for (const QString *part : parts)
        size += part->size();
    for (const QString &tag : m_tags)
        size += tag.size() + 1;
    QString haystack;
    haystack.reserve(size);
    for (const QString *part : parts) {
        haystack += *part;
        // The break keeps a keyword from matching across two fields: title "ab" and summary "cd"
        // do not match "bc".
        haystack += QLatin1Char('\n');
    }
    for (qsizetype i = 0; i < m_tags.size(); ++i) {
        if (i)
            haystack += QLatin1Char(' ');
        haystack += m_tags[i];
    }
    m_keywordHaystack = lowerForMatching(std::move(haystack));
    return *m_keywordHaystack;
}

// Answers whether needles[id] occurs in the search text and remembers it per item. The id must be
// a valid index into needles, and the needles must already be in lower case, since the text is and
// they are compared unchanged. The stamp identifies the list: a different list of the same length
// needs a new stamp, or the old answers are returned for it.
bool FeedItem::holdsKeyword(quint64 stamp, const QStringList &needles, qsizetype id) const {
    // A new stamp or length discards all remembered answers; the size test also ensures the array
    // has a slot for each needle.
    if (m_keywordStamp != stamp || m_keywordsFound.size() != needles.size()) {
        m_keywordStamp = stamp;
        m_keywordsFound = QByteArray(needles.size(), '\0');
    }
    // One byte per needle: 0 not looked up yet, 1 found, 2 not found. Storing 2 keeps a miss from
    // being searched again.
    char &state = m_keywordsFound.data()[id];
    if (state == 0)
        state = keywordHaystack().contains(needles[id]) ? 1 : 2;
    return state == 1;
}

// Gives the message's link, or an empty text when there is none to offer. A link that came with
// the message decides alone: if it fails the checks, no link is built from the ids in its place.
QString FeedItem::telegramMessageUrl() const {
    const QString given = m_messageUrl.trimmed();
    if (!given.isEmpty())
        return isSafeTelegramLink(given) && openableLink(given, LinkUse::message) ? given : QString();

    const QString chat = m_externalChatId.trimmed();
    // Only chat ids with this prefix are turned into a /c/ link; the four characters are cut off
    // below, so "-100123" gives channel "123".
    if (!chat.startsWith(QLatin1String("-100")))
        return QString();

    // The first medium's message id is preferred. An "album:" id is skipped because it is not used
    // as a message number, so an album without a media message id gets no link.
    QString messageNumber = m_media.isEmpty() ? QString() : m_media.first().messageId().trimmed();
    if (messageNumber.isEmpty() && !m_externalMessageId.startsWith(QLatin1String("album:"))) {
        // Takes what follows the last colon: "x:55" gives "55". Without a colon lastIndexOf
        // returns -1, so mid(0) keeps the whole id.
        const qsizetype colon = m_externalMessageId.lastIndexOf(QLatin1Char(':'));
        messageNumber = m_externalMessageId.mid(colon + 1).trimmed();
    }
    const QString channel = chat.mid(4);
    if (!isDecimalInteger(messageNumber) || !isDecimalInteger(channel))
        return QString();
    return QStringLiteral("https://") + kTelegramLinkHost + QStringLiteral("/c/") + channel +
           QLatin1Char('/') + messageNumber;
}

// An empty message URL passes through as an empty app link.
QString FeedItem::telegramMessageAppUrl() const {
    return telegramAppUrlForMessageUrl(telegramMessageUrl());
}

// ---- links

bool isTelegramWebHost(const QString &host) {
    const QString h = host.toLower();
    // Whole host names are compared, so a subdomain or a longer name that merely contains one of
    // them is refused.
    return h == QLatin1String("t.me") || h == QLatin1String("telegram.me");
}

bool isTelegramWebLink(const QUrl &url) {
    // Only the paths a message link has: those that give a chat or a message
    // in Telegram's own scheme.
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           url.userInfo().isEmpty() && url.port() == -1 && isTelegramWebHost(url.host()) &&
           !appLinkOfWebPath(url).isEmpty();
}

// Accepts the two link forms the helpers above build. It reads the parameters, builds the link
// anew and compares the spelling, so the rules for names and numbers stay in one place.
bool isTelegramAppLink(const QUrl &url) {
    if (!url.isValid() || url.scheme().compare(QLatin1String("tg"), Qt::CaseInsensitive) != 0 ||
        !url.userInfo().isEmpty() || url.port() != -1 || !url.path().isEmpty() || url.hasFragment())
        return false;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const QString host = url.host();
    QString rebuilt;
    // Position matters: "domain" has to come first and "post" second, with no further parameter,
    // as appLink writes them.
    if (host == QLatin1String("resolve") && (items.size() == 1 || items.size() == 2) &&
        items[0].first == QLatin1String("domain") &&
        (items.size() == 1 || items[1].first == QLatin1String("post")))
        rebuilt = resolveLink(items[0].second,
                              items.size() == 2 ? std::optional<QString>(items[1].second) : std::nullopt);
    else if (host == QLatin1String("privatepost") && items.size() == 2 &&
             items[0].first == QLatin1String("channel") && items[1].first == QLatin1String("post"))
        rebuilt = privatePostLink(items[0].second, items[1].second);
    // Spelled exactly as built here: no second encoding can mean something else.
    return !rebuilt.isEmpty() && rebuilt == url.toString(QUrl::FullyEncoded);
}

QString telegramAppUrlForMessageUrl(const QString &input) {
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return QString();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("tg"))
        return isTelegramAppLink(url) ? trimmed : QString();
    // Plain http is accepted here, unlike in isTelegramWebLink, because the web address itself is
    // not returned; only its path goes into the new link.
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        !isTelegramWebHost(url.host()))
        return QString();
    return appLinkOfWebPath(url);
}
