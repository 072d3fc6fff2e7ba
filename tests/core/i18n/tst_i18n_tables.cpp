/*
 * Checks the tables that map the interface's Chinese source texts to their translations, and the
 * lookup built on them. Some tests read the loaded tables and compare key sets, placeholders, edge
 * spaces and a number of fixed rows. Others hold each table against its JSON file, or write a
 * small table in the prepared form and read it back whole, cut or altered. Where a slot has a
 * partner ending in _data, QTest calls that partner first and then runs the slot once for each row
 * it added. The test class has no fields, so no test relies on what an earlier one left behind.
 */
#include "core/i18n/app_l10n.h"
#include "core/i18n/app_l10n_table.h"
#include "core/i18n/app_message_localizer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Sorting makes the result independent of word order, so "{start}-{end}" and "{end} / {start}"
// both give {end}, {start}. Repeats are kept, so a placeholder used twice in the key must also be
// used twice in the translation. The pattern takes letters alone: a name with a digit or an
// underscore would go unnoticed.
QStringList placeholdersOf(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("\\{[A-Za-z]+\\}"));
    QStringList out;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        out.append(it.next().captured());
    out.sort();
    return out;
}

// Keys that the English table has and the fallback table lacks. keySets() also takes them out of
// the English keys before it compares another language, so a text added here must be absent from
// those tables as well.
const QStringList kTelegramOnlyInEn{"Telegram 登录已取消", "Telegram 登录超时，请重试。",
                                    "使用 Telegram 登录"};
// The opposite case: keys found in the fallback table and not in the English one.
const QStringList kOnlyInFlat{"发送验证码失败：", "绑定失败：", "上传失败"};

// Templates and texts the code looks up itself.
const QStringList kTemplates{"操作失败，请稍后重试。",
                             "{count} 条未读",
                             "账号 {id}",
                             "{label} 已开启，通知时段 {start}-{end}。",
                             "{label} 当前状态：{reason}。",
                             "当前通知时段 {start}-{end}，免打扰 {dndStart}-{dndEnd}。",
                             "当前通知时段 {start}-{end}。",
                             "{name} 当前无法监听：{reason}。",
                             "已授权 {count} 个账号，但还没有运行中的监听任务。",
                             "{listening} 个账号正在监听，{apis} 组 API 凭证可用。",
                             "{count} 个订阅已开启，命中后会按 Bot 优先、App 推送兜底的规则提醒。",
                             "复制并关闭",
                             "关闭",
                             "无法保存",
                             "知道了",
                             "跟随系统"};

} // namespace

class TestI18nTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tablesPresent() {
        QVERIFY(uiMessageTables().contains("en"));
        // The floor of 600 catches a table that loaded only in part, which a plain test for
        // presence would let through. It leaves room for texts to come and go without a change
        // here.
        QVERIFY(uiMessageTables().value("en").size() > 600);
        QVERIFY(uiFallbackMessages().size() > 600);
        // The keys are themselves simplified Chinese, so that language needs no table of its own.
        QVERIFY(!uiMessageTables().contains("zh-cn"));
        // A table whose code is missing from the language list would be skipped by the tests that
        // walk the list. The opposite case, a listed language without a table, is caught by the
        // size comparison in everyLanguageHasItsTable().
        for (const QString &code : uiMessageTables().keys())
            QVERIFY2(uiMessageTableLanguages().contains(code), qPrintable(code));
    }

    void table_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("fallback") << "fallback";
        // Only languages that have a table get a row here; a missing one is reported by
        // everyLanguageHasItsTable().
        for (const QString &code : uiMessageTableLanguages())
            if (uiMessageTables().contains(code))
                QTest::newRow(qPrintable(code)) << code;
    }
    // No empty translation; every translation carries exactly its key's placeholders.
    void table() {
        QFETCH(QString, name);
        const UiMessageTable table =
            name == u"fallback" ? uiFallbackMessages() : uiMessageTables().value(name);
        // Without this check an empty table would pass, because the loop below would have nothing
        // to look at.
        QVERIFY(!table.isEmpty());
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
            // A placeholder that is misspelt, translated or dropped would stay unfilled or lose
            // its value at run time. For example, "{count} 条未读" accepts "{count} unread" but not
            // "{number} unread".
            QVERIFY2(placeholdersOf(it.key()) == placeholdersOf(it.value()),
                     qPrintable(it.key() + " -> " + it.value()));
        }
    }

    // The tables are prepared at build time: each one the app reads holds
    // exactly the string entries of its JSON file.
    void preparedTableIsItsJson_data() {
        QTest::addColumn<QString>("name");
        const QDir assets(QStringLiteral(OSTREL_I18N_ASSETS));
        const QStringList files = assets.entryList({QStringLiteral("*.json")}, QDir::Files);
        // One file for each listed language and one more for the fallback table. A file added
        // without its language in the list, or a language without its file, changes this balance.
        QCOMPARE(files.size(), uiMessageTableLanguages().size() + 1);
        // Five characters are the length of ".json", so "de.json" gives the table name "de".
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << file.chopped(5);
    }
    void preparedTableIsItsJson() {
        QFETCH(QString, name);
        QFile file(QDir(QStringLiteral(OSTREL_I18N_ASSETS)).filePath(name + QStringLiteral(".json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Data that doesn't parse gives a null document and so an empty object, which the check
        // for an empty expected table turns into a failure.
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        UiMessageTable expected;
        // Entries that aren't strings are left out of the expected table, so one that turned up in
        // the prepared table would fail the comparison.
        for (auto it = json.begin(); it != json.end(); ++it)
            if (it.value().isString())
                expected.insert(it.key(), it.value().toString());
        QVERIFY(!expected.isEmpty());
        // Comparing whole tables finds missing, extra and changed entries in one step.
        QCOMPARE(name == u"fallback" ? uiFallbackMessages() : uiMessageTable(name), expected);
    }

    // A prepared table reads back whole, and anything but exactly one is refused.
    void preparedFormRoundTrip_data() {
        // The number of bytes taken off the end of the written data, before the tail is added.
        QTest::addColumn<int>("cut");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("readable");
        QTest::newRow("whole") << 0 << QByteArray() << true;
        // Two bytes are one UTF-16 unit, the size of a QChar.
        QTest::newRow("last unit missing") << 2 << QByteArray() << false;
        QTest::newRow("last length missing") << 6 << QByteArray() << false;
        // The explicit length is needed: without it the constructor would stop at the first zero
        // byte and the tail would be empty, the same as in the first row.
        QTest::newRow("bytes after it") << 0 << QByteArray("\0\0", 2) << false;
    }
    void preparedFormRoundTrip() {
        QFETCH(int, cut);
        QFETCH(QByteArray, tail);
        QFETCH(bool, readable);
        // The entries cover a placeholder, an empty translation and a character outside the 16-bit
        // range. The empty one must come back as an entry and not vanish, and U+1F600 takes two
        // UTF-16 units, so a length counted in characters would be one short.
        const UiMessageTable table{{QStringLiteral("{count} 条未读"), QStringLiteral("{count} unread")},
                                   {QStringLiteral("空"), QString()},
                                   {QStringLiteral("表情"), QStringLiteral("\U0001F600 ok")}};
        QByteArray data = prepareUiTable(table);
        data.chop(cut);
        data += tail;
        const std::optional<UiMessageTable> read = readUiTable(data);
        // This comes before the dereference below: if a whole table is refused, the test ends here
        // and the empty optional is not read.
        QCOMPARE(read.has_value(), readable);
        if (readable)
            QCOMPARE(*read, table);
    }
    void preparedFormRefusesOtherData_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("json") << QByteArray(R"({"a": "b"})");
        // Starting from what the writer gives for an empty table leaves the changed byte as the
        // one difference from real output.
        QByteArray huge = prepareUiTable({});
        huge[4] = char(0xff); // a count no data can hold
        QTest::newRow("count beyond the data") << huge;
    }
    void preparedFormRefusesOtherData() {
        QFETCH(QByteArray, data);
        // Refusal means no value at all. An optional holding an empty table would fail here, since
        // a caller could take it for a table that was read.
        QVERIFY(!readUiTable(data).has_value());
    }

    void keySets_data() {
        QTest::addColumn<QString>("code");
        for (const QString &code : uiMessageTableLanguages())
            if (code != u"en" && uiMessageTables().contains(code))
                QTest::newRow(qPrintable(code)) << code;
        // With one table the loop above adds no row, and keySets() would have nothing to fetch. A
        // skip inside the data function skips the test itself.
        if (uiMessageTables().size() == 1)
            QSKIP("only the English table is present");
    }
    // Every other language has the English keys less the three Telegram texts.
    void keySets() {
        QFETCH(QString, code);
        QSet<QString> expected;
        for (const QString &key : uiMessageTables().value("en").keys())
            expected.insert(key);
        // What remains is the key set each other language must match exactly, with nothing missing
        // and nothing extra.
        for (const QString &key : kTelegramOnlyInEn)
            expected.remove(key);
        QSet<QString> actual;
        for (const QString &key : uiMessageTables().value(code).keys())
            actual.insert(key);
        // Comparing the counts first prints both numbers on failure, where the set comparison
        // below says only that the sets differ.
        QCOMPARE(QStringList(actual.begin(), actual.end()).size(), expected.size());
        QVERIFY(actual == expected);
    }

    void englishAndFlatSplit() {
        const UiMessageTable &en = uiMessageTables()["en"];
        const UiMessageTable &flat = uiFallbackMessages();
        for (const QString &key : kTelegramOnlyInEn) {
            QVERIFY2(en.contains(key), qPrintable(key));
            QVERIFY2(!flat.contains(key), qPrintable(key));
        }
        for (const QString &key : kOnlyInFlat) {
            QVERIFY2(flat.contains(key), qPrintable(key));
            QVERIFY2(!en.contains(key), qPrintable(key));
        }
        // Both hold the same English where they share a key.
        for (auto it = flat.cbegin(); it != flat.cend(); ++it)
            if (en.contains(it.key()))
                QCOMPARE(en.value(it.key()), it.value());
    }

    // The English rows the interface's texts were written with.
    void englishRows_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("english");
        // Row names are the English text cut to at most 40 characters, which keeps a failing row
        // easy to find.
        QTest::newRow("Google sign-in did not return an idToken")
            << QStringLiteral("Google 登录未返回 idToken。请确认已配置 Web Client ID（serverClientId）。")
            << QStringLiteral("Google sign-in did not return an idToken. Confirm Web Client ID "
                              "(serverClientId) is configured.");
        QTest::newRow("Telegram messages")
            << QStringLiteral("Telegram 消息") << QStringLiteral("Telegram messages");
        QTest::newRow("All groups and channels")
            << QStringLiteral("不限制群或频道") << QStringLiteral("All groups and channels");
        QTest::newRow("Sessions") << QStringLiteral("会话") << QStringLiteral("Sessions");
        QTest::newRow("Saving…") << QStringLiteral("保存中…") << QStringLiteral("Saving…");
        QTest::newRow("Separate keywords with commas, semicolon")
            << QStringLiteral("关键词支持逗号、分号或换行分隔；来源可选择一个或多个群/频道。")
            << QStringLiteral("Separate keywords with commas, semicolons, or new lines; select one or more "
                              "groups/channels as sources.");
        QTest::newRow("You can switch subscriptions, edit keywo")
            << QStringLiteral("可以切换订阅、修改关键词，或者稍后再刷新看看。")
            << QStringLiteral("You can switch subscriptions, edit keywords, or refresh again later.");
        QTest::newRow("Select an item in the list on the left t")
            << QStringLiteral("左侧列表选中内容后，这里会展开完整详情。")
            << QStringLiteral("Select an item in the list on the left to see full details here.");
        QTest::newRow("End of list") << QStringLiteral("已经到底了") << QStringLiteral("End of list");
        QTest::newRow("Showing all visible messages for now; yo")
            << QStringLiteral("当前会展示全部可见消息，可以稍后再刷新看看。")
            << QStringLiteral("Showing all visible messages for now; you can refresh again later.");
        QTest::newRow("Filter by subscription keywords and sour")
            << QStringLiteral("按订阅关键词和来源过滤，只返回当前账号能看到的内容。")
            << QStringLiteral("Filter by subscription keywords and sources; only content visible to the "
                              "current account is returned.");
        QTest::newRow("Getting started") << QStringLiteral("操作引导") << QStringLiteral("Getting started");
        QTest::newRow("Add subscription") << QStringLiteral("新增订阅") << QStringLiteral("Add subscription");
        QTest::newRow("Source groups / channels (multi-select)")
            << QStringLiteral("来源群 / 频道（可多选）")
            << QStringLiteral("Source groups / channels (multi-select)");
        QTest::newRow("No matches") << QStringLiteral("没有匹配内容") << QStringLiteral("No matches");
        QTest::newRow("User feedback") << QStringLiteral("用户反馈") << QStringLiteral("User feedback");
        QTest::newRow("Private messages") << QStringLiteral("私聊消息") << QStringLiteral("Private messages");
        QTest::newRow("System Messages") << QStringLiteral("系统消息") << QStringLiteral("System Messages");
        QTest::newRow("Groups/channels") << QStringLiteral("群/频道") << QStringLiteral("Groups/channels");
        QTest::newRow("Groups") << QStringLiteral("群组") << QStringLiteral("Groups");
        QTest::newRow("Group messages") << QStringLiteral("群组消息") << QStringLiteral("Group messages");
        QTest::newRow("Video failed to load")
            << QStringLiteral("视频加载失败") << QStringLiteral("Video failed to load");
        QTest::newRow("Channels") << QStringLiteral("频道") << QStringLiteral("Channels");
        QTest::newRow("Channel messages") << QStringLiteral("频道消息") << QStringLiteral("Channel messages");
        QTest::newRow("Sign in to use this")
            << QStringLiteral("登录后可操作") << QStringLiteral("Sign in to use this");
        QTest::newRow("Delete message") << QStringLiteral("删除消息") << QStringLiteral("Delete message");
    }
    void englishRows() {
        QFETCH(QString, source);
        QFETCH(QString, english);
        QCOMPARE(uiMessageTables()["en"].value(source), english);
        // The same text must also come out of the lookup. A miss becomes an empty string, so it
        // shows up as a mismatch with the expected English.
        QCOMPARE(lookupUiMessage(QStringLiteral("en"), source).value_or(QString()), english);
    }

    // Asks only that the lookup finds some text for each language, not which table it came from or
    // whether it is in that language.
    void templatesKnownEverywhere() {
        for (const QString &code : uiMessageTableLanguages())
            for (const QString &source : kTemplates + appMessageFailurePrefixes())
                QVERIFY2(lookupUiMessage(code, source).has_value(), qPrintable(code + ": " + source));
    }

    void tellingRows() {
        const UiMessageTable &en = uiMessageTables()["en"];
        QCOMPARE(en.value("操作失败，请稍后重试。"),
                 QStringLiteral("Something went wrong. Please try again later."));
        QCOMPARE(en.value("{count} 条未读"), QStringLiteral("{count} unread"));
        QCOMPARE(en.value("账号 {id}"), QStringLiteral("Account {id}"));
        QCOMPARE(en.value("复制并关闭"), QStringLiteral("Copy and close"));
        QCOMPARE(en.value("跟随系统"), QStringLiteral("Follow system"));
        // The space at the end belongs to the text. The full-width colon of the source has none
        // after it, so a trimmed table would fail here.
        QCOMPARE(en.value("Apple 登录失败："), QStringLiteral("Apple sign-in failed: "));
        QCOMPARE(uiFallbackMessages().value("发送验证码失败："),
                 QStringLiteral("Failed to send verification code: "));
        const UiMessageTable &de = uiMessageTables()["de"];
        QCOMPARE(de.value("操作失败，请稍后重试。"),
                 QStringLiteral("Vorgang fehlgeschlagen. Bitte versuchen Sie es später erneut."));
        // This German row and the next hold the same text as the English ones, so a table may
        // repeat English in places.
        QCOMPARE(de.value("{count} 条未读"), QStringLiteral("{count} unread"));
        QCOMPARE(de.value("账号 {id}"), QStringLiteral("Account {id}"));
        QCOMPARE(de.value("复制并关闭"), QStringLiteral("Kopieren und schließen"));
        QCOMPARE(de.value("跟随系统"), QStringLiteral("System folgen"));
    }

    // Every language of the list has its table, each with at least one text
    // of its own (not a copy of the English one).
    void everyLanguageHasItsTable() {
        QCOMPARE(uiMessageTables().size(), uiMessageTableLanguages().size());
        const UiMessageTable &en = uiMessageTables()["en"];
        for (const QString &code : uiMessageTableLanguages()) {
            if (code == u"en")
                continue;
            const UiMessageTable &table = uiMessageTable(code);
            QVERIFY2(!table.isEmpty(), qPrintable(code));
            int own = 0;
            // A key unknown to the English table counts as the language's own, because value()
            // then gives an empty string.
            for (auto it = table.cbegin(); it != table.cend(); ++it)
                own += it.value() != en.value(it.key()) ? 1 : 0;
            // More than half of the entries must differ from English. With 601 entries the integer
            // division gives 300, so at least 301 have to differ.
            QVERIFY2(own > table.size() / 2, qPrintable(code));
        }
    }

    // A fragment the code joins with a number keeps the spaces it joins with.
    void fragmentsKeepTheirEdges_data() {
        QTest::addColumn<QString>("code");
        for (const QString &code : uiMessageTableLanguages())
            if (code != u"en")
                QTest::newRow(qPrintable(code)) << code;
    }
    void fragmentsKeepTheirEdges() {
        QFETCH(QString, code);
        const UiMessageTable &en = uiMessageTables()["en"];
        // Traditional Chinese and Japanese are held to the edges of the source key, the other
        // languages to those of the English text. For "Apple 登录失败：" the English ends with a space,
        // so a German text must too, while a Japanese one must not.
        const bool spaced = code != u"zh-tw" && code != u"ja";
        const UiMessageTable &table = uiMessageTable(code);
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            const QString reference = spaced ? en.value(it.key()) : it.key();
            const QString text = it.value();
            // Both directions count: a lost space fails, and so does one added where the reference
            // has none. The brackets in the message make a space at the edge visible.
            QVERIFY2(reference.startsWith(u' ') == text.startsWith(u' ') &&
                         reference.endsWith(u' ') == text.endsWith(u' '),
                     qPrintable(code + ": [" + it.key() + "] -> [" + text + "]"));
        }
    }
};

QTEST_MAIN(TestI18nTables)
#include "tst_i18n_tables.moc"
