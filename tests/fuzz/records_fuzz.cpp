/*
 * Parses bytes as JSON, walks the tree and offers every object it meets to every record reader,
 * whatever kind of record the object resembles. Each reader runs in its own attempt(), so a type
 * error ends that reader alone and the next still gets the object. Records that do load have their
 * labels, links and copies worked out, and some results are checked against rules the interface
 * relies on. A broken rule throws std::logic_error, which attempt() lets through to the caller.
 */
#include "records_fuzz.h"

#include "models/auth_session.h"
#include "models/channel_bot.h"
#include "models/channel_support_conversation.h"
#include "models/channel_support_message.h"
#include "models/channel_upload_result.h"
#include "models/feed_page.h"
#include "models/json_type_error.h"
#include "models/me_payload.h"
#include "models/notify_bot_recipient.h"
#include "models/notify_bot_relay_stats.h"
#include "models/notify_bot_route.h"
#include "models/notify_bot_schedule.h"
#include "models/system_notification_page_data.h"
#include "models/telegram_account_record.h"
#include "models/telegram_api_credential.h"
#include "models/telegram_dialog_item.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

namespace {

// The exception type matters: attempt() swallows JsonTypeError, so a broken rule has to be thrown
// as something else to be seen.
void check(bool condition, const char *what) {
    if (!condition)
        throw std::logic_error(what);
}

// The two tg: forms the client builds, written out independently of it.
bool isBuiltAppLink(const QString &link) {
    static const QRegularExpression form(
        QStringLiteral("^tg://(resolve\\?domain=[A-Za-z0-9_]{1,64}(&post=(%2B|-)?[0-9]+)?|"
                       "privatepost\\?channel=(%2B|-)?[0-9]+&post=(%2B|-)?[0-9]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    return form.match(link).hasMatch();
}

// The message link is handed to the system's opener: only Telegram may come out.
void checkLink(const QString &link) {
    // An item without a message link is allowed.
    if (link.isEmpty())
        return;
    // Strict mode makes malformed text invalid, where the tolerant default would repair it and
    // hide the problem.
    const QUrl url(link, QUrl::StrictMode);
    check(url.isValid(), "message link does not parse");
    const QString scheme = url.scheme().toLower();
    check((scheme == QLatin1String("tg") && isBuiltAppLink(link)) ||
              (scheme == QLatin1String("https") && url.userInfo().isEmpty() && url.port() == -1 &&
               isTelegramWebHost(url.host())),
          "message link leaves Telegram");
}

// Calls whose result is dropped are here for what they may throw or trip in a sanitizer; the
// checks cover what can be judged from outside.
void exercise(const FeedItem &item) {
    item.displayTime();
    item.chatTitle();
    item.sourceIdentity();
    // An item may have an empty preview only when it carries media.
    check(!item.feedPreview().isEmpty() || !item.media().isEmpty(), "empty preview of a text item");
    item.matchesKeyword(item.title());
    check(!item.matchesKeyword(QStringLiteral("\x01never\x02")), "keyword matched out of nothing");
    checkLink(item.telegramMessageUrl());
    const QString app = item.telegramMessageAppUrl();
    check(app.isEmpty() || isBuiltAppLink(app), "app link not one of the built tg: forms");
    for (const FeedMedia &media : item.media()) {
        media.isVisual();
        media.previewUrl();
    }
    if (item.forwardInfo())
        check(!item.forwardInfo()->displayName().isEmpty(), "empty forward name");
    for (const QString &tag : item.tags())
        check(!tag.isEmpty() && tag == tag.trimmed(), "untrimmed or empty tag");
}

// Catches the one expected exception and nothing wider, so a new kind of refusal in a reader shows
// up as a finding.
template <typename Build> void attempt(Build build) {
    try {
        build();
    } catch (const JsonTypeError &) {
        // the expected failure of a record
    }
}

// Records share one object on purpose: fields meant for one kind reach the readers of the others
// with unexpected types.
void fuzzObject(const QJsonObject &o) {
    attempt([&] {
        const FeedPage page = FeedPage::fromJson(o);
        for (const FeedItem &item : page.items())
            exercise(item);
    });
    attempt([&] { exercise(FeedItem::fromJson(o)); });
    attempt([&] { FeedMedia::fromJson(o).previewUrl(); });
    attempt([&] { FeedTextEntity::fromJson(o); });
    attempt([&] { FeedReplyPreview::fromJson(o); });
    attempt([&] { FeedForwardInfo::fromJson(o).displayName(); });
    attempt([&] {
        const AppUser u = AppUser::fromJson(o);
        check(!u.displayName().isEmpty(), "empty user name");
        u.authSourceLabel();
        u.hasEmailLogin();
        u.copyWith(QString());
    });
    attempt([&] { AuthSession::fromJson(o); });
    attempt([&] {
        const MePayload me = MePayload::fromJson(o);
        me.appPushSettings().summaryLabel();
        if (me.notifyBot())
            me.notifyBot()->summaryLabel();
    });
    // The same object is read as a subscription and as a feed item, and the two are then matched
    // against each other.
    attempt([&] {
        const SubscriptionRecord s = SubscriptionRecord::fromJson(o);
        s.shortLabel();
        attempt([&] { s.matchesFeedItem(FeedItem::fromJson(o)); });
    });
    attempt([&] { TelegramApiCredential::fromJson(o).label(); });
    attempt([&] {
        const TelegramAccountRecord a = TelegramAccountRecord::fromJson(o);
        a.displayName();
        a.usernameLabel();
        a.isListening();
        a.hasPendingLoginCode();
    });
    attempt([&] { check(!TelegramDialogItem::fromJson(o).kindLabel().isEmpty(), "empty kind label"); });
    attempt([&] {
        const ChannelBot b = ChannelBot::fromJson(o);
        check(!b.displayName().isEmpty(), "empty bot name");
        b.isSupportReady();
    });
    attempt([&] {
        const ChannelSupportConversation c = ChannelSupportConversation::fromJson(o);
        check(!c.displayName().isEmpty(), "empty customer name");
        c.telegramLabel();
        // A copy made without arguments must drop the unread count, whatever the original held.
        check(c.copyWith().unreadCount() == 0, "copy kept its unread count");
    });
    attempt([&] { ChannelSupportMessage::fromJson(o).isOutbound(); });
    attempt([&] { ChannelUploadResult::fromJson(o); });
    attempt([&] {
        const NotifyBotSettings b = NotifyBotSettings::fromJson(o);
        check(!b.summaryLabel().isEmpty(), "empty bot summary");
    });
    attempt([&] {
        const NotifyBotRecipient r = NotifyBotRecipient::fromJson(o);
        check(!r.displayName().isEmpty(), "empty recipient name");
        // The number of keys is fixed, so a field must be sent even when it has no value. The
        // output then goes back through the reader.
        check(r.toJson().entries().size() == 8, "recipient sends eight keys");
        NotifyBotRecipient::fromJson(r.toJson().toObject());
    });
    attempt([&] {
        const NotifyBotSchedule s = NotifyBotSchedule::fromJson(o);
        // Five characters are the length of "23:59"; this is an upper bound, so an empty time
        // passes as well.
        check(s.startTime().size() <= 5 && s.endTime().size() <= 5, "clock longer than HH:MM");
        NotifyBotSchedule::fromJson(s.toJson().toObject());
    });
    attempt([&] { NotifyBotRoute::fromJson(o); });
    attempt([&] {
        const NotifyBotRelayStats s = NotifyBotRelayStats::fromJson(o);
        (s + s + NotifyBotRelayStats()).totalSent();
    });
    attempt([&] { AppPushSettings::fromJson(o).summaryLabel(); });
    attempt([&] { SystemNotificationPageData::fromJson(o); });
    attempt([&] { SystemNotificationRecord::fromJson(o); });
}

// Arrays use up a level too: in {"items":[{}]} the inner object is at depth 2. Depths 0 to 8 are
// read.
void walk(const QJsonValue &value, int depth) {
    // Deep nesting is the JSON parser's business; the records look a few levels down.
    if (depth > 8)
        return;
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        fuzzObject(o);
        for (auto it = o.begin(); it != o.end(); ++it)
            walk(it.value(), depth + 1);
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            walk(element, depth + 1);
    }
}

} // namespace

// Takes a tree built in memory, without a trip through JSON text. A root that is neither object
// nor array reaches no reader.
void fuzzRecordValue(const QJsonValue &value) {
    walk(value, 0);
}

void fuzzRecordBytes(const QByteArray &bytes) {
    // Text that does not parse gives a null document, which is neither object nor array, so the
    // input ends quietly.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject())
        walk(doc.object(), 0);
    else if (doc.isArray())
        walk(doc.array(), 0);
}
