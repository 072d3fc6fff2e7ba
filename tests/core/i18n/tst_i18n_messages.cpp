/*
 * Checks the functions that turn the service's Chinese texts into the user's language: app
 * messages, snack bar texts, notification bodies and titles, and unread counts. A slot ending in
 * _data builds the rows, and QTest then runs the slot of the same name without that ending once
 * for each row. Expected texts are either spelled out or read from the message tables through
 * lookupUiMessage, which ties those rows to the table and not to one wording. The device's
 * preferred locales are the state that tests could leak into one another, so cleanup resets them.
 */
#include "core/i18n/app_message_localizer.h"
#include "core/i18n/system_notification_l10n.h"
#include "network/ostrel_api_exception.h"
#include "widgets/i18n/snack_bar_message.h"
#include "widgets/i18n/widget_l10n.h"

#include <QTest>
#include <QWidget>

#include <optional>

namespace {

// fromTag gives a plain AppLocale, so the optional is filled here whatever the tag. The return
// type matches the ForLocale functions, where std::nullopt has its own meaning: the device's
// locales decide.
std::optional<AppLocale> loc(const QString &tag) {
    return AppLocale::fromTag(tag);
}

// A source without an English entry becomes "<missing>", so the row that relies on it fails with a
// readable comparison instead of an exception from value() while the rows are being built.
QString en(const QString &source) {
    return lookupUiMessage("en", source).value_or(QStringLiteral("<missing>"));
}

} // namespace

class TestI18nMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this after each data row, also when a QCOMPARE has left the test early, so a
    // device locale set by one test cannot decide the language in the next.
    void cleanup() { setDevicePreferredLocalesForTesting(std::nullopt); }

    void appMessage_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        const QString wrong = QStringLiteral("邮箱或密码不正确");
        QTest::newRow("wrapper stripped in en") << "en"
                                                << "Exception: " + wrong << en(wrong);
        // Two blanks follow the colon here. They have to go together with the wrapper, or the rest
        // would not match its key in the table.
        QTest::newRow("second wrapper in en") << "en"
                                              << "OstrelApiException:  " + wrong << en(wrong);
        // Taking off one wrapper leaves "Exception: 邮箱或密码不正确", which is no known text. The result
        // is then the message with both wrappers, not the half-stripped rest.
        QTest::newRow("only one wrapper removed: unknown, message as it came")
            << "en"
            << "Exception: Exception: " + wrong << "Exception: Exception: " + wrong;
        // Chinese is the language of the sources, so zh-CN gets its input back as it came: no
        // wrapper is removed and, as the next row shows, no blank is trimmed.
        QTest::newRow("zh-cn keeps the wrapper") << "zh-CN"
                                                 << "Exception: " + wrong << "Exception: " + wrong;
        QTest::newRow("zh-cn untrimmed") << "zh-CN"
                                         << "  " + wrong + " "
                                         << "  " + wrong + " ";
        QTest::newRow("blank stays") << "en"
                                     << "   "
                                     << "   ";
        // The known prefix is translated and the text after the colon is carried over untouched.
        // German and Japanese both expect the English wording for this prefix.
        QTest::newRow("connect prefix de") << "de"
                                           << "无法连接ostrel服务：连接被重置"
                                           << "Unable to connect to the ostrel service: 连接被重置";
        QTest::newRow("connect prefix ja") << "ja"
                                           << "无法连接ostrel服务：连接被重置"
                                           << "Unable to connect to the ostrel service: 连接被重置";
        // The part before the blank is a name from the user's data and stays Chinese, while the
        // suffix turns into an English ending with a full stop, even for de, zh-TW and ja.
        QTest::newRow("saved to server") << "de"
                                         << "中转机器人 已保存到服务器"
                                         << "中转机器人 saved to the server.";
        QTest::newRow("saved to server zh-tw") << "zh-TW"
                                               << "推送时段 已保存到服务器"
                                               << "推送时段 saved to the server.";
        QTest::newRow("saved") << "ja"
                               << "推送时段 已保存"
                               << "推送时段 saved.";
        QTest::newRow("linked") << "en"
                                << "主号 已绑定"
                                << "主号 linked.";
        // Blanks around the whole message are dropped before the suffix is matched, so the result
        // starts directly with the name.
        QTest::newRow("updated") << "en"
                                 << "  主号 已更新 "
                                 << "主号 updated.";
        // Of the two blanks one belongs to the suffix and the other to the name: "a " followed by
        // " saved." gives "a  saved.". Trimming the name would lose a blank and break this row.
        QTest::newRow("group kept untrimmed") << "en"
                                              << "a  已保存"
                                              << "a  saved.";
        QTest::newRow("whole text known beats the rule") << "en"
                                                         << "App 推送设置已保存" << en("App 推送设置已保存");
        QTest::newRow("no space before suffix") << "en"
                                                << "推送已保存"
                                                << "推送已保存";
        // The name may not span lines. With a break in it the suffix rule does not match, and the
        // message comes back whole.
        QTest::newRow("line break in the group") << "en"
                                                 << "a\nb 已保存"
                                                 << "a\nb 已保存";
        QTest::newRow("unknown stays Chinese") << "en"
                                               << "服务器正在维护中"
                                               << "服务器正在维护中";
        QTest::newRow("zh-cn rule not applied") << "zh-CN"
                                                << "主号 已保存"
                                                << "主号 已保存";
    }
    void appMessage() {
        QFETCH(QString, tag);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(localizeAppMessageForLocale(loc(tag), message), expected);
    }

    void failurePrefix_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("prefix");
        // Crossing the languages with appMessageFailurePrefixes() means that a prefix added to
        // that list is tested here without a new row. zh-CN is left out because it does not
        // translate; the test body checks it separately.
        for (const char *tag : {"en", "de", "ja", "zh-TW"})
            for (const QString &prefix : appMessageFailurePrefixes())
                QTest::addRow("%s %s", tag, qPrintable(prefix)) << QString::fromLatin1(tag) << prefix;
    }
    void failurePrefix() {
        QFETCH(QString, tag);
        QFETCH(QString, prefix);
        // Latin letters, Chinese, digits and brackets together make it visible if anything after
        // the prefix is changed.
        const QString tail = QStringLiteral("idToken 缺失 (12)");
        // The tables are looked up by language code, not by tag, so a tag such as "zh-TW" has to
        // be converted first.
        const QString code = appLanguageCodeFromLocale(loc(tag));
        const std::optional<QString> translated = lookupUiMessage(code, prefix);
        // Has to come before the comparisons: it leaves the test when there is no translation, and
        // the next line dereferences the optional. A translation equal to its prefix is refused
        // too, since the comparison below would then pass without anything being translated.
        QVERIFY2(translated && *translated != prefix, "every failure prefix is translated");
        QCOMPARE(localizeAppMessageForLocale(loc(tag), prefix + tail), *translated + tail);
        QCOMPARE(localizeAppMessageForLocale(loc("zh-CN"), prefix + tail), prefix + tail);
    }

    void deviceLocaleDecidesWithoutLocale() {
        // A German Windows device ("de-DE") carries a region: service texts are English.
        const QString failure = QStringLiteral("操作失败，请稍后重试。");
        setDevicePreferredLocalesForTesting(QList<AppLocale>{AppLocale("de", "DE")});
        QCOMPARE(appLanguageCodeFromLocale(), QStringLiteral("en"));
        QCOMPARE(localizeAppMessageForLocale(std::nullopt, failure), lookupUiMessage("en", failure).value());
        // The same language without a region selects the German table. Each call replaces the list
        // set before it, so the three cases do not add up.
        setDevicePreferredLocalesForTesting(QList<AppLocale>{AppLocale("de")});
        QCOMPARE(localizeAppMessageForLocale(std::nullopt, failure), lookupUiMessage("de", failure).value());
        setDevicePreferredLocalesForTesting(QList<AppLocale>{AppLocale("zh", "CN")});
        QCOMPARE(localizeAppMessageForLocale(std::nullopt, failure), failure);
    }

    void snackBarText_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // This is the replacement for texts with technical details. It is spelled out here, while
        // snackBarException_data reads the same sentence through en().
        const QString generic = QStringLiteral("Something went wrong. Please try again later.");
        QTest::newRow("status=") << "en"
                                 << "服务端返回了无效的 JSON。status=500 body={}" << generic;
        QTest::newRow("STATUS= any case") << "en"
                                          << "失败 STATUS=502" << generic;
        QTest::newRow("http:// any case") << "en"
                                          << "请访问 HTTP://example.com" << generic;
        // One marker is enough to replace the whole text, even in a notice that reports success.
        QTest::newRow("https:// in a plain notice") << "en"
                                                    << "已保存，详见 https://example.com" << generic;
        QTest::newRow("exception word") << "en"
                                        << "SocketException: refused" << generic;
        // Here zh-CN does not mean unchanged: a technical text is replaced by the Chinese generic
        // sentence, unlike in localizeAppMessageForLocale, which returns its input.
        QTest::newRow("generic in zh-cn") << "zh-CN"
                                          << "handshake failed"
                                          << "操作失败，请稍后重试。";
        QTest::newRow("plain text translated") << "en"
                                               << "尚未登录。" << en("尚未登录。");
        // An empty message stays empty and is not turned into the generic sentence.
        QTest::newRow("blank") << "en"
                               << ""
                               << "";
    }
    void snackBarText() {
        QFETCH(QString, tag);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QWidget view;
        // The snack bar function takes no locale argument. It reads the language from the widget,
        // so the locale must be set before the call; the widget need not be shown.
        view.setLocale(AppLocale::fromTag(tag).toQLocale());
        QCOMPARE(localizeSnackBarMessage(&view, message), expected);
    }

    void snackBarException_data() {
        QTest::addColumn<QString>("message");
        // QVariant can tell a missing key from a blank one, which a QString column could not do
        // clearly.
        QTest::addColumn<QVariant>("key"); // invalid: no key
        QTest::addColumn<QString>("expected");
        QTest::newRow("key translated")
            << "wrong password" << QVariant("邮箱或密码不正确") << en("邮箱或密码不正确");
        // A key made of blanks counts as no key, so the exception's message is translated instead.
        QTest::newRow("blank key uses message") << "尚未登录。" << QVariant("  ") << en("尚未登录。");
        QTest::newRow("no key uses message") << "尚未登录。" << QVariant() << en("尚未登录。");
        QTest::newRow("technical message") << "status=500" << QVariant() << en("操作失败，请稍后重试。");
    }
    void snackBarException() {
        QFETCH(QString, message);
        QFETCH(QVariant, key);
        QFETCH(QString, expected);
        QWidget view;
        view.setLocale(QLocale("en"));
        // An invalid variant becomes std::nullopt, while QVariant("  ") becomes an optional that
        // holds two blanks. Both cases therefore reach the function as different inputs.
        const OstrelApiException error(message,
                                       key.isValid() ? std::optional<QString>(key.toString()) : std::nullopt);
        QCOMPARE(localizeSnackBarMessage(&view, error), expected);
        // The same error wrapped in an exception_ptr must give the same text, so callers that hold
        // only a caught exception are covered by the same rows.
        QCOMPARE(localizeSnackBarMessage(&view, std::make_exception_ptr(error)), expected);
    }

    void notificationBody_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        // Both rules start with 当前通知时段 and end with a full stop. If rule 4 came first and its
        // group were loose, it could take "08:00-22:00，免打扰 23:00-07:00" as one time span and leave
        // Chinese in the result.
        QTest::newRow("rule 3 before rule 4")
            << "en"
            << "当前通知时段 08:00-22:00，免打扰 23:00-07:00。"
            << "Notification hours 08:00-22:00, Do Not Disturb 23:00-07:00.";
        QTest::newRow("rule 4") << "en"
                                << "当前通知时段 08:00-22:00。"
                                << "Notification hours: 08:00-22:00.";
        // The account name is copied, but the reason is looked up in the table: 已关闭 becomes "Off".
        // The next row has a reason without an entry, which is copied as it is.
        QTest::newRow("rule 5 account name, known reason") << "en"
                                                           << "账号 12345 当前无法监听：已关闭。"
                                                           << "Account 12345 cannot listen right now: Off.";
        QTest::newRow("rule 5 unknown reason passes") << "en"
                                                      << "账号 7 当前无法监听：网络抖动。"
                                                      << "Account 7 cannot listen right now: 网络抖动.";
        QTest::newRow("rule 1 label known") << "en"
                                            << "App 推送 已开启，通知时段 09:00-18:00。"
                                            << "App Push is on. Notification hours: 09:00-18:00.";
        // The label itself looks like placeholders. Filling the template one value after another
        // would replace {start} inside the label with 09:00, so the values have to go in without
        // scanning text already inserted.
        QTest::newRow("a value with braces is not filled in its turn")
            << "en"
            << "{end} {start} 已开启，通知时段 09:00-18:00。"
            << "{end} {start} is on. Notification hours: 09:00-18:00.";
        QTest::newRow("rule 2 status") << "en"
                                       << "主号 当前状态：运行中。"
                                       << "主号 status: Running.";
        QTest::newRow("rule 6") << "en"
                                << "已授权 2 个账号，但还没有运行中的监听任务。"
                                << "2 account(s) authorized, but no listening task is running.";
        // The count must be written in digits. With 两 the rule does not match, and the body comes
        // back unchanged.
        QTest::newRow("rule 6 needs digits") << "en"
                                             << "已授权 两 个账号，但还没有运行中的监听任务。"
                                             << "已授权 两 个账号，但还没有运行中的监听任务。";
        QTest::newRow("rule 7") << "en"
                                << "3 个账号正在监听，2 组 API 凭证可用。"
                                << "3 account(s) listening, 2 API credential set(s) available.";
        QTest::newRow("rule 8")
            << "en"
            << "4 个订阅已开启，命中后会按 Bot 优先、App 推送兜底的规则提醒。"
            << "4 subscription(s) enabled. Hits notify via Bot first, with App push as fallback.";
        // Leading blanks and the final line feed are removed before the rules are tried, so they
        // do not appear in the result.
        QTest::newRow("trimmed before matching") << "en"
                                                 << "  当前通知时段 08:00-22:00。\n"
                                                 << "Notification hours: 08:00-22:00.";
        // A group does not reach across a line break, so rule 5 fails. The message localiser does
        // not know the text either and returns it as it came.
        QTest::newRow("line break in a group goes to the message localiser") << "en"
                                                                             << "账号 1\n2 当前无法监听：x。"
                                                                             << "账号 1\n2 当前无法监听：x。";
        QTest::newRow("line break, message rule applies") << "en"
                                                          << "a\nb 当前状态：c。 已保存"
                                                          << "a\nb 当前状态：c。 已保存";
        QTest::newRow("no rule: message localiser, untrimmed") << "en"
                                                               << " 主号 已保存"
                                                               << "主号 saved.";
        QTest::newRow("zh-cn unchanged") << "zh-CN"
                                         << "当前通知时段 08:00-22:00。"
                                         << "当前通知时段 08:00-22:00。";
        QTest::newRow("blank unchanged") << "en"
                                         << "  "
                                         << "  ";
        QTest::newRow("whole text known") << "en"
                                          << "暂无系统消息" << en("暂无系统消息");
    }
    void notificationBody() {
        QFETCH(QString, tag);
        QFETCH(QString, body);
        QFETCH(QString, expected);
        QCOMPARE(localizeSystemNotificationBodyForLocale(loc(tag), body), expected);
    }

    void notificationTitle_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("known") << "en"
                               << "系统消息" << en("系统消息");
        QTest::newRow("unknown") << "en"
                                 << "维护公告"
                                 << "维护公告";
        // Titles have the suffix rules of app messages too: 已更新 after a blank becomes " updated.".
        QTest::newRow("rule of messages") << "en"
                                          << "推送 已更新"
                                          << "推送 updated.";
        QTest::newRow("zh-cn") << "zh-CN"
                               << " 系统消息"
                               << " 系统消息";
    }
    void notificationTitle() {
        QFETCH(QString, tag);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(localizeSystemNotificationTitleForLocale(loc(tag), title), expected);
    }

    // The counts in the rows are written as qint64(...) because QTest requires the streamed type
    // to be that of the column; a plain int would stop the run.
    void unreadCount_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en 0") << "en" << qint64(0) << "0 unread";
        QTest::newRow("en 12") << "en" << qint64(12) << "12 unread";
        QTest::newRow("zh-cn") << "zh-CN" << qint64(5) << "5 条未读";
        // Fills the template found for ja by hand, so the row holds whichever wording the lookup
        // returns.
        QTest::newRow("ja falls back to English")
            << "ja" << qint64(1) << lookupUiMessage("ja", "{count} 条未读")->replace("{count}", "1");
    }
    void unreadCount() {
        QFETCH(QString, tag);
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(localizeUnreadSystemNotificationCountForLocale(loc(tag), count), expected);
        QWidget view;
        // The second function takes the language from the widget, and for the same tag it must
        // agree with the one that is given a locale.
        view.setLocale(AppLocale::fromTag(tag).toQLocale());
        QCOMPARE(localizeUnreadSystemNotificationCount(&view, count), expected);
    }
};

// Supplies main() with the application object that the QWidget tests need. The .moc include below
// belongs to it, since a Q_OBJECT class defined in a .cpp file needs its moc code in that same
// file.
QTEST_MAIN(TestI18nMessages)
#include "tst_i18n_messages.moc"
