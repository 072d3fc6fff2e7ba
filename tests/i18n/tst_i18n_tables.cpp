/*
 * Checks the translation tables, whose keys are the Chinese source texts, against each other and
 * against texts that the code looks up. Data functions make one row per present table, so a
 * failure names its language. English is the reference: other languages must have its keys less a
 * short list, and the fallback table must agree with it on shared keys. A few translations are
 * compared word for word.
 */
#include "core/i18n/app_l10n.h"
#include "core/i18n/app_message_localizer.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The list is sorted so that a translation may put its placeholders in another order, but repeats
// are kept, so their number must match. "当前通知时段 {start}-{end}。" gives {end}, {start}.
QStringList placeholdersOf(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("\\{[A-Za-z]+\\}"));
    QStringList out;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        out.append(it.next().captured());
    out.sort();
    return out;
}

// Keys that the English table must have and the fallback table must lack; keySets() also takes
// them out of what other languages need.
const QStringList kTelegramOnlyInEn{"Telegram 登录已取消", "Telegram 登录超时，请重试。",
                                    "使用 Telegram 登录"};
// The reverse case: keys of the fallback table that the English one must not have.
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
    // There must be no zh-cn table, as the keys themselves are the Chinese texts. Each table's
    // code must also be in the language list, because the data functions walk that list and would
    // pass over an unlisted table.
    void tablesPresent() {
        QVERIFY(uiMessageTables().contains("en"));
        QVERIFY(uiMessageTables().value("en").size() > 600);
        QVERIFY(uiFallbackMessages().size() > 600);
        QVERIFY(!uiMessageTables().contains("zh-cn"));
        for (const QString &code : uiMessageTables().keys())
            QVERIFY2(uiMessageTableLanguages().contains(code), qPrintable(code));
    }

    void table_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("fallback") << "fallback";
        // A listed language without a table gets no row here, since table() would fail on its
        // empty table.
        for (const QString &code : uiMessageTableLanguages())
            if (uiMessageTables().contains(code))
                QTest::newRow(qPrintable(code)) << code;
    }
    // No empty translation; every translation carries exactly its key's placeholders.
    void table() {
        QFETCH(QString, name);
        const UiMessageTable table =
            name == u"fallback" ? uiFallbackMessages() : uiMessageTables().value(name);
        QVERIFY(!table.isEmpty());
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
            // For example "{count} 条未读" and "{count} unread" both give {count}; a renamed, lost or
            // extra placeholder makes the lists differ.
            QVERIFY2(placeholdersOf(it.key()) == placeholdersOf(it.value()),
                     qPrintable(it.key() + " -> " + it.value()));
        }
    }

    void keySets_data() {
        QTest::addColumn<QString>("code");
        for (const QString &code : uiMessageTableLanguages())
            if (code != u"en" && uiMessageTables().contains(code))
                QTest::newRow(qPrintable(code)) << code;
        // With English alone no row is added and keySets() would have no code to fetch, so the
        // test is skipped.
        if (uiMessageTables().size() == 1)
            QSKIP("only the English table is present");
    }
    // Every other language has the English keys less the three Telegram texts.
    void keySets() {
        // The sets must be equal both ways: a key missing from the language fails, and so does one
        // that English lacks or that is in kTelegramOnlyInEn.
        QFETCH(QString, code);
        QSet<QString> expected;
        for (const QString &key : uiMessageTables().value("en").keys())
            expected.insert(key);
        for (const QString &key : kTelegramOnlyInEn)
            expected.remove(key);
        QSet<QString> actual;
        for (const QString &key : uiMessageTables().value(code).keys())
            actual.insert(key);
        // The sizes are compared first because QCOMPARE prints both numbers, while the set
        // comparison below only says that they differ.
        QCOMPARE(QStringList(actual.begin(), actual.end()).size(), expected.size());
        QVERIFY(actual == expected);
    }

    // Each listed key is tested in both tables, so the lists at the top must change together with
    // the tables.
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

    // Goes through the whole language list, with or without a table, and through the lookup
    // function instead of the tables, so each listed language must give a result for each text.
    void templatesKnownEverywhere() {
        for (const QString &code : uiMessageTableLanguages())
            for (const QString &source : kTemplates + appMessageFailurePrefixes())
                QVERIFY2(lookupUiMessage(code, source).has_value(), qPrintable(code + ": " + source));
    }

    // value() gives an empty string for a missing key, so a lost row fails here as well. The
    // prefix "Apple 登录失败：" ends in a full-width colon, its English in a colon and a space; that
    // space is part of the expected text.
    void tellingRows() {
        const UiMessageTable &en = uiMessageTables()["en"];
        QCOMPARE(en.value("操作失败，请稍后重试。"),
                 QStringLiteral("Something went wrong. Please try again later."));
        QCOMPARE(en.value("{count} 条未读"), QStringLiteral("{count} unread"));
        QCOMPARE(en.value("账号 {id}"), QStringLiteral("Account {id}"));
        QCOMPARE(en.value("复制并关闭"), QStringLiteral("Copy and close"));
        QCOMPARE(en.value("跟随系统"), QStringLiteral("Follow system"));
        QCOMPARE(en.value("Apple 登录失败："), QStringLiteral("Apple sign-in failed: "));
        QCOMPARE(uiFallbackMessages().value("发送验证码失败："),
                 QStringLiteral("Failed to send verification code: "));
        // German is compared only when its table is present.
        if (uiMessageTables().contains("de")) {
            const UiMessageTable &de = uiMessageTables()["de"];
            QCOMPARE(de.value("操作失败，请稍后重试。"),
                     QStringLiteral("Vorgang fehlgeschlagen. Bitte versuchen Sie es später erneut."));
            QCOMPARE(de.value("复制并关闭"), QStringLiteral("Kopieren und schließen"));
            QCOMPARE(de.value("跟随系统"), QStringLiteral("System folgen"));
        }
    }
};

// The moc file is included at the end because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestI18nTables)
#include "tst_i18n_tables.moc"
