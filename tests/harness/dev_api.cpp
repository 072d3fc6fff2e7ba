/*
 * Answers the client's HTTP API from memory, so that tests and a local run need no real service.
 * The constructor registers the routes once through mount, and reset then clears the state and
 * seeds one sample account. A request with a bearer token goes through on, which finds the token's
 * user in m_tokens and m_users and hands that user's record to the handler; the handler reads or
 * edits the JSON kept there and answers with it. The methods for tests work on the same records,
 * so what they add shows up in the next answer. Those that add sample data also return the
 * matching realtime event and leave the sending to the caller.
 */
#include "dev_api.h"

#include "base/config/build_config.h"
#include "network/secure_transport_crypto.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>

#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <optional>

namespace {

QJsonObject items(const QList<QJsonObject> &list) {
    QJsonArray array;
    for (const QJsonObject &object : list)
        array.append(object);
    // The total is the length of the list passed in. A caller that passes one page of a longer
    // list has to write the full count over it, as the feed route does.
    return {{QStringLiteral("items"), array}, {QStringLiteral("total"), list.size()}};
}

// What a route registered through on answers when the request carries no known token; the handler
// is not run then.
DevReply unauthorized() {
    return DevReply::json({{QStringLiteral("error"), QStringLiteral("登录已失效，请重新登录。")}}, 401);
}

// The sample account's chats: the two sample channels and a group.
QList<QJsonObject> sampleDialogs() {
    return {QJsonObject{{QStringLiteral("chat_id"), QJsonValue(qint64(-1001234567890))},
                        {QStringLiteral("title"), QStringLiteral("远程工作机会")},
                        {QStringLiteral("chat_type"), QStringLiteral("channel")}},
            QJsonObject{{QStringLiteral("chat_id"), QJsonValue(qint64(-1009876543210))},
                        {QStringLiteral("title"), QStringLiteral("Open Source News")},
                        {QStringLiteral("chat_type"), QStringLiteral("channel")}},
            QJsonObject{{QStringLiteral("chat_id"), QJsonValue(qint64(-1005550001111))},
                        {QStringLiteral("title"), QStringLiteral("产品交流群")},
                        {QStringLiteral("username"), QStringLiteral("product_talk")},
                        {QStringLiteral("chat_type"), QStringLiteral("supergroup")}}};
}

// A list of whole numbers, as chat ids are.
bool isChatIdList(const QJsonValue &value) {
    // A missing field arrives as an undefined value, which is no array, so it is refused here as
    // well. An empty array passes and means that no chat is listened to.
    if (!value.isArray())
        return false;
    // JSON numbers are doubles, so a whole number is told by a round trip: 1.5 becomes 1 and
    // differs, while -1001234567890 comes back unchanged. Ids sent as strings are refused.
    for (const QJsonValue &id : value.toArray())
        if (!id.isDouble() || id.toDouble() != double(qint64(id.toDouble())))
            return false;
    return true;
}

DevReply notFound() {
    return DevReply::json({{QStringLiteral("error"), QStringLiteral("未找到。")}}, 404);
}

DevReply badRequest(const QString &message) {
    return DevReply::json({{QStringLiteral("error"), message}}, 400);
}

// The service's message keys are its Chinese source texts, which the client
// looks up in its translation tables: the key and the message are one text.
DevReply keyedError(int status, const QString &sourceText) {
    return DevReply::json(
        {{QStringLiteral("error"), sourceText}, {QStringLiteral("message_key"), sourceText}}, status);
}

// An object without an id gives 0, which the recipients route takes as the sign of a new entry.
qint64 idOf(const QJsonObject &object) {
    return qint64(object.value(QLatin1String("id")).toDouble());
}

// Reads a number out of the path. A missing argument or one that is no number gives 0, which then
// leads to a not-found answer in the lookups by id.
qint64 argId(const DevRequest &request, int index = 0) {
    return request.pathArgs.value(index).toLongLong();
}

// The pointer goes into the list itself, so changes made through it are stored. It holds only
// until the list gains or loses an entry; copy what is needed before that.
QJsonObject *findById(QList<QJsonObject> &list, qint64 id) {
    for (QJsonObject &object : list) {
        if (idOf(object) == id)
            return &object;
    }
    return nullptr;
}

// The time as UTC text with milliseconds, counted back from now: iso(0) is the present and
// iso(3600) an hour ago.
QString iso(qint64 secondsAgo) {
    return QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(Qt::ISODateWithMs);
}

// Copies the top level only: a nested object or array in the request replaces the stored one as a
// whole, and a null is stored as null instead of removing the key.
void merge(QJsonObject &target, const QJsonObject &changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it)
        target.insert(it.key(), it.value());
}

// Only the keys a request may set: the rest (the id, what the service
// derives) a request never changes.
void mergeOnly(QJsonObject &target, const QJsonObject &changes, std::initializer_list<QLatin1String> keys) {
    // Walks the permitted keys instead of the request's, so other keys are dropped without an
    // error and a permitted key that is absent keeps its stored value.
    for (const QLatin1String key : keys)
        if (changes.contains(key))
            target.insert(key, changes.value(key));
}

// Draws a picture from its arguments alone, so the same id, variant and size give the same image
// on every request. Variant 0 is a flat colour with a white square; other variants draw a
// landscape.
QByteArray samplePicture(qint64 id, int variant = 0, QSize size = QSize(96, 64)) {
    QImage image(size, QImage::Format_RGB32);
    // Spreads neighbouring ids over the colour circle so that pictures can be told apart: id 1001
    // gives hue 317 as variant 0 and hue 28 as variant 1.
    const int hue = int((id * 37 + variant * 71) % 360);
    if (variant == 0) {
        image.fill(QColor::fromHsv(hue, 120, 220));
    } else {
        // Numbered variants look like photographs: a sky, a sun and hills.
        QPainter sky(&image);
        // This first painter lives only inside the block. Qt allows one active painter on an
        // image, so it has to be gone before the second one opens below.
        QLinearGradient fill(0, 0, 0, size.height());
        fill.setColorAt(0, QColor::fromHsv(hue, 90, 245));
        fill.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 140, 170));
        sky.fillRect(image.rect(), fill);
    }
    // No text: the dev service runs without a GUI application, so no fonts.
    QPainter painter(&image);
    if (variant == 0) {
        painter.fillRect(QRect(8, 8, 24, 24), Qt::white);
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 244, 214, 230));
        // A fifth of the height, but at least 8 px, so that the sun can still be seen in a very
        // small picture.
        const int side = qMax(8, size.height() / 5);
        painter.drawEllipse(QRect(size.width() * 2 / 3, size.height() / 6, side, side));
        painter.setBrush(QColor::fromHsv((hue + 120) % 360, 110, 120));
        QPolygon hills;
        // The corners are fractions of the size, so the outline fits each shape asked for. At 800
        // x 600 the ridge runs through (0,450), (266,300), (480,450), (640,360) and (800,400); the
        // first and last points are the bottom corners, which close the shape.
        hills << QPoint(0, size.height()) << QPoint(0, size.height() * 3 / 4)
              << QPoint(size.width() / 3, size.height() / 2)
              << QPoint(size.width() * 3 / 5, size.height() * 3 / 4)
              << QPoint(size.width() * 4 / 5, size.height() * 3 / 5)
              << QPoint(size.width(), size.height() * 2 / 3) << QPoint(size.width(), size.height());
        painter.drawPolygon(hills);
    }
    // Ends the drawing before the image is read for saving, since the painter may still hold work
    // back until then.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The two channels the sample subscriptions watch.
struct SampleChat {
    // The full chat id with its -100 prefix, as the records carry it; messageUrl strips the
    // prefix. The name and tag are UTF-8 and must be read with fromUtf8.
    qint64 id;
    const char *name;
    const char *tag;
};
constexpr SampleChat kJobsChat{-1001234567890, "远程工作机会", "招聘"};
constexpr SampleChat kNewsChat{-1009876543210, "Open Source News", "release"};

QString messageUrl(const SampleChat &chat, qint64 messageId) {
    // Private message links use the channel number without the -100 prefix. For the jobs channel,
    // 1001234567890 - 1000000000000 leaves 1234567890.
    return QStringLiteral("https://t.me/c/%1/%2")
        .arg(QString::number(-chat.id - 1000000000000))
        .arg(messageId);
}

QJsonObject sampleItem(qint64 id, const SampleChat &chat, qint64 messageId, const QString &text, int views,
                       qint64 secondsAgo) {
    // Builds the fields that the sample messages share; callers add media, entities and the like
    // afterwards. The chat id is stored as a string because the feed route compares it with the
    // subscription's source_chat_id, which is a string too. A message is collected 30 seconds
    // after it was published, so one published 60 seconds ago was collected 30 seconds ago.
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("external_chat_id"), QString::number(chat.id)},
                       {QStringLiteral("external_chat_name"), QString::fromUtf8(chat.name)},
                       {QStringLiteral("external_message_id"), QString::number(messageId)},
                       {QStringLiteral("chat_type"), QStringLiteral("channel")},
                       {QStringLiteral("message_url"), messageUrl(chat, messageId)},
                       {QStringLiteral("content_text"), text},
                       {QStringLiteral("tags"), QJsonArray{QString::fromUtf8(chat.tag)}},
                       {QStringLiteral("views"), views},
                       {QStringLiteral("published_at"), iso(secondsAgo)},
                       {QStringLiteral("collected_at"), iso(secondsAgo - 30)}};
}

// Used twice: it is the number of short messages seeded, and shortSampleItem takes it as the index
// from which pictures become large.
constexpr int kShortSampleItems = 25;
// Must match the switch in richSampleItem, which has cases 0 to 9 and a default for the last kind.
// A new kind needs its own case and a higher count here, or the modulo never reaches it.
constexpr int kRichSampleKinds = 11;

// shortSampleItem picks from these with i % 5, so a change in the number of texts needs a change
// there as well.
const char *const kShortTexts[] = {
    "远程招聘：后端工程师（Go / Rust），全职，时区灵活。",
    "Release 2.4 is out: faster sync and a new plugin API.",
    "招聘 UI 设计师，支持 remote，作品集请私信。",
    "Weekly digest: three new releases and a security fix.",
    "我们正在招聘测试工程师，可远程。",
};

// Where the service says an item's media are; the client asks the feed-media
// path for them. "n" is the medium's place in its message, from 1.
QString itemMediaUrl(qint64 itemId, const QString &query) {
    // The query is what the feed-media route later reads: "n", "size" and "variant" decide there
    // which picture or file is drawn or sent.
    return QStringLiteral("/api/v1/web/item-media/%1?%2").arg(itemId).arg(query);
}

QJsonObject pictureMedia(qint64 itemId, qint64 messageId, int n, QSize size,
                         const QString &type = QStringLiteral("photo")) {
    // The size stands both in the record and in the address, so the picture that is served has the
    // dimensions the record announces, for example n=1&size=1280x960. The route limits each side
    // to 4096, so keep sample sizes below that.
    return QJsonObject{
        {QStringLiteral("type"), type},
        {QStringLiteral("message_id"), messageId},
        {QStringLiteral("width"), size.width()},
        {QStringLiteral("height"), size.height()},
        {QStringLiteral("mime_type"), QStringLiteral("image/png")},
        {QStringLiteral("media_url"),
         itemMediaUrl(itemId,
                      QStringLiteral("n=%1&size=%2x%3").arg(n).arg(size.width()).arg(size.height()))}};
}

// The i-th short sample message: the two channels in turn, every fourth with
// a picture: a small one among the first, of a camera's or a screen's size
// in the older messages a longer feed adds.
QJsonObject shortSampleItem(qint64 id, int i, qint64 messageId, qint64 secondsAgo) {
    // Even positions go to the jobs channel and odd ones to the news channel, so each of the two
    // sample subscriptions matches about half of these messages.
    const SampleChat &chat = i % 2 == 0 ? kJobsChat : kNewsChat;
    // Views rise by 7 with each position, so the cards differ: position 3 shows 141.
    QJsonObject item =
        sampleItem(id, chat, messageId, QString::fromUtf8(kShortTexts[i % 5]), 120 + i * 7, secondsAgo);
    if (i % 4 == 0 && i >= kShortSampleItems) {
        // Runs for positions from 25 on that divide by four, so 28 is the first: 28 / 4 is 7, and
        // 7 % 3 picks 1920 x 1080. The three sizes then take turns.
        const QSize sizes[] = {QSize(1280, 960), QSize(1920, 1080), QSize(2048, 1536)};
        item.insert(QStringLiteral("media"), QJsonArray{pictureMedia(id, messageId, 1, sizes[i / 4 % 3])});
    } else if (i % 4 == 0) {
        // This address carries no size, so the feed-media route falls back to its default of 96 x
        // 64. The width and height written here have to agree with that default.
        item.insert(
            QStringLiteral("media"),
            QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("photo")},
                                   {QStringLiteral("width"), 96},
                                   {QStringLiteral("height"), 64},
                                   {QStringLiteral("mime_type"), QStringLiteral("image/png")},
                                   {QStringLiteral("media_url"),
                                    QStringLiteral("/api/v1/web/item-media/%1?variant=full").arg(id)}}});
    }
    return item;
}

// A video or an animation; its cover, when it has one, is a picture of its shape.
QJsonObject videoMedia(qint64 itemId, qint64 messageId, const QString &type, QSize size, int duration,
                       qint64 bytes, bool cover, bool playable) {
    // The address asks for the file of medium 1, and the route looks up the MIME type of that
    // medium in the item. The video therefore has to be the first entry in its item's media array.
    QJsonObject media{
        {QStringLiteral("type"), type},
        {QStringLiteral("message_id"), messageId},
        {QStringLiteral("mime_type"), QStringLiteral("video/mp4")},
        {QStringLiteral("width"), size.width()},
        {QStringLiteral("height"), size.height()},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("size"), bytes},
        {QStringLiteral("playable"), playable},
        {QStringLiteral("media_url"), itemMediaUrl(itemId, QStringLiteral("variant=file&n=1"))}};
    if (cover) {
        // Fits the cover into a 640 x 640 box in the video's own proportions: 1280 x 720 becomes
        // 640 x 360. A smaller video is scaled up in the same way, so 480 x 270 gives 640 x 360
        // too.
        const QSize shown = size.scaled(640, 640, Qt::KeepAspectRatio);
        // The route has no special case for "thumb": the request falls through to the drawn
        // picture, which takes n and size from this query.
        media.insert(
            QStringLiteral("thumbnail_url"),
            itemMediaUrl(
                itemId,
                QStringLiteral("variant=thumb&n=1&size=%1x%2").arg(shown.width()).arg(shown.height())));
    }
    return media;
}

// A medium shown as a card: a file, a voice message or audio.
QJsonObject fileMedia(qint64 itemId, qint64 messageId, const QString &type, const QString &mimeType,
                      const QString &fileName, qint64 bytes, int duration) {
    // As with videos, the address names medium 1, so this must be the item's first medium for the
    // file to be found.
    QJsonObject media{
        {QStringLiteral("type"), type},
        {QStringLiteral("message_id"), messageId},
        {QStringLiteral("mime_type"), mimeType},
        {QStringLiteral("size"), bytes},
        {QStringLiteral("media_url"), itemMediaUrl(itemId, QStringLiteral("variant=file&n=1"))}};
    // An empty name or a duration of 0 leaves the key out altogether instead of sending an empty
    // value. The PDF sample has no duration, and the voice message has no file name.
    if (!fileName.isEmpty())
        media.insert(QStringLiteral("file_name"), fileName);
    if (duration > 0)
        media.insert(QStringLiteral("duration"), duration);
    return media;
}

// The first bytes of a file of this type, so that it is what it says; the
// dev service has no real videos or documents to give.
QByteArray sampleFileBytes(const QString &mimeType) {
    // The type comes from the item's own record, so a sample with a new MIME type needs a branch
    // here. Otherwise it is answered with 64 zero bytes under that type.
    if (mimeType == QLatin1String("video/mp4"))
        return QByteArray::fromHex("0000001c6674797069736f6d0000020069736f6d69736f326d703431");
    if (mimeType == QLatin1String("application/pdf"))
        return QByteArrayLiteral(
            "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
    if (mimeType == QLatin1String("audio/ogg"))
        return QByteArrayLiteral("OggS") + QByteArray(23, '\0');
    if (mimeType == QLatin1String("audio/mpeg"))
        return QByteArrayLiteral("ID3\x04") + QByteArray(6, '\0');
    return QByteArray(64, '\0');
}

// Turns each phrase into an offset and a length within the text. Both count UTF-16 units, as
// QString does and as Telegram's entities do: "Release 2.5 is out" at the start of the notes gives
// offset 0 and length 18.
QJsonArray entities(const QString &text, std::initializer_list<std::pair<const char *, QString>> spans) {
    QJsonArray out;
    for (const auto &[type, part] : spans) {
        // Finds the first place only, so a phrase that occurs twice is marked once. Choose phrases
        // whose first occurrence is the one to mark.
        const qsizetype at = text.indexOf(part);
        // A phrase that is not in the text is left out without a warning, so a change of wording
        // in a sample text can make its formatting vanish.
        if (at < 0)
            continue;
        out.append(QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)},
                               {QStringLiteral("offset"), at},
                               {QStringLiteral("length"), part.size()}});
    }
    return out;
}

// richSampleItem marks the headings, the address, the link and the hashtags of this post by their
// exact wording. A change to one of those phrases here has to be made there too.
const char kLongJobPost[] =
    "【远程招聘】资深后端工程师（Go / Rust）\n\n"
    "我们是一家专注开发者工具的小团队，成员分布在上海、成都、新加坡和柏林，全员远程，已经稳定运营五年。"
    "现招聘两名资深后端工程师，负责同步服务与插件平台的设计与实现。\n\n"
    "岗位职责：\n"
    "1. 设计并实现高可用的消息同步服务，支撑每天上亿条事件的写入与分发；\n"
    "2. 维护插件平台的 API 与权限模型，和前端、客户端同事一起定义接口；\n"
    "3. 参与代码评审、故障复盘与值班，持续改进可观测性与发布流程；\n"
    "4. 为开源社区撰写技术文档，回答开发者在论坛和 GitHub 上的问题。\n\n"
    "任职要求：\n"
    "- 五年以上后端开发经验，精通 Go 或 Rust 中的至少一门；\n"
    "- 熟悉 PostgreSQL、Redis 与消息队列，了解分布式一致性的常见做法；\n"
    "- 有在 Kubernetes 上运行生产服务的经验，能独立排查性能问题；\n"
    "- 良好的书面沟通能力，习惯用文档推动异步协作；\n"
    "- 英语可作为工作语言者优先。\n\n"
    "我们提供：\n"
    "- 有竞争力的薪资与期权，按季度发放远程办公补贴；\n"
    "- 灵活的工作时间，核心协作时段为北京时间 14:00-18:00；\n"
    "- 每年一次线下团建，以及两周带薪学习假；\n"
    "- 顶配的开发设备，和一个真正重视工程质量的团队。\n\n"
    "投递方式：请将简历与作品链接发送至 jobs@example.com，邮件标题注明「后端工程师 - 姓名」。"
    "详细介绍见 https://example.com/jobs/backend ，我们会在五个工作日内回复每一位候选人。\n\n"
    "#招聘 #远程 #后端";

// The English counterpart, with the same tie: the bold headings, the key name, the link and the
// hashtags are looked up in this text word for word by richSampleItem.
const char kLongReleaseNotes[] =
    "Release 2.5 is out, the biggest update this year.\n\n"
    "Highlights:\n"
    "- Sync is up to three times faster on large workspaces: the server now streams changes in batches "
    "and the client applies them without blocking the interface.\n"
    "- The plugin API reaches version 1.0. Plugins can add panels, commands and settings pages, and they "
    "run in a sandbox of their own with explicit permissions.\n"
    "- Offline mode keeps the last 30 days of data on the device and resolves conflicts when the "
    "connection comes back.\n"
    "- A new command palette (Ctrl+K) finds any page, setting or action by its name.\n\n"
    "Fixes:\n"
    "- Notifications no longer arrive twice after the laptop wakes from sleep.\n"
    "- Long file names are shortened in the middle instead of at the end, so the extension stays "
    "visible.\n"
    "- Dragging several items between folders keeps their order.\n"
    "- The search index is rebuilt in the background after an upgrade instead of at start-up.\n\n"
    "Breaking changes:\n"
    "- The old webhook format (v1) is gone. Move to v2 before upgrading; the guide walks through every "
    "field.\n"
    "- Plugins built for the 0.x API must be rebuilt against 1.0.\n\n"
    "Thanks to the 64 contributors who sent patches for this release, and to everyone who tested the "
    "beta builds. Full changelog and migration guide: https://example.com/releases/2.5\n\n"
    "#release #changelog";

// The system notifications that pushes bring, in turn; texts the client's
// tables and patterns know.
struct SampleNotice {
    // The title and body are UTF-8. The category, tone and action are read as Latin-1, so they
    // have to stay plain ASCII.
    const char *title;
    const char *body;
    const char *category;
    const char *tone;
    const char *action;
};
// addSampleSystemNotification walks through these by a counter and starts again at the first after
// the last. The array may grow without other changes, because its size is taken from the array.
constexpr SampleNotice kSampleNotices[] = {
    {"订阅已开启", "2 个订阅已开启，命中后会按 Bot 优先、App 推送兜底的规则提醒。", "subscription", "success",
     "subscriptions"},
    {"API 详情", "1 个账号正在监听，1 组 API 凭证可用。", "telegram_api", "info", "telegram_api"},
    {"Telegram Bot 转发", "ostrel_demo_bot 当前状态：接收账号未启用。", "notify_bot", "error", "notify_bot"},
    {"App 推送", "当前通知时段 09:00-22:00，免打扰 23:00-07:00。", "push", "warning", "app_push"},
};

// The file part of a multipart/form-data body: its name and bytes.
bool multipartFile(const DevRequest &request, QString *fileName, QByteArray *data) {
    // Reads the first part of the body only; further parts are ignored. False means that the
    // boundary, the blank line after the part's headers or the closing delimiter was not found,
    // and the outputs are left as they were.
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return false;
    // Delimiter lines in the body start with two dashes in front of the boundary value. The header
    // may put that value in quotes, which do not belong to it and are removed.
    QByteArray boundary = "--" + type.mid(at + 9).trimmed().replace('"', "");
    const QByteArray &body = request.rawBody;
    const qsizetype start = body.indexOf(boundary);
    const qsizetype headEnd = body.indexOf("\r\n\r\n", start);
    // The line break before the closing delimiter belongs to the delimiter. Searching for both
    // together keeps those two bytes out of the file's data.
    const qsizetype end = body.indexOf("\r\n" + boundary, headEnd);
    if (start < 0 || headEnd < 0 || end < 0)
        return false;
    // From the opening delimiter up to the blank line: the part's own headers, which hold the file
    // name. A part without a name still yields its data, and the caller's name stays unchanged.
    const QByteArray head = body.mid(start, headEnd - start);
    const qsizetype nameAt = head.indexOf("filename=\"");
    if (nameAt >= 0) {
        // Ten is the length of the searched text, so the scan starts at the first character of the
        // name. A backslash skips the character after it, so an escaped quote does not end the
        // name; the backslash itself stays in the result.
        qsizetype nameEnd = nameAt + 10;
        while (nameEnd < head.size() && head[nameEnd] != '"')
            nameEnd += head[nameEnd] == '\\' ? 2 : 1;
        *fileName = QString::fromUtf8(head.mid(nameAt + 10, nameEnd - nameAt - 10));
    }
    *data = body.mid(headEnd + 4, end - headEnd - 4);
    return true;
}

} // namespace

DevApi::DevApi(DevService *service, QString samplePassword)
    : m_service(service), m_samplePassword(std::move(samplePassword)) {
    // Routes are registered once here, while reset can run again later without touching them. The
    // handlers and the token check below keep a pointer to this object, so it has to live as long
    // as the service may call them.
    mount();
    reset();
    // The realtime socket signs in with the same tokens as the API.
    m_service->setTokenValidator([this](const QString &token) { return m_tokens.contains(token); });
}

void DevApi::reset() {
    // Brings the data back to the sample state. The routes stay, and so do the choice of an empty
    // sample and the two-step password, so a test can set those first and reset afterwards.
    m_users.clear();
    // Tokens issued before the reset stop working: a client that still holds one gets the 401
    // answer and has to sign in again.
    m_tokens.clear();
    m_codes.clear();
    // Uploads are numbered by their place in this list, so clearing it makes the next upload
    // number 1 again.
    m_uploads.clear();
    m_uploadNames.clear();
    m_uploadFaults.clear();
    m_lastId = 1000;
    m_samplePushes = 0;
    m_sampleNotices = 0;
    m_dialogsListKey = QStringLiteral("items");
    // createUser returns a reference into m_users, and seed fills that record in place. Seeding
    // adds no second user while the reference is in use.
    seed(createUser(kSampleEmail, m_samplePassword, QStringLiteral("email")));
}

QString DevApi::issueSampleToken() {
    const UserData *user = sampleUser();
    // The sample account can be gone, since the account route deletes it like any other. The
    // caller then gets an empty string instead of a token.
    if (!user)
        return {};
    // Sixteen random bytes make 32 hex digits, so a token is 36 characters long with its prefix.
    const QString token =
        QStringLiteral("dev-") + QString::fromLatin1(SecureTransportCrypto::randomBytes(16).toHex());
    // The token maps to the user's id and not to the record, so the data is looked up afresh on
    // each request. Several tokens may point to one user at the same time.
    m_tokens.insert(token, idOf(user->user));
    return token;
}

int DevApi::feedItemCount(const QString &token) const {
    // Goes from token to user id to record. A token that is not known finds no user and counts as
    // an empty feed, so a result of 0 does not tell the two apart.
    const auto user = m_users.constFind(m_tokens.value(token));
    return user == m_users.constEnd() ? 0 : int(user->feed.size());
}

void DevApi::addFeedItem(const QString &token, const QJsonObject &item) {
    // New items go to the front because the feed is kept newest first and the route pages through
    // it in stored order. The item is stored as given, so it should bring its own id. An unknown
    // token changes nothing.
    auto user = m_users.find(m_tokens.value(token));
    if (user != m_users.end())
        user->feed.prepend(item);
}

void DevApi::setTelegramDialogs(const QString &token, qint64 accountId, const QList<QJsonObject> &dialogs) {
    // Replaces the chat list of one account. Once an entry exists, even an empty one, the dialogs
    // route answers from it and no longer from the built-in sample chats.
    auto user = m_users.find(m_tokens.value(token));
    if (user != m_users.end())
        user->dialogs.insert(accountId, dialogs);
}

void DevApi::addNotifyBotRoute(const QString &token, qint64 telegramChatId, qint64 notifyBotId) {
    // Adds the route as it is. Unlike the PATCH route, this neither checks that the bot exists nor
    // removes an earlier route of the same chat.
    auto user = m_users.find(m_tokens.value(token));
    if (user != m_users.end())
        user->routes.append(QJsonObject{{QStringLiteral("id"), nextId()},
                                        {QStringLiteral("telegram_chat_id"), QJsonValue(telegramChatId)},
                                        {QStringLiteral("notify_bot_id"), QJsonValue(notifyBotId)}});
}

void DevApi::addSystemNotification(const QString &token, const QJsonObject &notification) {
    // Put at the front, as the list runs from newest to oldest. Without a read_at the notification
    // counts as unread.
    auto user = m_users.find(m_tokens.value(token));
    if (user != m_users.end())
        user->systemNotifications.prepend(notification);
}

DevApi::UserData &DevApi::createUser(const QString &email, const QString &password, const QString &source) {
    const qint64 id = nextId();
    // The index operator creates the empty record, and the reference to it is what the caller gets
    // back. The record is stored before its fields are filled in.
    UserData &data = m_users[id];
    // The part before the at sign serves as both display name and user name: demo@host gives demo.
    const QString name = email.section(QLatin1Char('@'), 0, 0);
    // An empty password means that the account came from a code or from another provider. E-mail
    // login is then marked as off, and the login route refuses such an account.
    data.user = QJsonObject{{QStringLiteral("id"), id},
                            {QStringLiteral("email"), email},
                            {QStringLiteral("login_email"), email},
                            {QStringLiteral("email_login_enabled"), !password.isEmpty()},
                            {QStringLiteral("display_name"), name},
                            {QStringLiteral("username"), name},
                            {QStringLiteral("auth_source"), source},
                            {QStringLiteral("preferred_language"), QString()}};
    data.password = password;
    data.push = QJsonObject{{QStringLiteral("is_enabled"), true},
                            {QStringLiteral("notify_start"), QStringLiteral("00:00")},
                            {QStringLiteral("notify_end"), QStringLiteral("00:00")},
                            {QStringLiteral("dnd_enabled"), false}};
    return data;
}

void DevApi::seed(UserData &user) {
    // A picture served outside the API, as a profile photo host would.
    user.user.insert(QStringLiteral("photo_url"), QStringLiteral("/static/avatars/%1").arg(idOf(user.user)));
    // The feed route matches a subscription by its source_chat_id, compared as text with an item's
    // external_chat_id. Both are written from the same channel constants, so each subscription
    // finds its messages.
    const qint64 subscriptionA = nextId();
    user.subscriptions = {
        {{QStringLiteral("id"), subscriptionA},
         {QStringLiteral("keywords"), QJsonArray{QStringLiteral("招聘"), QStringLiteral("remote")}},
         {QStringLiteral("source_chat_id"), QString::number(kJobsChat.id)},
         {QStringLiteral("source_chat_title"), QString::fromUtf8(kJobsChat.name)},
         {QStringLiteral("is_enabled"), true}},
        {{QStringLiteral("id"), nextId()},
         {QStringLiteral("keywords"), QJsonArray{QStringLiteral("发布"), QStringLiteral("release")}},
         {QStringLiteral("source_chat_id"), QString::number(kNewsChat.id)},
         {QStringLiteral("source_chat_title"), QString::fromUtf8(kNewsChat.name)},
         {QStringLiteral("is_enabled"), true}},
    };
    // Ten minutes lie between neighbours: position 0 is one minute old and position 24 is 14460
    // seconds old. Appending in this order keeps the newest first.
    for (int i = 0; i < kShortSampleItems; ++i)
        user.feed.append(shortSampleItem(nextId(), i, 5000 + i, 600 * i + 60));
    // The short messages used the numbers 5000 to 5024. Later items count on from here, so the
    // first richer one takes 5025 and no number is used twice.
    m_lastMessageId = 5000 + kShortSampleItems - 1;
    // The three ids are drawn here and not in seedTelegram, because that step can be skipped while
    // the support data still needs an account id to refer to.
    const qint64 apiId = nextId();
    const qint64 accountId = nextId();
    const qint64 botId = nextId();
    seedTelegram(user, apiId, accountId, botId);
    seedSystemNotifications(user);
    seedSupport(user, accountId);

    // One message of each richer kind, older than the short ones and a
    // minute apart, so that the first page and its order stay as they were.
    const qint64 oldest = 600 * (kShortSampleItems - 1) + 60;
    // The last short message is 14460 seconds old, so kind 0 is 14520 and kind 10 is 15120 seconds
    // old. One item of each kind stands behind the short ones.
    for (int kind = 0; kind < kRichSampleKinds; ++kind)
        user.feed.append(richSampleItem(kind, oldest + 60 * (kind + 1)));
}

void DevApi::seedTelegram(UserData &user, qint64 apiId, qint64 accountId, qint64 botId) {
    // An empty sample has no credentials, accounts, bots or recipients. The subscriptions, the
    // feed, the notifications and the support chats are seeded either way.
    if (m_emptySample)
        return;
    user.telegramApis = {{{QStringLiteral("id"), apiId},
                          {QStringLiteral("name"), QStringLiteral("主账号")},
                          {QStringLiteral("username"), QStringLiteral("demo_listener")},
                          {QStringLiteral("api_id"), 123456},
                          {QStringLiteral("phone"), QStringLiteral("+8613800000000")},
                          {QStringLiteral("remark"), QString()}}};
    // tg_api_id repeats the api_id of the credential above, and that number is what ties the two
    // together. Deleting the credential finds its accounts by it, so the values must stay equal.
    user.telegramAccounts = {{{QStringLiteral("id"), accountId},
                              {QStringLiteral("name"), QStringLiteral("主账号")},
                              {QStringLiteral("tg_api_id"), 123456},
                              {QStringLiteral("tg_phone"), QStringLiteral("+8613800000000")},
                              {QStringLiteral("status"), QStringLiteral("running")},
                              {QStringLiteral("login_status"), QStringLiteral("authorized")},
                              {QStringLiteral("authorized"), true},
                              {QStringLiteral("running"), true},
                              {QStringLiteral("listen_chat_ids"),
                               QJsonArray{QJsonValue(kJobsChat.id), QJsonValue(kNewsChat.id)}}}};
    // The two recipient counts are written by hand here and have to agree with the single linked
    // and enabled recipient below. Later changes to the bot or its recipients compute them anew
    // through recountBot.
    user.notifyBots = {{{QStringLiteral("id"), botId},
                        {QStringLiteral("is_default"), true},
                        {QStringLiteral("is_enabled"), true},
                        {QStringLiteral("has_bot_token"), true},
                        {QStringLiteral("bot_username"), QStringLiteral("ostrel_demo_bot")},
                        {QStringLiteral("status"), QStringLiteral("ok")},
                        {QStringLiteral("notify_start"), QStringLiteral("00:00")},
                        {QStringLiteral("notify_end"), QStringLiteral("00:00")},
                        {QStringLiteral("linked_recipient_count"), 1},
                        {QStringLiteral("enabled_linked_recipient_count"), 1}}};
    // Recipients are kept beside the bots, under the bot's id. A chat_id that is not blank is what
    // makes a recipient count as linked; the user name alone does not.
    user.recipients[botId] = {{{QStringLiteral("id"), nextId()},
                               {QStringLiteral("notify_bot_id"), botId},
                               {QStringLiteral("chat_id"), QStringLiteral("100200300")},
                               {QStringLiteral("recipient_username"), QStringLiteral("demo_owner")},
                               {QStringLiteral("label"), QStringLiteral("我自己")},
                               {QStringLiteral("is_enabled"), true},
                               {QStringLiteral("is_linked"), true},
                               {QStringLiteral("sort_order"), 0}}};
}

// A notification is unread while it has no read_at. Only one of these five has that field, so the
// unread count starts at 4. The last one carries no action_type, which gives the client a
// notification without a target.
void DevApi::seedSystemNotifications(UserData &user) {
    // Newest first, one per tone and action; the App push one is read.
    user.systemNotifications = {
        {{QStringLiteral("id"), nextId()},
         {QStringLiteral("title"), QStringLiteral("订阅已开启")},
         {QStringLiteral("body"),
          QStringLiteral("2 个订阅已开启，命中后会按 Bot 优先、App 推送兜底的规则提醒。")},
         {QStringLiteral("category"), QStringLiteral("subscription")},
         {QStringLiteral("tone"), QStringLiteral("success")},
         {QStringLiteral("action_type"), QStringLiteral("subscriptions")},
         {QStringLiteral("created_at"), iso(900)}},
        {{QStringLiteral("id"), nextId()},
         {QStringLiteral("title"), QStringLiteral("Telegram Bot 转发")},
         {QStringLiteral("body"), QStringLiteral("ostrel_demo_bot 当前状态：接收账号未启用。")},
         {QStringLiteral("category"), QStringLiteral("notify_bot")},
         {QStringLiteral("tone"), QStringLiteral("error")},
         {QStringLiteral("action_type"), QStringLiteral("notify_bot")},
         {QStringLiteral("created_at"), iso(2400)}},
        {{QStringLiteral("id"), nextId()},
         {QStringLiteral("title"), QStringLiteral("API 详情")},
         {QStringLiteral("body"), QStringLiteral("主账号 当前无法监听：未登录。")},
         {QStringLiteral("category"), QStringLiteral("telegram_api")},
         {QStringLiteral("tone"), QStringLiteral("warning")},
         {QStringLiteral("action_type"), QStringLiteral("telegram_api")},
         {QStringLiteral("created_at"), iso(3600)}},
        {{QStringLiteral("id"), nextId()},
         {QStringLiteral("title"), QStringLiteral("App 推送")},
         {QStringLiteral("body"), QStringLiteral("App 推送 已开启，通知时段 09:00-22:00。")},
         {QStringLiteral("category"), QStringLiteral("push")},
         {QStringLiteral("tone"), QStringLiteral("info")},
         {QStringLiteral("action_type"), QStringLiteral("app_push")},
         {QStringLiteral("read_at"), iso(1800)},
         {QStringLiteral("created_at"), iso(5400)}},
        {{QStringLiteral("id"), nextId()},
         {QStringLiteral("title"), QStringLiteral("欢迎使用")},
         {QStringLiteral("body"), QStringLiteral("您的监听账号已连接。")},
         {QStringLiteral("category"), QStringLiteral("system")},
         {QStringLiteral("tone"), QStringLiteral("info")},
         {QStringLiteral("created_at"), iso(7200)}},
    };
}

QList<QJsonObject> DevApi::sampleUserFeedback() const {
    // The sample user is known by the e-mail address alone. The result is a copy of the stored
    // request bodies in the order they came in, and it is empty when no such user exists.
    for (const UserData &user : m_users)
        if (user.user.value(QLatin1String("email")).toString() == kSampleEmail)
            return user.feedback;
    return {};
}

QJsonObject DevApi::sampleUserRecord() const {
    // Hands out a copy of the user object, so a test can look at what a profile or sign-in route
    // changed without being able to change it itself. An empty object means that the account is
    // gone.
    for (const UserData &user : m_users)
        if (user.user.value(QLatin1String("email")).toString() == kSampleEmail)
            return user.user;
    return {};
}

qint64 DevApi::addNotifyBot(const QString &token, QJsonObject bot, const QList<QJsonObject> &recipients,
                            std::optional<RelayTotals> week) {
    // Minus one stands for an unknown token, so the lookup cannot land on a real user. The method
    // then returns 0 and stores nothing.
    auto user = m_users.find(m_tokens.value(token, -1));
    if (user == m_users.end())
        return 0;
    // An id that the caller supplied is kept; otherwise one is drawn. The same rule holds for the
    // recipients below.
    if (!bot.contains(QLatin1String("id")))
        bot.insert(QStringLiteral("id"), nextId());
    const qint64 id = idOf(bot);
    // Stored as given, without a recount, so a caller who wants the linked counts or can_receive
    // to fit the recipients has to pass fitting values.
    user->notifyBots.append(bot);
    QList<QJsonObject> list;
    for (QJsonObject recipient : recipients) {
        if (!recipient.contains(QLatin1String("id")))
            recipient.insert(QStringLiteral("id"), nextId());
        // Written over whatever the caller had, so that each recipient points to the bot it is
        // stored under. The loop works on copies, and the caller's list stays as it was.
        recipient.insert(QStringLiteral("notify_bot_id"), id);
        list.append(recipient);
    }
    user->recipients[id] = list;
    // Totals given here replace the 7-day figures of the stats route for this bot. Without them
    // the route answers with its fixed numbers.
    if (week)
        user->weekTotals[id] = *week;
    return id;
}

QList<qint64> DevApi::addSampleRelayBots(const QString &token) {
    QList<qint64> ids;
    // A bot in full use: a token, two linked recipients that match both counts, and week totals
    // that add up, 42 messages being 40 sent and 2 failed.
    ids.append(addNotifyBot(token,
                            {{QStringLiteral("is_enabled"), true},
                             {QStringLiteral("has_bot_token"), true},
                             {QStringLiteral("bot_username"), QStringLiteral("team_alerts_bot")},
                             {QStringLiteral("can_receive"), true},
                             {QStringLiteral("linked_recipient_count"), 2},
                             {QStringLiteral("enabled_linked_recipient_count"), 2}},
                            {{{QStringLiteral("chat_id"), QStringLiteral("200300400")},
                              {QStringLiteral("recipient_username"), QStringLiteral("ops_lead")},
                              {QStringLiteral("is_enabled"), true},
                              {QStringLiteral("is_linked"), true}},
                             {{QStringLiteral("chat_id"), QStringLiteral("200300401")},
                              {QStringLiteral("recipient_username"), QStringLiteral("sales_desk")},
                              {QStringLiteral("is_enabled"), true},
                              {QStringLiteral("is_linked"), true}}},
                            RelayTotals{42, 40, 2}));
    // The opposite case: no token, no name, no recipients and zero totals. With an unknown token
    // both calls store nothing and the list holds two zeros.
    ids.append(addNotifyBot(token,
                            {{QStringLiteral("is_enabled"), false},
                             {QStringLiteral("has_bot_token"), false},
                             {QStringLiteral("bot_username"), QString()}},
                            {}, RelayTotals{0, 0, 0}));
    return ids;
}

void DevApi::removeNotifyBots(const QString &token) {
    auto user = m_users.find(m_tokens.value(token, -1));
    if (user == m_users.end())
        return;
    // The recipients and week totals are kept under the bot ids, so they go together with the
    // bots. The bots of single credentials live in another list and stay.
    user->notifyBots.clear();
    user->recipients.clear();
    user->weekTotals.clear();
}

int DevApi::notifyBotCount(const QString &token) const {
    // Counts the relay bots only. The list route also shows the credentials' own bots, so its
    // total can be higher than this number.
    const auto user = m_users.constFind(m_tokens.value(token, -1));
    return user == m_users.constEnd() ? 0 : int(user->notifyBots.size());
}

QList<QJsonObject> DevApi::notifyBots(const QString &token) const {
    // Returns a copy, relay bots only; changing it does not change the service. An unknown token
    // gives an empty list.
    const auto user = m_users.constFind(m_tokens.value(token, -1));
    return user == m_users.constEnd() ? QList<QJsonObject>() : user->notifyBots;
}

DevApi::UserData *DevApi::sampleUser() {
    // Goes by the current e-mail address. An account that was bound to another address is no
    // longer found, and the methods that add sample data then do nothing. The pointer goes into
    // m_users and should not be kept beyond the call.
    for (UserData &user : m_users) {
        if (user.user.value(QLatin1String("email")).toString() == kSampleEmail)
            return &user;
    }
    return nullptr;
}

bool DevApi::isSampleUserToken(const QString &token) const {
    // False for an unknown token as well as for another user's token.
    const auto user = m_users.constFind(m_tokens.value(token, -1));
    return user != m_users.constEnd() && user->user.value(QLatin1String("email")).toString() == kSampleEmail;
}

QJsonObject DevApi::richSampleItem(int kind, qint64 secondsAgo) {
    // Both numbers are taken before the kind is known, so each item uses up one id and at least
    // one message number.
    const qint64 id = nextId();
    const qint64 message = ++m_lastMessageId;
    // The modulo lets addSampleFeedItem pass a counter that keeps growing: 11 is the album again,
    // 12 the video.
    switch (kind % kRichSampleKinds) {
    case 0: { // an album: three pictures, one Telegram message each
        QJsonObject item = sampleItem(id, kNewsChat, message,
                                      QStringLiteral("Release 2.5 screenshots: the new dashboard, the plugin "
                                                     "list and the dark theme."),
                                      2380, secondsAgo);
        // The album covers three message numbers, but only one was taken above. If it starts at
        // 5025, its pictures are 5025, 5026 and 5027, and the next item has to begin at 5028.
        m_lastMessageId += 2;
        // Replaces the plain number that sampleItem wrote, so an album's message id is a text such
        // as album:5025. The link still points to its first picture.
        item.insert(QStringLiteral("external_message_id"), QStringLiteral("album:%1").arg(message));
        item.insert(QStringLiteral("media"), QJsonArray{pictureMedia(id, message, 1, QSize(1280, 960)),
                                                        pictureMedia(id, message + 1, 2, QSize(960, 1280)),
                                                        pictureMedia(id, message + 2, 3, QSize(1200, 800))});
        return item;
    }
    case 1: {
        QJsonObject item =
            sampleItem(id, kJobsChat, message, QStringLiteral("招聘宣讲会回放：远程团队如何协作（3 分钟）。"),
                       870, secondsAgo);
        // A video with a cover that may be played. The length of 184 seconds fits the three
        // minutes named in the text.
        item.insert(QStringLiteral("media"),
                    QJsonArray{videoMedia(id, message, QStringLiteral("video"), QSize(1280, 720), 184,
                                          3450000, true, true)});
        return item;
    }
    case 2: { // too large for the service to fetch: no cover, not playable
        QJsonObject item = sampleItem(id, kNewsChat, message,
                                      QStringLiteral("Conference talk: the release process, full recording."),
                                      5120, secondsAgo);
        item.insert(QStringLiteral("media"),
                    QJsonArray{videoMedia(id, message, QStringLiteral("video"), QSize(1920, 1080), 2710,
                                          48500000, false, false)});
        return item;
    }
    case 3: {
        QJsonObject item = sampleItem(id, kNewsChat, message,
                                      QStringLiteral("Wallpaper of the week, 2400 × 1600."), 940, secondsAgo);
        // The largest picture of the samples, in a 3 to 2 shape, for a feed that has to scale it
        // down.
        item.insert(QStringLiteral("media"), QJsonArray{pictureMedia(id, message, 1, QSize(2400, 1600))});
        return item;
    }
    case 4: {
        QJsonObject item =
            sampleItem(id, kJobsChat, message,
                       QStringLiteral("2025 远程岗位薪资报告完整版见附件，欢迎转发。"), 1530, secondsAgo);
        // The duration of 0 leaves that key out, so the card has a name and a size but no length.
        // The file name holds Chinese characters and a space, which the client has to show
        // unchanged.
        item.insert(
            QStringLiteral("media"),
            QJsonArray{fileMedia(id, message, QStringLiteral("document"), QStringLiteral("application/pdf"),
                                 QStringLiteral("2025 远程岗位薪资报告.pdf"), 1843200, 0)});
        return item;
    }
    case 5: {
        const QString text = QString::fromUtf8(kLongJobPost);
        QJsonObject item = sampleItem(id, kJobsChat, message, text, 4210, secondsAgo);
        // The spans are given by their wording and entities works out the offsets, so the post can
        // be edited without counting characters. Overlaps are not checked; these phrases lie
        // apart.
        item.insert(QStringLiteral("text_entities"),
                    entities(text, {{"bold", QStringLiteral("【远程招聘】资深后端工程师（Go / Rust）")},
                                    {"bold", QStringLiteral("岗位职责：")},
                                    {"bold", QStringLiteral("任职要求：")},
                                    {"bold", QStringLiteral("我们提供：")},
                                    {"email", QStringLiteral("jobs@example.com")},
                                    {"url", QStringLiteral("https://example.com/jobs/backend")},
                                    {"hashtag", QStringLiteral("#招聘")},
                                    {"hashtag", QStringLiteral("#远程")},
                                    {"hashtag", QStringLiteral("#后端")}}));
        item.insert(QStringLiteral("post_author"), QStringLiteral("HR 小王"));
        item.insert(QStringLiteral("forwards"), 36);
        return item;
    }
    case 6: {
        const QString text = QString::fromUtf8(kLongReleaseNotes);
        QJsonObject item = sampleItem(id, kNewsChat, message, text, 18400, secondsAgo);
        // Marks the English notes in the same way, and adds the code type for the key name, which
        // the Chinese post does not have.
        item.insert(QStringLiteral("text_entities"),
                    entities(text, {{"bold", QStringLiteral("Release 2.5 is out")},
                                    {"bold", QStringLiteral("Highlights:")},
                                    {"bold", QStringLiteral("Fixes:")},
                                    {"bold", QStringLiteral("Breaking changes:")},
                                    {"code", QStringLiteral("Ctrl+K")},
                                    {"url", QStringLiteral("https://example.com/releases/2.5")},
                                    {"hashtag", QStringLiteral("#release")},
                                    {"hashtag", QStringLiteral("#changelog")}}));
        // Marks the post as forwarded. The object holds a name only and no chat to open.
        item.insert(QStringLiteral("forward_info"),
                    QJsonObject{{QStringLiteral("from_name"), QStringLiteral("Release Bot")}});
        return item;
    }
    case 7: { // a voice message has no text
        QJsonObject item = sampleItem(id, kJobsChat, message, QString(), 310, secondsAgo);
        // The empty name leaves the file_name key out, and 75 is the length in seconds.
        item.insert(QStringLiteral("media"),
                    QJsonArray{fileMedia(id, message, QStringLiteral("voice"), QStringLiteral("audio/ogg"),
                                         QString(), 30000, 75)});
        // The message that is quoted has the number before this one. The quote brings its own
        // text, so it can be shown without finding that message in the feed.
        item.insert(QStringLiteral("reply_preview"),
                    QJsonObject{{QStringLiteral("reply_to_msg_id"), QString::number(message - 1)},
                                {QStringLiteral("quote_text"), QStringLiteral("可以讲讲面试流程吗？")}});
        return item;
    }
    case 8: {
        QJsonObject item =
            sampleItem(id, kNewsChat, message, QStringLiteral("Podcast, episode 12: what changed in 2.5."),
                       760, secondsAgo);
        // Unlike the voice message, an audio file has a name as well as a length, 1935 seconds.
        item.insert(QStringLiteral("media"),
                    QJsonArray{fileMedia(id, message, QStringLiteral("audio"), QStringLiteral("audio/mpeg"),
                                         QStringLiteral("release-podcast-ep12.mp3"), 15400000, 1935)});
        return item;
    }
    case 9: {
        QJsonObject item = sampleItem(id, kNewsChat, message, QString(), 1210, secondsAgo);
        // The type says gif while the MIME type set by videoMedia is video/mp4. Telegram sends
        // animations as silent videos, so the client must not expect a picture file here.
        item.insert(QStringLiteral("media"), QJsonArray{videoMedia(id, message, QStringLiteral("gif"),
                                                                   QSize(480, 270), 4, 412000, true, true)});
        return item;
    }
    default: {
        // Reached for kind 10, the last one. A sticker is a picture record with another type, so
        // the same route draws it.
        QJsonObject item = sampleItem(id, kJobsChat, message, QString(), 95, secondsAgo);
        item.insert(QStringLiteral("media"),
                    QJsonArray{pictureMedia(id, message, 1, QSize(512, 512), QStringLiteral("sticker"))});
        return item;
    }
    }
}

void DevApi::extendSampleFeed(int total) {
    for (UserData &user : m_users) {
        // Other accounts, such as those a test registered itself, keep their own feeds.
        if (user.user.value(QLatin1String("email")).toString() != kSampleEmail)
            continue;
        // Older than every sample message (the richer ones end a few hours back).
        qint64 secondsAgo = 86400;
        // The total is the length to reach, not the number to add. A seeded feed has 25 + 11 = 36
        // items, so a total of 100 adds positions 36 to 99, and a total of 36 or less adds none.
        // Positions past 24 get the large pictures.
        for (int i = int(user.feed.size()); i < total; ++i) {
            user.feed.append(shortSampleItem(nextId(), i, ++m_lastMessageId, secondsAgo));
            // Each further item is ten minutes older, which keeps the list in order from newest to
            // oldest.
            secondsAgo += 600;
        }
    }
}

QJsonObject DevApi::addSampleFeedItem() {
    UserData *user = sampleUser();
    if (!user)
        return {};
    // Plain messages and richer ones in turn, as a channel's day goes.
    const int turn = m_samplePushes++;
    // Halving the counter lets both series advance without gaps: turns 0 and 2 give the short
    // messages 0 and 1, turns 1 and 3 the richer kinds 0 and 1. The age of 0 makes the item the
    // newest one.
    const QJsonObject item = turn % 2 == 0 ? shortSampleItem(nextId(), turn / 2, ++m_lastMessageId, 0)
                                           : richSampleItem(turn / 2, 0);
    user->feed.prepend(item);
    // The event that the real service would send over the socket. It holds the id and the new
    // total but not the message, so a client has to fetch the item itself.
    return {{QStringLiteral("type"), QStringLiteral("feed_updated")},
            {QStringLiteral("item_id"), item.value(QLatin1String("id"))},
            {QStringLiteral("total"), user->feed.size()}};
}

// The support chat's sample data: two bots, one linked to the sample
// account and one to an account this user does not have, conversations with
// unread counts from none to over a hundred, and one conversation holding a
// message of every kind over two days.
void DevApi::seedSupport(UserData &user, qint64 accountId) {
    // Drawn before the records are built, because the conversations below refer to the bots by
    // these ids.
    const qint64 shopBot = nextId();
    const qint64 pausedBot = nextId();
    // One user name comes without the at sign and the other with it, so the client has to treat
    // both forms alike. The second bot is switched off and has support disabled.
    user.channelBots = {{{QStringLiteral("id"), shopBot},
                         {QStringLiteral("name"), QStringLiteral("客服小助手")},
                         {QStringLiteral("bot_username"), QStringLiteral("demo_support_bot")},
                         {QStringLiteral("account_id"), accountId},
                         {QStringLiteral("has_bot_token"), true},
                         {QStringLiteral("status"), QStringLiteral("active")},
                         {QStringLiteral("support_enabled"), true},
                         {QStringLiteral("welcome_text"), QStringLiteral("您好，请问有什么可以帮您？")}},
                        {{QStringLiteral("id"), pausedBot},
                         {QStringLiteral("name"), QStringLiteral("售后专线")},
                         {QStringLiteral("bot_username"), QStringLiteral("@demo_after_sales_bot")},
                         {QStringLiteral("account_id"), 987654},
                         {QStringLiteral("has_bot_token"), true},
                         {QStringLiteral("status"), QStringLiteral("disabled")},
                         {QStringLiteral("support_enabled"), false},
                         {QStringLiteral("welcome_text"), QString()}}};
    // In a private chat Telegram uses the user's id as the chat id, so one number fills both
    // fields. The preview text and time are passed in and not read from the messages, so keep them
    // in step by hand.
    auto conversation = [this](qint64 bot, qint64 userId, const char *first, const char *last,
                               const char *username, int unread, const QString &lastText, qint64 secondsAgo) {
        return QJsonObject{{QStringLiteral("id"), nextId()},
                           {QStringLiteral("bot_id"), bot},
                           {QStringLiteral("telegram_chat_id"), userId},
                           {QStringLiteral("telegram_user_id"), userId},
                           {QStringLiteral("first_name"), QString::fromUtf8(first)},
                           {QStringLiteral("last_name"), QString::fromUtf8(last)},
                           {QStringLiteral("username"), QString::fromUtf8(username)},
                           {QStringLiteral("status"), QStringLiteral("open")},
                           {QStringLiteral("unread_count"), unread},
                           {QStringLiteral("last_message_text"), lastText},
                           {QStringLiteral("last_message_at"), iso(secondsAgo)}};
    };
    const QJsonObject lin = conversation(shopBot, 555001, "Lin", "", "lin_customer", 2,
                                         QStringLiteral("请问可以开发票吗？"), 300);
    // The user name has two at signs on purpose of the data and the unread count of 120 has three
    // digits, which are edge cases for the name line and the badge.
    const QJsonObject chen = conversation(shopBot, 555002, "陈", "先生", "@@chen_buyer", 120,
                                          QStringLiteral("订单什么时候发货？"), 3600);
    // A customer with no name, no user name and no messages. No entry is made for it in the
    // message table, so its message route answers an empty list.
    const QJsonObject quiet = conversation(shopBot, 555003, "", "", "", 0, QString(), 86400 * 3);
    const QJsonObject after = conversation(pausedBot, 555004, "Maria", "Rossi", "maria_r", 1,
                                           QStringLiteral("The parcel arrived damaged."), 7200);
    // The order here is the order of the answer. addSampleSupportMessage also picks conversations
    // by their place in this list.
    user.conversations = {lin, chen, quiet, after};

    // 90000 seconds, one day and one hour. Adding to it puts a message on the day before today, or
    // two days back shortly after midnight, so the chat spans more than one date.
    const qint64 yesterday = 86400 + 3600;
    // The sender follows from the direction: outbound messages come from an agent, all others from
    // the customer. The status starts as sent, and the two exceptions are changed after the list
    // is built.
    auto message = [this](const char *direction, const QString &text, qint64 secondsAgo) {
        return QJsonObject{{QStringLiteral("id"), nextId()},
                           {QStringLiteral("direction"), QString::fromLatin1(direction)},
                           {QStringLiteral("sender_type"),
                            QString::fromLatin1(qstrcmp(direction, "outbound") == 0 ? "agent" : "customer")},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("status"), QStringLiteral("sent")},
                           {QStringLiteral("created_at"), iso(secondsAgo)}};
    };
    // Builds on the lambda above and adds the three media fields. An empty address or file name is
    // stored as an empty string and the key stays, unlike in the feed's media records.
    auto media = [&message](const char *direction, const QString &text, const char *type, const QString &url,
                            const QString &fileName, qint64 secondsAgo) {
        QJsonObject m = message(direction, text, secondsAgo);
        m.insert(QStringLiteral("media_type"), QString::fromLatin1(type));
        m.insert(QStringLiteral("media_url"), url);
        m.insert(QStringLiteral("file_name"), fileName);
        return m;
    };
    // Oldest first, the other way round from the feed: the ages fall from 90600 to 300 seconds,
    // and new messages are appended at the end.
    QList<QJsonObject> linMessages{
        message("inbound", QStringLiteral("你好，我想问一下这款耳机还有货吗？"), yesterday + 600),
        message("outbound", QStringLiteral("您好！有货的，黑色和白色都有，今天下单明天发货。"),
                yesterday + 540),
        media("inbound", QString(), "photo", QStringLiteral("/static/support/photos/1"), QString(),
              yesterday + 480),
        media("inbound", QStringLiteral("这个颜色是实物拍的吗？"), "photo",
              QStringLiteral("/static/support/photos/2"), QString(), yesterday + 470),
        media("outbound", QString(), "video", QStringLiteral("/static/support/videos/1"),
              QStringLiteral("unboxing.mp4"), yesterday + 400),
        media("inbound", QString(), "sticker", QStringLiteral("/static/support/stickers/1"), QString(),
              yesterday + 390),
        media("inbound", QString(), "animation", QStringLiteral("/static/support/animations/1"), QString(),
              yesterday + 380),
        media("outbound", QStringLiteral("这是价目表，请查收。"), "document",
              QStringLiteral("/static/support/files/1"), QStringLiteral("价目表-2026.pdf"), yesterday + 300),
        media("inbound", QString(), "voice", QStringLiteral("/static/support/files/2"), QString(), 3000),
        media("inbound", QString(), "Video-Note", QStringLiteral("/static/support/files/3"), QString(), 2900),
        media("inbound", QStringLiteral("我在这里取货"), "location", QString(), QString(), 2400),
        media("inbound", QString(), "location", QString(), QString(), 2300),
        media("inbound", QString(), "photo", QStringLiteral("ftp://files.example/broken.png"), QString(),
              2200),
        message("outbound", QStringLiteral("好的，已为您备注。"), 1200),
        message("inbound", QStringLiteral("请问可以开发票吗？"), 300),
    };
    // Index 10 is the first location, the one with a text. The second location keeps no
    // coordinates, so both cases occur. Inserting a message before it shifts the index, and the
    // coordinates would land on the wrong one.
    linMessages[10].insert(QStringLiteral("latitude"), 31.2304);
    linMessages[10].insert(QStringLiteral("longitude"), 121.4737);
    // The two states besides sent: a reply that failed and one still on its way. They are the
    // newest messages, 240 and 200 seconds old, and so come last in the list.
    QJsonObject failed = message("outbound", QStringLiteral("发票信息稍后发您。"), 240);
    failed.insert(QStringLiteral("status"), QStringLiteral("failed"));
    QJsonObject sending = message("outbound", QStringLiteral("正在为您查询物流。"), 200);
    sending.insert(QStringLiteral("status"), QStringLiteral("sending"));
    linMessages.append(failed);
    linMessages.append(sending);
    // Messages are stored under the id of their conversation, and the message and reply routes
    // look them up by that id.
    user.messages[lin.value(QLatin1String("id")).toInteger()] = linMessages;
    user.messages[chen.value(QLatin1String("id")).toInteger()] = {
        message("inbound", QStringLiteral("订单什么时候发货？"), 3600)};
    user.messages[after.value(QLatin1String("id")).toInteger()] = {
        message("inbound", QStringLiteral("The parcel arrived damaged."), 7200)};
}

void DevApi::editSupportSample(const std::function<void(QList<QJsonObject> &, QList<QJsonObject> &,
                                                        QHash<qint64, QList<QJsonObject>> &)> &edit) {
    // Lends the stored lists themselves, so changes take effect at once. The references hold only
    // during the call, and without a sample user the function is not called.
    if (UserData *user = sampleUser())
        edit(user->channelBots, user->conversations, user->messages);
}

QJsonObject DevApi::addSampleSupportMessage() {
    UserData *user = sampleUser();
    if (!user || user->conversations.isEmpty())
        return {};
    static const char *const kTexts[] = {"还在吗？", "好的，谢谢！", "可以便宜一点吗？",
                                         "Is it still available?"};
    // Walks through the conversations by a counter. The empty list was turned away above, because
    // a modulo by zero would be undefined.
    QJsonObject &conversation = user->conversations[m_sampleSupportPushes % user->conversations.size()];
    // The seeded sample has four conversations and there are four texts, so both take turns
    // together: push 0 sends the first text to the first conversation, and push 4 does so again.
    const QString text = QString::fromUtf8(kTexts[m_sampleSupportPushes % std::size(kTexts)]);
    ++m_sampleSupportPushes;
    const qint64 conversationId = conversation.value(QLatin1String("id")).toInteger();
    const qint64 messageId = nextId();
    // The index operator makes the list when a conversation has none yet, as with the one seeded
    // without messages. New messages go to the end, since the chat is stored oldest first.
    user->messages[conversationId].append({{QStringLiteral("id"), messageId},
                                           {QStringLiteral("direction"), QStringLiteral("inbound")},
                                           {QStringLiteral("sender_type"), QStringLiteral("customer")},
                                           {QStringLiteral("text"), text},
                                           {QStringLiteral("created_at"), iso(0)}});
    // The conversation record repeats what the list of chats shows, so the count, the preview and
    // the time have to be updated together with the message.
    conversation.insert(QStringLiteral("unread_count"),
                        conversation.value(QLatin1String("unread_count")).toInteger() + 1);
    conversation.insert(QStringLiteral("last_message_text"), text);
    conversation.insert(QStringLiteral("last_message_at"), iso(0));
    // Names the bot, the conversation and the message by id and leaves out the text, which the
    // client gets from the message route.
    return {{QStringLiteral("type"), QStringLiteral("support_message")},
            {QStringLiteral("bot_id"), conversation.value(QLatin1String("bot_id"))},
            {QStringLiteral("conversation_id"), conversationId},
            {QStringLiteral("message_id"), messageId}};
}

QJsonObject DevApi::addSampleSystemNotification() {
    UserData *user = sampleUser();
    if (!user)
        return {};
    // The counter grows with each call and the modulo brings it back: calls 0 to 3 give the four
    // notices, call 4 the first one again.
    const SampleNotice &notice = kSampleNotices[m_sampleNotices++ % std::size(kSampleNotices)];
    const qint64 id = nextId();
    const QJsonObject record{{QStringLiteral("id"), id},
                             {QStringLiteral("title"), QString::fromUtf8(notice.title)},
                             {QStringLiteral("body"), QString::fromUtf8(notice.body)},
                             {QStringLiteral("category"), QString::fromLatin1(notice.category)},
                             {QStringLiteral("tone"), QString::fromLatin1(notice.tone)},
                             {QStringLiteral("action_type"), QString::fromLatin1(notice.action)},
                             {QStringLiteral("created_at"), iso(0)}};
    // Stored before the unread ones are counted, so the number in the event includes the new
    // notification.
    user->systemNotifications.prepend(record);
    int unread = 0;
    for (const QJsonObject &n : std::as_const(user->systemNotifications))
        unread += n.value(QLatin1String("read_at")).toString().isEmpty() ? 1 : 0;
    // Unlike the feed and support events, this one carries the title and body, so a client can
    // show it without asking the service first.
    return {{QStringLiteral("type"), QStringLiteral("system_notification")},
            {QStringLiteral("notification_id"), id},
            {QStringLiteral("unread_count"), unread},
            {QStringLiteral("title"), record.value(QLatin1String("title"))},
            {QStringLiteral("body"), record.value(QLatin1String("body"))}};
}

DevApi::UserData *DevApi::userFor(const DevRequest &request) {
    const QByteArray header = request.header("Authorization");
    // The scheme has to be written exactly like this, with one space. Seven is its length, so the
    // rest of the header is the token.
    if (!header.startsWith("Bearer "))
        return nullptr;
    // A null result from this method means no sign-in, whether the header is missing, the token is
    // unknown or its user is gone. on turns each of these into the same 401.
    const auto token = m_tokens.constFind(QString::fromUtf8(header.mid(7)));
    if (token == m_tokens.constEnd())
        return nullptr;
    const auto user = m_users.find(*token);
    return user == m_users.end() ? nullptr : &*user;
}

void DevApi::on(const QByteArray &method, const QString &path, Handler handler) {
    // Wraps a handler with the sign-in check. The user is looked up at each request and not at
    // registration, so handlers work on the state after a reset too. The reference they receive is
    // valid for that request only.
    m_service->route(method, path, [this, handler = std::move(handler)](const DevRequest &request) {
        UserData *user = userFor(request);
        return user ? handler(request, *user) : unauthorized();
    });
}

void DevApi::onPublic(const QByteArray &method, const QString &path, DevHandler handler) {
    // Registers the handler as it is. It gets no user and has to find or create one itself, as the
    // sign-in routes do.
    m_service->route(method, path, std::move(handler));
}

// The common end of the sign-in routes: a new token, its lifetime and the user object. Tokens
// issued earlier stay valid, so one account can be signed in on several devices.
DevReply DevApi::session(UserData &user) {
    const QString token =
        QStringLiteral("dev-") + QString::fromLatin1(SecureTransportCrypto::randomBytes(16).toHex());
    m_tokens.insert(token, idOf(user.user));
    // The lifetime of 30 days, 2592000 seconds, is told to the client and not tracked here. A
    // token ends by logout, deletion of the account or reset.
    return DevReply::json({{QStringLiteral("token"), token},
                           {QStringLiteral("expires_in"), 30 * 24 * 3600},
                           {QStringLiteral("user"), user.user}});
}

QJsonObject DevApi::deviceCheck(const QJsonObject &body) const {
    // Sign-in bodies end with the device payload; the double only checks it is there.
    return body.contains(QLatin1String("device_id"))
               ? QJsonObject{}
               : QJsonObject{{QStringLiteral("error"), QStringLiteral("缺少设备信息。")}};
}

QJsonObject *DevApi::findBot(UserData &user, qint64 id) {
    // Looks through the relay bots first and then through the bots of the credentials, so the
    // routes by bot id serve both kinds. The pointer is good until one of these lists gains or
    // loses a bot.
    if (QJsonObject *bot = findById(user.notifyBots, id))
        return bot;
    return findById(user.apiNotifyBots, id);
}

void DevApi::recountBot(UserData &user, QJsonObject &bot) {
    // Computes the bot's figures from its recipients. Call it after each change to the recipients,
    // the token or the switch, or the stored figures stay at their old values.
    int linked = 0;
    int enabledLinked = 0;
    for (const QJsonObject &recipient : user.recipients.value(idOf(bot))) {
        // A chat_id that is not blank decides here, not the is_linked flag, since a bot cannot
        // write to someone without a chat.
        if (recipient.value(QLatin1String("chat_id")).toString().trimmed().isEmpty())
            continue;
        ++linked;
        // A recipient without the switch counts as on. With two linked recipients, one of them
        // off, the counts are 2 and 1.
        enabledLinked += recipient.value(QLatin1String("is_enabled")).toBool(true) ? 1 : 0;
    }
    bot.insert(QStringLiteral("linked_recipient_count"), linked);
    bot.insert(QStringLiteral("enabled_linked_recipient_count"), enabledLinked);
    // Deliverable: a verified token, switched on, and someone to write to.
    bot.insert(QStringLiteral("can_receive"), bot.value(QLatin1String("has_bot_token")).toBool() &&
                                                  bot.value(QLatin1String("is_enabled")).toBool() &&
                                                  enabledLinked > 0);
}

int DevApi::linkPendingRecipients() {
    UserData *user = sampleUser();
    if (!user)
        return 0;
    int linked = 0;
    // Goes over the recipients of all bots of the sample user, relay and credential bots alike,
    // and returns how many were linked just now. A second call finds none waiting and returns 0.
    for (auto list = user->recipients.begin(); list != user->recipients.end(); ++list) {
        for (QJsonObject &recipient : *list) {
            if (!recipient.value(QLatin1String("chat_id")).toString().trimmed().isEmpty())
                continue;
            // The private chat Telegram opens between the account and the bot.
            recipient.insert(QStringLiteral("chat_id"), QString::number(700000000 + idOf(recipient)));
            // The flag is set together with the chat id above, which is the recipient's id added
            // to 700000000 and therefore differs from one recipient to the next.
            recipient.insert(QStringLiteral("is_linked"), true);
            ++linked;
        }
        // Done once per bot after its whole list is linked. A list whose bot cannot be found is
        // linked all the same and just not counted.
        if (QJsonObject *bot = findBot(*user, list.key()))
            recountBot(*user, *bot);
    }
    return linked;
}

void DevApi::mount() {
    using R = const DevRequest &;
    using U = UserData &;
    // The two path prefixes: one for the account's own routes, the other for the customer service
    // bots, their chats and uploads.
    const QString o = QStringLiteral("/api/v1/ostrel");
    const QString c = QStringLiteral("/api/v1/channels");

    // ---- sign-in (no token) ----
    auto findByEmail = [this](const QString &email) -> UserData * {
        // Ignores upper and lower case and compares the current address. The lambda is copied into
        // the handlers, so it may hold only this object and no local variable of mount.
        for (UserData &user : m_users) {
            if (user.user.value(QLatin1String("email")).toString().compare(email, Qt::CaseInsensitive) == 0)
                return &user;
        }
        return nullptr;
    };
    onPublic("POST", o + QStringLiteral("/auth/email/send-code"), [this](R r) {
        // Trimmed and lowered, because the address is the key under which the code is kept.
        // codeMatches brings the address into the same form before it looks.
        const QString email = r.json().value(QLatin1String("email")).toString().trimmed().toLower();
        if (!email.contains(QLatin1Char('@')))
            return badRequest(QStringLiteral("邮箱格式不正确。"));
        // Two random bytes give 0 to 65535, so the codes run from 100000 to 165535 and have six
        // digits without padding.
        const QString code = QString::number(
            100000 + SecureTransportCrypto::randomBytes(2).toHex().toInt(nullptr, 16) % 900000);
        // A new code for the same address takes the place of the one before it.
        m_codes.insert(email, code);
        // No mail is sent: the console is the mailbox. The flush below makes the code appear at
        // once, even when the output goes to a pipe.
        std::printf("[dev-service] mail to %s: code %s\n", qPrintable(email), qPrintable(code));
        std::fflush(stdout);
        return DevReply::json({{QStringLiteral("ok"), true}});
    });
    onPublic("POST", o + QStringLiteral("/auth/email/login"), [this, findByEmail](R r) {
        const QJsonObject body = r.json();
        // An empty object means that the device data is there; otherwise it holds the message for
        // the answer.
        if (!deviceCheck(body).isEmpty())
            return badRequest(deviceCheck(body).value(QLatin1String("error")).toString());
        UserData *user = findByEmail(body.value(QLatin1String("email")).toString().trimmed());
        // The check for an empty stored password comes first, so an account made by a code or by
        // Google cannot be entered with an empty password. An unknown address gets the same answer
        // as a wrong password.
        if (!user || user->password.isEmpty() ||
            user->password != body.value(QLatin1String("password")).toString())
            return keyedError(401, QStringLiteral("邮箱或密码不正确"));
        return session(*user);
    });
    // An address without a code yields an empty string from the table, which would equal an empty
    // code in the request; hence the first condition. A match does not remove the code, so the
    // same one can serve a further step.
    auto codeMatches = [this](const QJsonObject &body) {
        const QString email = body.value(QLatin1String("email")).toString().trimmed().toLower();
        const QString code = body.value(QLatin1String("code")).toString();
        return !code.isEmpty() && m_codes.value(email) == code;
    };
    onPublic("POST", o + QStringLiteral("/auth/email/code-login"), [this, findByEmail, codeMatches](R r) {
        const QJsonObject body = r.json();
        if (!codeMatches(body))
            return badRequest(QStringLiteral("验证码错误或已过期。"));
        const QString email = body.value(QLatin1String("email")).toString().trimmed();
        UserData *user = findByEmail(email);
        // An unknown address with a right code becomes a new account without a password, so this
        // route is sign-in and registration in one.
        return session(user ? *user : createUser(email.toLower(), QString(), QStringLiteral("email")));
    });
    onPublic("POST", o + QStringLiteral("/auth/email/register"), [this, findByEmail, codeMatches](R r) {
        const QJsonObject body = r.json();
        // The code is checked before the address, so a request without a right code does not learn
        // whether the address is registered.
        if (!codeMatches(body))
            return badRequest(QStringLiteral("验证码错误或已过期。"));
        const QString email = body.value(QLatin1String("email")).toString().trimmed().toLower();
        if (findByEmail(email))
            return badRequest(QStringLiteral("该邮箱已注册。"));
        return session(
            createUser(email, body.value(QLatin1String("password")).toString(), QStringLiteral("email")));
    });
    onPublic("POST", o + QStringLiteral("/auth/email/reset-password"), [findByEmail, codeMatches](R r) {
        const QJsonObject body = r.json();
        UserData *user = findByEmail(body.value(QLatin1String("email")).toString().trimmed());
        // A wrong code and an unknown address share one answer. The user's tokens are left alone,
        // so a changed password does not sign out other devices.
        if (!codeMatches(body) || !user)
            return badRequest(QStringLiteral("验证码错误或已过期。"));
        user->password = body.value(QLatin1String("password")).toString();
        return DevReply::json({{QStringLiteral("ok"), true}});
    });
    onPublic("POST", o + QStringLiteral("/auth/google"), [this, findByEmail](R r) {
        // Only the presence of the credential is checked, not its content. Each Google sign-in
        // leads to the same account, which is created at the first one.
        if (r.json().value(QLatin1String("id_token")).toString().isEmpty())
            return badRequest(QStringLiteral("缺少 Google 凭证。"));
        UserData *user = findByEmail(QStringLiteral("google.user@ostrel.dev"));
        return session(
            user ? *user
                 : createUser(QStringLiteral("google.user@ostrel.dev"), QString(), QStringLiteral("google")));
    });
    onPublic("POST", o + QStringLiteral("/auth/telegram/oidc"), [this, findByEmail](R r) {
        const QJsonObject body = r.json();
        // Both halves of the exchange have to be there, the code and the verifier that belongs to
        // it. Their content is not looked at.
        if (body.value(QLatin1String("code")).toString().isEmpty() ||
            body.value(QLatin1String("code_verifier")).toString().isEmpty())
            return badRequest(QStringLiteral("Telegram 登录失败。"));
        UserData *user = findByEmail(kSampleEmail);
        return session(*user);
    });

    // ---- account ----
    on("GET", o + QStringLiteral("/me"), [](R, U u) {
        QJsonArray subscriptions;
        for (const QJsonObject &s : u.subscriptions)
            subscriptions.append(s);
        QJsonObject me{{QStringLiteral("user"), u.user},
                       {QStringLiteral("subscriptions"), subscriptions},
                       {QStringLiteral("app_push_settings"), u.push}};
        // The key is added only when a default bot exists, so a client of an account without bots
        // sees no notify_bot at all. If more than one is marked as default, the last one is sent.
        for (const QJsonObject &bot : u.notifyBots) {
            if (bot.value(QLatin1String("is_default")).toBool())
                me.insert(QStringLiteral("notify_bot"), bot);
        }
        return DevReply::json(me);
    });
    on("PATCH", o + QStringLiteral("/me/profile"), [](R r, U u) {
        // The list keeps a profile change away from the id, the address and the sign-in fields
        // that the same object holds.
        mergeOnly(u.user, r.json(),
                  {QLatin1String("display_name"), QLatin1String("preferred_language"),
                   QLatin1String("first_name"), QLatin1String("last_name")});
        return DevReply::json({{QStringLiteral("user"), u.user}});
    });
    on("POST", o + QStringLiteral("/me/logout"), [this](R r, U) {
        // The header was already accepted by on, so cutting off seven characters leaves exactly
        // the token. The user's other tokens keep working.
        m_tokens.remove(QString::fromUtf8(r.header("Authorization").mid(7)));
        return DevReply::json({{QStringLiteral("ok"), true}});
    });
    on("DELETE", o + QStringLiteral("/me/account"), [this](R, U u) {
        // Copied first: the user record is destroyed by the removal below, and u must not be read
        // after that.
        const qint64 id = idOf(u.user);
        // Removes each token of this user, also those of other devices. erase returns the next
        // position, so the iterator is advanced by hand only when nothing was removed.
        for (auto it = m_tokens.begin(); it != m_tokens.end();)
            it = it.value() == id ? m_tokens.erase(it) : std::next(it);
        m_users.remove(id);
        return DevReply::json({{QStringLiteral("ok"), true}});
    });
    // A new password as the service takes it: 6 to 72 UTF-16 code units.
    const auto passwordProblem = [](const QJsonObject &body) -> std::optional<QString> {
        // A missing password gives length 0 and is refused by the same test.
        const qsizetype length = body.value(QLatin1String("password")).toString().size();
        if (length < 6 || length > 72)
            return QStringLiteral("密码长度需为 6-72 位。");
        return std::nullopt;
    };
    on("POST", o + QStringLiteral("/me/auth/email/send-code"), [this](R r, U) {
        const QString email = r.json().value(QLatin1String("email")).toString().trimmed().toLower();
        // Asks for a dot as well as an at sign, which the route for signing in does not.
        if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')))
            return badRequest(QStringLiteral("邮箱格式不正确。"));
        const QString code = QString::number(
            100000 + SecureTransportCrypto::randomBytes(2).toHex().toInt(nullptr, 16) % 900000);
        // Goes into the same table as the sign-in codes, so codeMatches serves both, and a code
        // sent by either route works in the other.
        m_codes.insert(email, code);
        std::printf("[dev-service] mail to %s: code %s\n", qPrintable(email), qPrintable(code));
        std::fflush(stdout);
        return DevReply::json({{QStringLiteral("ok"), true}});
    });
    on("POST", o + QStringLiteral("/me/auth/email"), [codeMatches, passwordProblem](R r, U u) {
        const QJsonObject body = r.json();
        // The password is checked before the code, so with both wrong the answer speaks of the
        // password.
        if (const auto problem = passwordProblem(body))
            return badRequest(*problem);
        // The mailed code, or the universal one that the binding page names.
        const bool universal =
            body.value(QLatin1String("code")).toString() == QString::fromLatin1(ostrel::build::kDevBindCode);
        if (!universal && !codeMatches(body))
            return badRequest(QStringLiteral("验证码错误或已过期。"));
        // Both address fields change together, and the password is set in the same step. The
        // account can then sign in by e-mail.
        u.user.insert(QStringLiteral("email"), body.value(QLatin1String("email")));
        u.user.insert(QStringLiteral("login_email"), body.value(QLatin1String("email")));
        u.user.insert(QStringLiteral("email_login_enabled"), true);
        u.password = body.value(QLatin1String("password")).toString();
        return DevReply::json({{QStringLiteral("user"), u.user}});
    });
    on("POST", o + QStringLiteral("/me/auth/email/password"), [passwordProblem](R r, U u) {
        const QJsonObject body = r.json();
        if (const auto problem = passwordProblem(body))
            return badRequest(*problem);
        // An account without a password has an empty one stored, so it sets its first password
        // with an empty or missing old_password.
        if (body.value(QLatin1String("old_password")).toString() != u.password)
            return badRequest(QStringLiteral("原密码不正确。"));
        u.password = body.value(QLatin1String("password")).toString();
        u.user.insert(QStringLiteral("email_login_enabled"), true);
        return DevReply::json({{QStringLiteral("user"), u.user}});
    });
    on("POST", o + QStringLiteral("/me/auth/google"), [](R, U u) {
        // Linking gives a fixed id, so repeating it changes nothing. The body is not read.
        u.user.insert(QStringLiteral("google_user_id"), QStringLiteral("google-dev-1"));
        return DevReply::json({{QStringLiteral("user"), u.user}});
    });
    on("POST", o + QStringLiteral("/me/auth/apple"), [](R r, U u) {
        const QJsonObject body = r.json();
        if (body.value(QLatin1String("id_token")).toString().trimmed().isEmpty())
            return badRequest(QStringLiteral("Apple 身份令牌无效。"));
        // Apple hands out the e-mail address and names only at the first sign-in.
        for (const char *key : {"email", "first_name", "last_name"}) {
            // A missing field is fine, but one that is there and empty is refused: the client has
            // to leave out what Apple did not send.
            const QJsonValue value = body.value(QLatin1String(key));
            if (value.isString() && value.toString().isEmpty())
                return badRequest(QStringLiteral("请求参数无效。"));
        }
        u.user.insert(QStringLiteral("apple_user_id"), QStringLiteral("apple-dev-1"));
        // The address from Apple fills a gap only; one that the account already has is kept.
        if (body.contains(QLatin1String("email")) &&
            u.user.value(QLatin1String("email")).toString().isEmpty())
            u.user.insert(QStringLiteral("email"), body.value(QLatin1String("email")));
        return DevReply::json({{QStringLiteral("user"), u.user}});
    });

    // ---- feed ----
    on("GET", o + QStringLiteral("/feed"), [](R r, U u) {
        // A missing or unreadable page becomes 0 and is raised to 1. The page size is held between
        // 1 and 100, so leaving it out gives pages of one item.
        const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
        const int size = std::clamp(r.query.queryItemValue(QStringLiteral("page_size")).toInt(), 1, 100);
        // Decoded in full, so that a keyword with spaces or Chinese characters compares with the
        // text as the user typed it.
        const QString keyword = r.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded);
        const qint64 subscription = r.query.queryItemValue(QStringLiteral("subscription_id")).toLongLong();
        QString chat;
        // Turns the subscription's id into the chat it watches. An id that matches none leaves the
        // chat empty, and since sample items carry a chat id, none of them passes then.
        for (const QJsonObject &s : u.subscriptions) {
            if (idOf(s) == subscription)
                chat = s.value(QLatin1String("source_chat_id")).toString();
        }
        QList<QJsonObject> matched;
        for (const QJsonObject &item : u.feed) {
            // Keyword and subscription both have to match when both are given. The subscription
            // narrows by chat only; its own keywords are not applied.
            if (!keyword.isEmpty() &&
                !item.value(QLatin1String("content_text")).toString().contains(keyword, Qt::CaseInsensitive))
                continue;
            if (subscription && item.value(QLatin1String("external_chat_id")).toString() != chat)
                continue;
            matched.append(item);
        }
        // Page 2 with size 20 takes the items from index 20 to 39. A page past the end gives an
        // empty list and no error.
        QJsonObject answer = items(matched.mid((page - 1) * size, size));
        answer.insert(QStringLiteral("page"), page);
        // Writes the number of all matches over the page's own count that items put there, so the
        // client can tell whether more pages follow.
        answer.insert(QStringLiteral("total"), matched.size());
        return DevReply::json(answer);
    });
    on("GET", o + QStringLiteral("/feed/{id}"), [](R r, U u) {
        const QJsonObject *item = findById(u.feed, argId(r));
        return item ? DevReply::json(*item) : notFound();
    });
    on("DELETE", o + QStringLiteral("/feed/{id}"), [](R r, U u) {
        const qsizetype before = u.feed.size();
        // The size before and after tells whether the id existed, which decides between the
        // not-found answer and a count of 1.
        u.feed.removeIf([&](const QJsonObject &item) { return idOf(item) == argId(r); });
        return before == u.feed.size() ? notFound() : DevReply::json({{QStringLiteral("deleted"), 1}});
    });
    on("DELETE", o + QStringLiteral("/feed"), [](R r, U u) {
        const QJsonObject body = r.json();
        // A missing list means the whole feed, while an empty list means no item. The two must not
        // be mixed up, since the first clears everything.
        if (!body.contains(QLatin1String("item_ids"))) {
            const qsizetype count = u.feed.size();
            u.feed.clear();
            return DevReply::json({{QStringLiteral("deleted"), count}});
        }
        // The set makes each lookup cheap and folds repeated ids together. Unknown ids are
        // ignored, so the answer gives the number really removed.
        QSet<qint64> ids;
        for (const QJsonValue &id : body.value(QLatin1String("item_ids")).toArray())
            ids.insert(qint64(id.toDouble()));
        const qsizetype removed =
            u.feed.removeIf([&](const QJsonObject &item) { return ids.contains(idOf(item)); });
        return DevReply::json({{QStringLiteral("deleted"), removed}});
    });
    on("GET", o + QStringLiteral("/feed-media/{id}"), [](R r, U u) {
        const QJsonObject *item = findById(u.feed, argId(r));
        if (!item)
            return notFound();
        // "variant=broken" answers bytes that are no picture; "variant=file"
        // the file of the item's n-th medium, with its type; otherwise a
        // picture: "n" picks one of an album's pictures, "size" (WxH) its size.
        const QString variant = r.query.queryItemValue(QStringLiteral("variant"));
        if (variant == QLatin1String("broken"))
            return DevReply::bytes(QByteArray("not a picture"), "image/png");
        const int n = r.query.queryItemValue(QStringLiteral("n")).toInt();
        if (variant == QLatin1String("file")) {
            // The number n counts from 1. Without it the index is -1, for which the array gives an
            // undefined value; the type is then empty and the answer is not found.
            const QJsonObject media = item->value(QLatin1String("media")).toArray().at(n - 1).toObject();
            const QString type = media.value(QLatin1String("mime_type")).toString();
            if (type.isEmpty())
                return notFound();
            return DevReply::bytes(sampleFileBytes(type), type.toLatin1());
        }
        // The default equals the size written in the small sample pictures, whose address names
        // none.
        QSize size(96, 64);
        const QStringList wh = r.query.queryItemValue(QStringLiteral("size")).split(QLatin1Char('x'));
        // A size that does not read as two positive numbers is ignored. The limit of 4096 per side
        // keeps one request from asking for a huge image.
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
            size = QSize(qMin(wh[0].toInt(), 4096), qMin(wh[1].toInt(), 4096));
        // The item's id and n choose the colours, so the pictures of an album differ. Without n
        // the drawing is the flat one.
        return DevReply::bytes(samplePicture(argId(r), n, size), "image/png");
    });

    // ---- subscriptions ----
    on("GET", o + QStringLiteral("/me/subscriptions"),
       [](R, U u) { return DevReply::json(items(u.subscriptions)); });
    on("POST", o + QStringLiteral("/me/subscriptions"), [this](R r, U u) {
        QJsonObject record = r.json();
        // A subscription needs at least one keyword. The remaining fields are stored as sent,
        // without a check.
        if (record.value(QLatin1String("keywords")).toArray().isEmpty())
            return badRequest(QStringLiteral("请至少填写一个关键词。"));
        // Inserted after the body was read, so an id in the request is overwritten.
        record.insert(QStringLiteral("id"), nextId());
        u.subscriptions.append(record);
        return DevReply::json(record);
    });
    on("PATCH", o + QStringLiteral("/me/subscriptions/{id}"), [](R r, U u) {
        QJsonObject *record = findById(u.subscriptions, argId(r));
        if (!record)
            return notFound();
        // Each field of the request is taken over, so the client can send just what changed. The
        // answer is the whole record.
        merge(*record, r.json());
        return DevReply::json(*record);
    });
    on("DELETE", o + QStringLiteral("/me/subscriptions/{id}"), [](R r, U u) {
        // The number of removed entries serves as the condition: 0 means that the id was unknown.
        return u.subscriptions.removeIf([&](const QJsonObject &s) { return idOf(s) == argId(r); })
                   ? DevReply::json({{QStringLiteral("ok"), true}})
                   : notFound();
    });

    // ---- Telegram credentials and accounts ----
    on("GET", o + QStringLiteral("/me/telegram-apis"), [](R, U u) {
        // A copy, so that taking the hash out of the answer leaves it in the stored record.
        QList<QJsonObject> shown = u.telegramApis;
        for (QJsonObject &api : shown)
            api.remove(QStringLiteral("api_hash")); // never sent back
        return DevReply::json(items(shown));
    });
    on("POST", o + QStringLiteral("/me/telegram-apis"), [this](R r, U u) {
        QJsonObject record = r.json();
        if (record.value(QLatin1String("api_hash")).toString().size() < 8)
            return badRequest(QStringLiteral("API Hash 格式不正确。"));
        record.insert(QStringLiteral("id"), nextId());
        // Stored with its hash; the next line strips only the local record that goes into the
        // answer. Swapping the two would lose the hash.
        u.telegramApis.append(record);
        record.remove(QStringLiteral("api_hash"));
        return DevReply::json(record);
    });
    on("PATCH", o + QStringLiteral("/me/telegram-apis/{id}"), [](R r, U u) {
        QJsonObject *record = findById(u.telegramApis, argId(r));
        if (!record)
            return notFound();
        merge(*record, r.json());
        // The hash is taken out of a copy again, because record points at the stored one.
        QJsonObject shown = *record;
        shown.remove(QStringLiteral("api_hash"));
        return DevReply::json(shown);
    });
    on("DELETE", o + QStringLiteral("/me/telegram-apis/{id}"), [](R r, U u) {
        const QJsonObject *credential = findById(u.telegramApis, argId(r));
        if (!credential)
            return notFound();
        // Its login sessions stop listening and are logged out of Telegram.
        const QJsonValue apiId = credential->value(QLatin1String("api_id"));
        // Accounts belong to a credential through its Telegram api_id, not through the record's
        // id. The matching ones are kept but set back to logged out and stopped, so they stay in
        // the list.
        for (QJsonObject &account : u.telegramAccounts) {
            if (account.value(QLatin1String("tg_api_id")) != apiId)
                continue;
            account.insert(QStringLiteral("running"), false);
            account.insert(QStringLiteral("status"), QStringLiteral("disabled"));
            account.insert(QStringLiteral("authorized"), false);
            account.insert(QStringLiteral("login_status"), QStringLiteral("idle"));
            account.remove(QStringLiteral("code_sent"));
        }
        // Comes last: the pointer to the credential is no longer good once the list has changed,
        // which is why its api_id was copied before.
        u.telegramApis.removeIf([&](const QJsonObject &a) { return idOf(a) == argId(r); });
        return DevReply::json({{QStringLiteral("ok"), true}});
    });
    on("GET", o + QStringLiteral("/me/telegram-apis/{id}/notify-bot"), [this](R r, U u) {
        if (!findById(u.telegramApis, argId(r)))
            return notFound();
        // Each credential has at most one bot of its own. It is made at the first request and
        // found here afterwards, so this GET changes the state once and then repeats its answer.
        for (const QJsonObject &bot : u.apiNotifyBots)
            if (qint64(bot.value(QLatin1String("telegram_api_id")).toDouble()) == argId(r))
                return DevReply::json(bot);
        const QJsonObject bot{{QStringLiteral("id"), nextId()},
                              {QStringLiteral("telegram_api_id"), argId(r)},
                              {QStringLiteral("is_default"), false},
                              {QStringLiteral("is_enabled"), false},
                              {QStringLiteral("has_bot_token"), false},
                              {QStringLiteral("notify_start"), QStringLiteral("00:00")},
                              {QStringLiteral("notify_end"), QStringLiteral("00:00")}};
        u.apiNotifyBots.append(bot);
        return DevReply::json(bot);
    });
    on("GET", o + QStringLiteral("/me/telegram-accounts"),
       [](R, U u) { return DevReply::json(items(u.telegramAccounts)); });
    on("POST", o + QStringLiteral("/me/telegram-accounts"), [this](R r, U u) {
        const QJsonObject body = r.json();
        // "api_id" names the credential by its record id; the account
        // carries the credential's Telegram api_id.
        const QJsonObject *credential =
            findById(u.telegramApis, body.value(QLatin1String("api_id")).toInteger());
        if (!credential)
            return notFound();
        // A new account starts logged out, stopped and without chats. The login and listen actions
        // below move it on from there.
        QJsonObject record{{QStringLiteral("id"), nextId()},
                           {QStringLiteral("name"), body.value(QLatin1String("name"))},
                           {QStringLiteral("tg_phone"), body.value(QLatin1String("phone"))},
                           {QStringLiteral("tg_api_id"), credential->value(QLatin1String("api_id"))},
                           {QStringLiteral("status"), QStringLiteral("idle")},
                           {QStringLiteral("login_status"), QStringLiteral("idle")},
                           {QStringLiteral("authorized"), false},
                           {QStringLiteral("running"), false},
                           {QStringLiteral("listen_chat_ids"), QJsonArray()}};
        u.telegramAccounts.append(record);
        return DevReply::json(record);
    });
    on("GET", o + QStringLiteral("/me/telegram-accounts/{id}"), [](R r, U u) {
        const QJsonObject *record = findById(u.telegramAccounts, argId(r));
        return record ? DevReply::json(*record) : notFound();
    });
    on("PATCH", o + QStringLiteral("/me/telegram-accounts/{id}"), [](R r, U u) {
        QJsonObject *record = findById(u.telegramAccounts, argId(r));
        if (!record)
            return notFound();
        // This route changes the chat list and nothing else. A request without the list is
        // refused, since a missing value is no array.
        if (!isChatIdList(r.json().value(QLatin1String("listen_chat_ids"))))
            return badRequest(QStringLiteral("listen_chat_ids 格式不正确。"));
        record->insert(QStringLiteral("listen_chat_ids"), r.json().value(QLatin1String("listen_chat_ids")));
        return DevReply::json(*record);
    });
    on("POST", o + QStringLiteral("/me/telegram-accounts/{id}/{id}"), [this](R r, U u) {
        QJsonObject *record = findById(u.telegramAccounts, argId(r));
        if (!record)
            return notFound();
        // The second path argument is a word and not a number: it names the action. An unknown
        // word ends in the not-found answer at the bottom.
        const QString action = r.pathArgs.value(1);
        const QJsonObject body = r.json();
        if (action == QLatin1String("login-start")) {
            // No message is sent. The state just waits for login-confirm, which accepts the fixed
            // test code.
            record->insert(QStringLiteral("login_status"), QStringLiteral("code_sent"));
            record->insert(QStringLiteral("code_sent"), true);
        } else if (action == QLatin1String("login-confirm")) {
            // The second round of a two-step login brings only the password, because the code was
            // accepted in the first. Without this flag that round would fail for want of a code.
            const bool awaitingPassword =
                record->value(QLatin1String("login_status")).toString() == QLatin1String("needs_password");
            const QString password = body.value(QLatin1String("password")).toString();
            const QString code = body.value(QLatin1String("code")).toString();
            if (!awaitingPassword && code.isEmpty())
                return badRequest(QStringLiteral("请输入验证码。"));
            // A wrong code is written into the account as well as answered, so a client that
            // reloads the account sees the error too.
            if (!awaitingPassword && code != kTelegramLoginCode) {
                record->insert(QStringLiteral("login_status"), QStringLiteral("error"));
                record->insert(QStringLiteral("last_error"), QStringLiteral("PHONE_CODE_INVALID"));
                return badRequest(QStringLiteral("验证码不正确。"));
            }
            // With no two-step password set this block is skipped and the code alone is enough. A
            // right password sent together with the code also passes in one round.
            if (!m_twoStepPassword.isEmpty() && password != m_twoStepPassword) {
                // The code was right and no password came, so the account now waits for it. This
                // is a success answer and not an error; the client has to read login_status to see
                // that one more step is due. After a wrong password the status is error, and the
                // next try needs the code again.
                if (!awaitingPassword && password.isEmpty()) {
                    record->insert(QStringLiteral("login_status"), QStringLiteral("needs_password"));
                    return DevReply::json(
                        {{QStringLiteral("ok"), true}, {QStringLiteral("account"), *record}});
                }
                // Compared exactly: the password as the user typed it.
                record->insert(QStringLiteral("login_status"), QStringLiteral("error"));
                record->insert(QStringLiteral("last_error"), QStringLiteral("PASSWORD_HASH_INVALID"));
                return badRequest(QStringLiteral("二级密码不正确。"));
            }
            // Clears the last error too, or an account that failed once would go on showing it
            // after a good login.
            record->insert(QStringLiteral("login_status"), QStringLiteral("authorized"));
            record->insert(QStringLiteral("authorized"), true);
            record->remove(QStringLiteral("last_error"));
        } else if (action == QLatin1String("listen-start")) {
            // The chats may be left out, and the account then goes on with those it had. The list
            // is checked before anything is changed, so a bad one does not start the account.
            if (body.contains(QLatin1String("chat_ids")) &&
                !isChatIdList(body.value(QLatin1String("chat_ids"))))
                return badRequest(QStringLiteral("chat_ids 格式不正确。"));
            record->insert(QStringLiteral("running"), true);
            record->insert(QStringLiteral("status"), QStringLiteral("running"));
            if (body.contains(QLatin1String("chat_ids")))
                record->insert(QStringLiteral("listen_chat_ids"), body.value(QLatin1String("chat_ids")));
        } else if (action == QLatin1String("listen-stop")) {
            // Stopping keeps the chat list, so a later start without chats picks up where it was.
            record->insert(QStringLiteral("running"), false);
            record->insert(QStringLiteral("status"), QStringLiteral("idle"));
        } else if (action == QLatin1String("join")) {
            const QString target = body.value(QLatin1String("target")).toString().trimmed();
            if (target.isEmpty())
                return badRequest(QStringLiteral("请输入要加入的群组或频道。"));
            // Joining needs a logged-in account, just like listing the chats.
            if (record->value(QLatin1String("login_status")).toString() != QLatin1String("authorized"))
                return badRequest(QStringLiteral("账号尚未登录。"));
            // What Telegram resolves: a public username, a t.me link or a chat id.
            static const QRegularExpression resolvable(QStringLiteral(
                R"(^(?:@?[A-Za-z][A-Za-z0-9_]{4,31}|(?:https?://)?t\.me/(?:\+|joinchat/)?[A-Za-z0-9_-]{5,64}|-?\d{1,20})$)"));
            if (!resolvable.match(target).hasMatch())
                return badRequest(QStringLiteral("找不到该群组或频道。"));
            // Until now this account was served the built-in chats. They are copied in first,
            // since a new list with only the joined chat would make the others disappear from the
            // dialogs route.
            if (!u.dialogs.contains(argId(r)))
                u.dialogs.insert(argId(r), sampleDialogs());
            QList<QJsonObject> &chats = u.dialogs[argId(r)];
            // Takes what follows the last slash and drops leading at and plus signs: @product_talk
            // gives product_talk, and an invite link ending in /+AbCdE gives AbCdE. A plain name
            // has no slash and stays whole.
            QString name = target.section(QLatin1Char('/'), -1);
            while (name.startsWith(QLatin1Char('@')) || name.startsWith(QLatin1Char('+')))
                name.remove(0, 1);
            // The fresh id is subtracted from a fixed base, so each joined chat gets a negative id
            // of its own, in the form of a supergroup.
            chats.append(QJsonObject{{QStringLiteral("chat_id"), QJsonValue(-1007000000000 - nextId())},
                                     {QStringLiteral("title"), name},
                                     {QStringLiteral("username"), name},
                                     {QStringLiteral("chat_type"), QStringLiteral("supergroup")}});
        } else {
            return notFound();
        }
        // The common end of the actions that worked: the account as it is now, so the client needs
        // no second request.
        return DevReply::json({{QStringLiteral("ok"), true}, {QStringLiteral("account"), *record}});
    });
    on("GET", o + QStringLiteral("/me/telegram-accounts/{id}/dialogs"), [this](R r, U u) {
        const QJsonObject *record = findById(u.telegramAccounts, argId(r));
        if (!record)
            return notFound();
        // Only a logged-in account can list its chats.
        if (record->value(QLatin1String("login_status")).toString() != QLatin1String("authorized"))
            return badRequest(QStringLiteral("账号尚未登录。"));
        // The chats set for this account or joined by it, or else the built-in three.
        QJsonArray dialogs;
        for (const QJsonObject &chat :
             u.dialogs.contains(argId(r)) ? u.dialogs.value(argId(r)) : sampleDialogs())
            dialogs.append(chat);
        // The list's key is a member, so a test can have the answer come under another name. reset
        // sets it back to items.
        return DevReply::json({{m_dialogsListKey, dialogs}});
    });

    // ---- notification and relay bots ----
    // Every bot of the user: the relay bots and each credential's own.
    on("GET", o + QStringLiteral("/me/notify-bots"),
       [](R, U u) { return DevReply::json(items(u.notifyBots + u.apiNotifyBots)); });
    on("POST", o + QStringLiteral("/me/notify-bots"), [this](R, U u) {
        // The first relay bot becomes the default one. It starts switched off and without a token,
        // and a PATCH brings both.
        QJsonObject bot{{QStringLiteral("id"), nextId()},
                        {QStringLiteral("is_default"), u.notifyBots.isEmpty()},
                        {QStringLiteral("is_enabled"), false},
                        {QStringLiteral("has_bot_token"), false},
                        {QStringLiteral("notify_start"), QStringLiteral("00:00")},
                        {QStringLiteral("notify_end"), QStringLiteral("00:00")}};
        u.notifyBots.append(bot);
        // Remembers the bot as new, so that its stats are zeros and not the sample figures.
        u.newBots.insert(idOf(bot));
        return DevReply::json(bot);
    });
    on("PATCH", o + QStringLiteral("/me/notify-bots/{id}"), [](R r, U u) {
        QJsonObject *bot = findBot(u, argId(r));
        if (!bot)
            return notFound();
        QJsonObject changes = r.json();
        // The token is taken out of the changes, so the merge below cannot store it in a record
        // that is sent back. Only the fact that there is one is kept.
        if (changes.contains(QLatin1String("bot_token"))) {
            const QString token = changes.take(QStringLiteral("bot_token")).toString();
            // What Telegram's getMe accepts: the bot's number, ":", a secret.
            static const QRegularExpression form(QStringLiteral(R"(^(\d+):[A-Za-z0-9_-]+$)"));
            // The digits before the colon are the bot's number and go into the made-up name:
            // 123:abc gives ostrel_123_bot.
            const QRegularExpressionMatch match = form.match(token);
            if (!match.hasMatch())
                return badRequest(QStringLiteral("Bot Token 格式不正确。"));
            bot->insert(QStringLiteral("has_bot_token"), true); // the token itself is never echoed
            // Verified: Telegram names the bot.
            bot->insert(QStringLiteral("bot_username"),
                        QStringLiteral("ostrel_%1_bot").arg(match.captured(1)));
        }
        // An instruction to the service and no property of the bot, so it must not end up in the
        // record.
        changes.remove(QStringLiteral("skip_save_probe"));
        merge(*bot, changes);
        // Has to follow the merge: is_enabled and has_bot_token both decide can_receive. It also
        // writes the true counts over any that the request brought along.
        recountBot(u, *bot);
        return DevReply::json(*bot);
    });
    on("DELETE", o + QStringLiteral("/me/notify-bots/{id}"), [](R r, U u) {
        // Tries the relay bots first and the credentials' bots only if nothing was removed there.
        // The answer is not found when neither list had the id.
        if (!u.notifyBots.removeIf([&](const QJsonObject &b) { return idOf(b) == argId(r); }) &&
            !u.apiNotifyBots.removeIf([&](const QJsonObject &b) { return idOf(b) == argId(r); }))
            return notFound();
        // The bot's recipients and routes go with it.
        u.recipients.remove(argId(r));
        u.weekTotals.remove(argId(r));
        u.newBots.remove(argId(r));
        // A route that points to a deleted bot would name a target that no lookup can find.
        u.routes.removeIf([&](const QJsonObject &route) {
            return qint64(route.value(QLatin1String("notify_bot_id")).toDouble()) == argId(r);
        });
        return DevReply::json({{QStringLiteral("ok"), true}});
    });
    on("GET", o + QStringLiteral("/me/notify-bots/{id}/recipients"), [](R r, U u) {
        // A bot without recipients answers an empty list; not found means that the bot itself is
        // unknown.
        return findBot(u, argId(r)) ? DevReply::json(items(u.recipients.value(argId(r)))) : notFound();
    });
    on("PUT", o + QStringLiteral("/me/notify-bots/{id}/recipients"), [this](R r, U u) {
        QJsonObject *bot = findBot(u, argId(r));
        if (!bot)
            return notFound();
        // Whom Telegram can find: a user name (one "@" before it at most) or
        // a phone number in international form.
        static const QRegularExpression reachable(QStringLiteral(R"(^(?:@?[A-Za-z0-9_]{1,64}|\+\d{6,20})$)"));
        // The old list is kept as a copy, so that links already made can be carried over. The
        // request replaces the list as a whole, and a recipient left out of it is gone.
        const QList<QJsonObject> before = u.recipients.value(argId(r));
        QList<QJsonObject> list;
        QJsonArray out;
        for (const QJsonValue &value : r.json().value(QLatin1String("recipients")).toArray()) {
            QJsonObject recipient = value.toObject();
            // A link is made by the recipient's /start, not by the list sent.
            for (const QJsonObject &known : before)
                if (idOf(recipient) > 0 && idOf(known) == idOf(recipient) &&
                    recipient.value(QLatin1String("chat_id")).toString().trimmed().isEmpty()) {
                    // A known recipient sent without a chat_id gets its link back. Without this,
                    // saving the list would cut off those who had already linked.
                    recipient.insert(QStringLiteral("chat_id"), known.value(QLatin1String("chat_id")));
                    recipient.insert(QStringLiteral("is_linked"), known.value(QLatin1String("is_linked")));
                }
            const QString name = recipient.value(QLatin1String("recipient_username")).toString().trimmed();
            // Only recipients without a chat need a name that can be found; a linked one may have
            // no name at all. One bad entry refuses the request, and the stored list stays as it
            // was, because the new one is built aside.
            if (recipient.value(QLatin1String("chat_id")).toString().trimmed().isEmpty() &&
                !reachable.match(name).hasMatch())
                return badRequest(QStringLiteral("接收账号格式不正确：") + name);
            // The client sends new entries with no id, or with one that is not positive; these get
            // a real id here.
            if (idOf(recipient) <= 0)
                recipient.insert(QStringLiteral("id"), nextId());
            recipient.insert(QStringLiteral("notify_bot_id"), argId(r));
            list.append(recipient);
            out.append(recipient);
        }
        // Stored before the recount, which reads the recipients from this table.
        u.recipients[argId(r)] = list;
        recountBot(u, *bot);
        return DevReply::json(
            {{QStringLiteral("recipients"), out}, {QStringLiteral("schedules"), QJsonArray()}});
    });
    on("PATCH", o + QStringLiteral("/me/notify-bots/{id}/recipients/{id}"), [](R r, U u) {
        // The first path argument is the bot and the second the recipient. A missing bot and a
        // missing recipient end in the same answer.
        auto list = u.recipients.find(argId(r));
        QJsonObject *recipient = list == u.recipients.end() ? nullptr : findById(*list, argId(r, 1));
        // The service's own words: the client recovers from them once.
        if (!recipient)
            return DevReply::json({{QStringLiteral("error"), QStringLiteral("recipient not found")}}, 404);
        recipient->insert(QStringLiteral("is_enabled"), r.json().value(QLatin1String("is_enabled")));
        const QJsonObject answer = *recipient;
        // The switch changes how many can be reached, so the bot's counts and can_receive have to
        // follow.
        if (QJsonObject *bot = findBot(u, argId(r)))
            recountBot(u, *bot);
        return DevReply::json(answer);
    });
    on("GET", o + QStringLiteral("/me/notify-bots/{id}/stats"), [](R r, U u) {
        if (!findBot(u, argId(r)))
            return notFound();
        // Totals grow with the range, so each range reads differently.
        struct Totals {
            const char *range;
            int days, messages, sent, failed;
        };
        static constexpr Totals kTotals[] = {
            {"7d", 7, 18, 17, 1}, {"30d", 30, 64, 62, 2}, {"90d", 90, 96, 93, 3}, {"all", 120, 120, 117, 3}};
        const QString range = r.query.queryItemValue(QStringLiteral("range"));
        // Stays null for a range that is missing or unknown, which is refused below instead of
        // falling back to some default.
        const Totals *totals = nullptr;
        for (const Totals &t : kTotals)
            if (range == QLatin1String(t.range))
                totals = &t;
        if (!totals)
            return badRequest(QStringLiteral("统计范围不正确。"));
        if (u.newBots.contains(argId(r)))
            return DevReply::json({{QStringLiteral("range"), range},
                                   {QStringLiteral("total_messages"), 0},
                                   {QStringLiteral("total_sent"), 0},
                                   {QStringLiteral("total_failed"), 0},
                                   {QStringLiteral("unique_recipients"), 0},
                                   {QStringLiteral("by_recipient"), QJsonArray()},
                                   {QStringLiteral("by_slot"), QJsonArray()},
                                   {QStringLiteral("by_day"), QJsonArray()}});
        // A copy, since the table is constant. The pointer is moved to it only when this bot has
        // week totals of its own.
        Totals own = *totals;
        // Own totals replace the 7-day range only; the longer ranges keep the fixed figures for
        // each bot.
        if (range == QLatin1String("7d") && u.weekTotals.contains(argId(r))) {
            const RelayTotals week = u.weekTotals.value(argId(r));
            own.messages = week.messages;
            own.sent = week.sent;
            own.failed = week.failed;
            totals = &own;
        }
        // Counted from the stored recipients, so this number follows the linking while the totals
        // stay fixed.
        int linked = 0;
        for (const QJsonObject &recipient : u.recipients.value(argId(r)))
            linked += recipient.value(QLatin1String("chat_id")).toString().trimmed().isEmpty() ? 0 : 1;
        QJsonArray days;
        // At most seven days, also for the longer ranges, oldest first. The figures follow from
        // the position: six days ago has 28 sent and 1 failed, today 10 sent and 1 failed. They
        // are not worked out from the totals above.
        for (int i = qMin(totals->days, 7) - 1; i >= 0; --i)
            days.append(
                QJsonObject{{QStringLiteral("date"), QDate::currentDate().addDays(-i).toString(Qt::ISODate)},
                            {QStringLiteral("sent"), 10 + i * 3},
                            {QStringLiteral("failed"), i % 3 == 0 ? 1 : 0}});
        return DevReply::json({{QStringLiteral("range"), range},
                               {QStringLiteral("total_messages"), totals->messages},
                               {QStringLiteral("total_sent"), totals->sent},
                               {QStringLiteral("total_failed"), totals->failed},
                               {QStringLiteral("unique_recipients"), linked},
                               {QStringLiteral("by_recipient"), QJsonArray()},
                               {QStringLiteral("by_slot"), QJsonArray()},
                               {QStringLiteral("by_day"), days}});
    });
    on("GET", o + QStringLiteral("/me/notify-bot-routes"),
       [](R, U u) { return DevReply::json(items(u.routes)); });
    on("PATCH", o + QStringLiteral("/me/notify-bot-routes"), [this](R r, U u) {
        const QJsonObject body = r.json();
        // The presence of the chat id tells the two requests apart: with it the change is for one
        // chat, without it for all chats.
        if (body.contains(QLatin1String("telegram_chat_id"))) {
            const qint64 chat = qint64(body.value(QLatin1String("telegram_chat_id")).toDouble());
            const QJsonValue bot = body.value(QLatin1String("notify_bot_id"));
            // A bot that is named must exist. Null is allowed and means that the chat is to have
            // no route any more.
            if (!bot.isNull() && !findBot(u, bot.toInteger()))
                return notFound();
            // The old route of the chat goes in either case, so a chat has one route at most; a
            // new one is added only when a bot was named.
            u.routes.removeIf([&](const QJsonObject &route) {
                return qint64(route.value(QLatin1String("telegram_chat_id")).toDouble()) == chat;
            });
            if (!body.value(QLatin1String("notify_bot_id")).isNull())
                u.routes.append(QJsonObject{
                    {QStringLiteral("id"), nextId()},
                    {QStringLiteral("telegram_chat_id"), QJsonValue(chat)},
                    {QStringLiteral("notify_bot_id"), body.value(QLatin1String("notify_bot_id"))}});
        } else {
            // The all-chats rule replaces the one before it; the per-chat
            // routes stay.
            QJsonObject rule = body;
            rule.insert(QStringLiteral("id"), nextId());
            // The rule for all chats is known by its lack of a chat id, so this removes the
            // earlier rule and leaves the routes of single chats.
            u.routes.removeIf(
                [](const QJsonObject &route) { return !route.contains(QLatin1String("telegram_chat_id")); });
            u.routes.append(rule);
        }
        return DevReply::json({{QStringLiteral("ok"), true}});
    });

    // ---- push, system notifications, feedback ----
    on("GET", o + QStringLiteral("/me/app-push"), [](R, U u) { return DevReply::json(u.push); });
    on("PATCH", o + QStringLiteral("/me/app-push"), [](R r, U u) {
        // Takes over each field that is sent, so a client may change one switch without repeating
        // the rest.
        merge(u.push, r.json());
        return DevReply::json(u.push);
    });
    on("GET", o + QStringLiteral("/me/system-notifications"), [](R, U u) {
        // Counted over the whole list, while the answer holds the newest 50 only. The count can
        // therefore be higher than the unread entries in it.
        int unread = 0;
        for (const QJsonObject &n : u.systemNotifications)
            unread += n.value(QLatin1String("read_at")).toString().isEmpty() ? 1 : 0;
        QJsonObject answer = items(u.systemNotifications.mid(0, 50));
        answer.insert(QStringLiteral("unread_count"), unread);
        return DevReply::json(answer);
    });
    on("POST", o + QStringLiteral("/me/system-notifications/read-all"), [](R, U u) {
        int updated = 0;
        for (QJsonObject &n : u.systemNotifications) {
            // Entries already read keep their time, and the answer counts just those changed now:
            // a second call gives 0.
            if (n.value(QLatin1String("read_at")).toString().isEmpty()) {
                n.insert(QStringLiteral("read_at"), iso(0));
                ++updated;
            }
        }
        return DevReply::json({{QStringLiteral("updated"), updated}});
    });
    on("POST", o + QStringLiteral("/me/feedback"), [](R r, U u) {
        const QJsonObject body = r.json();
        if (body.value(QLatin1String("content")).toString().trimmed().isEmpty())
            return badRequest(QStringLiteral("请填写反馈内容。"));
        // The service's own limits on what it stores.
        const QJsonArray attachments = body.value(QLatin1String("attachments")).toArray();
        if (attachments.size() > 6)
            return badRequest(QStringLiteral("图片和视频合计最多上传 6 个"));
        qint64 total = 0;
        for (const QJsonValue &value : attachments) {
            const QJsonObject attachment = value.toObject();
            // Strict decoding: one wrong character refuses the attachment, where the lenient form
            // would skip it and store other bytes.
            const auto decoded =
                QByteArray::fromBase64Encoding(attachment.value(QLatin1String("data")).toString().toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || attachment.value(QLatin1String("file_name")).toString().trimmed().isEmpty())
                return badRequest(QStringLiteral("附件格式不正确。"));
            // Measured on the decoded bytes, since base64 is about a third longer. A file of
            // exactly 10 MiB still passes.
            if (decoded.decoded.size() > 10 * 1024 * 1024)
                return badRequest(QStringLiteral("单个附件不能超过 10MB"));
            total += decoded.decoded.size();
        }
        // The sum over the attachments has its own limit, so four files of 10 MiB fail although
        // each one is allowed.
        if (total > 30 * 1024 * 1024)
            return badRequest(QStringLiteral("附件总大小不能超过 30MB"));
        // Stored after all checks, so refused feedback leaves no trace. The body is kept as sent,
        // attachments included, and sampleUserFeedback hands it to tests.
        u.feedback.append(body);
        return DevReply::json({{QStringLiteral("ok"), true}});
    });

    // ---- customer service ----
    on("GET", c + QStringLiteral("/bots"), [](R, U u) { return DevReply::json(items(u.channelBots)); });
    on("POST", c + QStringLiteral("/bots"), [this](R r, U u) {
        const QJsonObject body = r.json();
        const QString token = body.value(QLatin1String("bot_token")).toString();
        // A colon is all that is asked for here, less than the relay bots' route demands.
        if (!token.contains(QLatin1Char(':')))
            return badRequest(QStringLiteral("Bot Token 格式不正确。"));
        // The bot's own fields; the token is kept out of the record.
        QJsonObject bot{{QStringLiteral("id"), nextId()}, {QStringLiteral("has_bot_token"), true}};
        mergeOnly(bot, body,
                  {QLatin1String("account_id"), QLatin1String("name"), QLatin1String("status"),
                   QLatin1String("support_enabled"), QLatin1String("welcome_text")});
        u.channelBots.append(bot);
        return DevReply::json(bot);
    });
    on("PATCH", c + QStringLiteral("/bots/{id}"), [](R r, U u) {
        QJsonObject *bot = findById(u.channelBots, argId(r));
        if (!bot)
            return notFound();
        QJsonObject changes = r.json();
        // Taken out first and acted on before the merge: a request that clears the account and
        // also names a new one ends with the new one.
        if (changes.take(QStringLiteral("clear_account")).toBool())
            bot->remove(QStringLiteral("account_id"));
        // The token is checked but not stored. The merge below takes over the listed keys only, so
        // it cannot slip into the record.
        if (changes.contains(QLatin1String("bot_token"))) {
            if (!changes.value(QLatin1String("bot_token")).toString().contains(QLatin1Char(':')))
                return badRequest(QStringLiteral("Bot Token 格式不正确。"));
            bot->insert(QStringLiteral("has_bot_token"), true);
        }
        mergeOnly(*bot, changes,
                  {QLatin1String("account_id"), QLatin1String("name"), QLatin1String("status"),
                   QLatin1String("support_enabled"), QLatin1String("welcome_text")});
        return DevReply::json(*bot);
    });
    on("GET", c + QStringLiteral("/support/conversations"),
       [](R, U u) { return DevReply::json(items(u.conversations)); });
    on("GET", c + QStringLiteral("/support/conversations/{id}/messages"), [](R r, U u) {
        QJsonObject *conversation = findById(u.conversations, argId(r));
        if (!conversation)
            return notFound();
        // Reading the messages marks them as read unless the request says mark_read=false, so a
        // plain GET changes the unread count.
        if (r.query.queryItemValue(QStringLiteral("mark_read")) != QLatin1String("false"))
            conversation->insert(QStringLiteral("unread_count"), 0);
        return DevReply::json(items(u.messages.value(argId(r))));
    });
    on("POST", c + QStringLiteral("/support/conversations/{id}/reply"), [this](R r, U u) {
        QJsonObject *conversation = findById(u.conversations, argId(r));
        if (!conversation)
            return notFound();
        // Starts from the request, so the text and media fields are kept. The id, sender, status
        // and time are then written over whatever the client sent.
        QJsonObject message = r.json();
        message.insert(QStringLiteral("id"), nextId());
        message.insert(QStringLiteral("direction"), QStringLiteral("outbound"));
        message.insert(QStringLiteral("sender_type"), QStringLiteral("agent"));
        message.insert(QStringLiteral("status"), QStringLiteral("sent"));
        message.insert(QStringLiteral("created_at"), iso(0));
        u.messages[argId(r)].append(message);
        // The list of chats shows these copies, so they have to move on with each reply.
        conversation->insert(QStringLiteral("last_message_text"), message.value(QLatin1String("text")));
        conversation->insert(QStringLiteral("last_message_at"), message.value(QLatin1String("created_at")));
        return DevReply::json(message);
    });
    // The dev service's own control, outside the API: every recipient still
    // waiting to link sends /start to its bot.
    m_service->routePlain("POST", QStringLiteral("/dev/link-recipients"), [this](R) {
        // The same step that tests can call directly, offered as a request for a service that runs
        // on its own.
        const QJsonObject answer{{QStringLiteral("linked"), linkPendingRecipients()}};
        return DevReply::raw(200, "application/json", QJsonDocument(answer).toJson(QJsonDocument::Compact));
    });
    // Support chat media: plain GETs, no token, as the chat fetches them.
    m_service->routePlain("GET", QStringLiteral("/static/support/photos/{id}"), [](R r) {
        // Odd numbers are landscape and even ones portrait, so the seeded photos 1 and 2 show one
        // of each.
        const QSize size = argId(r) % 2 == 1 ? QSize(800, 600) : QSize(480, 720);
        return DevReply::bytes(samplePicture(argId(r), 2, size), "image/png");
    });
    // A square picture in variant 3, so a sticker differs from a photo with the same number.
    m_service->routePlain("GET", QStringLiteral("/static/support/stickers/{id}"), [](R r) {
        return DevReply::bytes(samplePicture(argId(r), 3, QSize(256, 256)), "image/png");
    });
    // The answer is a still PNG in a 2 to 1 shape, not a moving picture.
    m_service->routePlain("GET", QStringLiteral("/static/support/animations/{id}"), [](R r) {
        return DevReply::bytes(samplePicture(argId(r), 4, QSize(100, 50)), "image/png");
    });
    // 4096 zero bytes under the video type: enough for a download, but nothing that a player could
    // show.
    m_service->routePlain("GET", QStringLiteral("/static/support/videos/{id}"),
                          [](R) { return DevReply::bytes(QByteArray(4096, '\0'), "video/mp4"); });
    m_service->routePlain("GET", QStringLiteral("/static/support/files/{id}"), [](R r) {
        // The number is written into the content, so a test can tell which file it received.
        return DevReply::bytes(QByteArray("%PDF-1.4 sample ") + QByteArray::number(argId(r)),
                               "application/pdf");
    });
    m_service->routePlain("GET", c + QStringLiteral("/uploads/{id}"), [this](R r) {
        // Uploads count from 1: number 1 is index 0. A path that holds no number gives 0, so the
        // index becomes -1 and is turned away.
        const qint64 index = argId(r) - 1;
        if (index < 0 || index >= m_uploads.size())
            return DevReply::raw(404, "application/json", R"({"error":"文件不存在。"})");
        return DevReply::bytes(m_uploads.at(index), "application/octet-stream");
    });
    // Profile pictures: a plain GET, no token.
    m_service->routePlain("GET", QStringLiteral("/static/avatars/{id}"), [](R r) {
        // Serves the address that seed wrote as the user's photo_url. The user's id sets the
        // colour.
        return DevReply::bytes(samplePicture(argId(r), 1, QSize(96, 96)), "image/png");
    });
    // Uploads travel outside the envelope, with the bearer token alone.
    m_service->routePlain("POST", c + QStringLiteral("/uploads"), [this](R r) {
        // Answers queued by a test come first, one for each upload, before the token or the body
        // is looked at. Nothing is stored for these.
        if (!m_uploadFaults.isEmpty())
            return m_uploadFaults.takeFirst();
        // routePlain passes requests on without a user, so the sign-in check that on makes has to
        // be done here by hand.
        if (!userFor(r))
            return DevReply::raw(401, "application/json", R"({"error":"登录已失效，请重新登录。"})");
        QString fileName;
        QByteArray data;
        if (!multipartFile(r, &fileName, &data))
            return DevReply::raw(400, "application/json", R"({"error":"缺少文件。"})");
        // The service's limit, answered as its front end does: 413, no body.
        if (data.size() > kUploadLimitBytes)
            return DevReply::raw(413, "application/json", QByteArray());
        // The bytes and the name go into two lists in step, so the same index belongs to the same
        // upload.
        m_uploads.append(data);
        m_uploadNames.append(fileName);
        // The ending alone decides, in upper or lower case: PNG and JPEG count as a photo, and the
        // rest, a GIF too, as a document.
        const QString lower = fileName.toLower();
        const bool picture = lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpg")) ||
                             lower.endsWith(QLatin1String(".jpeg"));
        // The list's size after the append is the upload's number, which the GET route above turns
        // back into the index: the first file is 1.
        const QJsonObject answer{
            {QStringLiteral("url"), QStringLiteral("/api/v1/channels/uploads/%1").arg(m_uploads.size())},
            {QStringLiteral("media_type"), picture ? QStringLiteral("photo") : QStringLiteral("document")},
            {QStringLiteral("file_name"), fileName}};
        return DevReply::raw(200, "application/json", QJsonDocument(answer).toJson(QJsonDocument::Compact));
    });
}
