/*
 * Follows a text from a language tag to what a view shows. Tags become lower-case codes, a code
 * selects a table, and a lookup goes from that table to English, then to the flat table; the
 * Chinese source text is both the key and the last resort. Two routes lead to a code: the device's
 * first locale decides the service language, while the interface uses the resolved preference
 * list, set as the locale of a view. The tables are shared by the whole process, so the preload
 * test has to run first, and the device locales replaced by a test are reset after it.
 */
#include "core/i18n/app_brand.h"
#include "core/i18n/app_language.h"
#include "widgets/i18n/widget_l10n.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// A view shown in the interface locale that the root view resolved.
std::unique_ptr<QWidget> viewIn(const QString &tag) {
    // The widget is not shown; it only carries a locale from which the lookup functions derive the
    // language.
    auto w = std::make_unique<QWidget>();
    w->setLocale(AppLocale::fromTag(tag).toQLocale());
    return w;
}

// This key has its own row in the English, German and Traditional Chinese fixture tables, so it
// tells which table answered.
const QString kFailure = QStringLiteral("操作失败，请稍后重试。");
const QString kFailureEn = QStringLiteral("Something went wrong. Please try again later.");
const QString kFailureDe = QStringLiteral("Vorgang fehlgeschlagen. Bitte versuchen Sie es später erneut.");
// The text itself says that it is in no table. It drives the lookups to their last step.
const QString kUnknown = QStringLiteral("这段文字不在任何表里");

// The lookup chain over small tables shaped like the shipped ones.
struct FixtureTables {
    // Keyed by normalized codes such as "zh-tw". There is deliberately no entry for "ja", whose
    // lookups must start at the next table.
    QHash<QString, UiMessageTable> languages;
    UiMessageTable flat;
    // The gaps are the point: the verification text is only in the flat table, the Telegram text
    // only in English, and 空 is empty in German and absent from English. Filling one of them in
    // would make a row of fixtureChain() pass without its fallback.
    FixtureTables() {
        languages["en"] = {{kFailure, kFailureEn},
                           {"使用 Telegram 登录", "Sign in with Telegram"},
                           {"复制并关闭", "Copy and close"}};
        languages["de"] = {{kFailure, kFailureDe}, {"复制并关闭", "Kopieren und schließen"}, {"空", ""}};
        languages["zh-tw"] = {{kFailure, "操作失敗，請稍後重試。"}};
        flat = {{"发送验证码失败：", "Failed to send verification code: "},
                {kFailure, kFailureEn},
                {"空", "Empty"}};
    }
};

} // namespace

class TestI18nLookup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test and each data row, also after a failed one, so replaced device locales
    // do not leak into the next.
    void cleanup() { setDevicePreferredLocalesForTesting(std::nullopt); }

    // First in this file, so no table is read before it: tables parsed
    // ahead on the pool read like tables parsed on first use, and a preload
    // after a table was read changes nothing.
    void preloadedTablesReadAsLoaded() {
        // The path is joined from a compile-time definition. The file is parsed here
        // independently, to have something to compare the loaded table with.
        QFile file(QStringLiteral(OSTREL_I18N_ASSETS "/fi.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject fi = QJsonDocument::fromJson(file.readAll()).object();
        // Without this check a missing key would make the expected text below an empty string.
        QVERIFY(fi.contains(kFailure));

        preloadUiMessages(QStringLiteral("fi"));
        QCOMPARE(lookupUiMessage(QStringLiteral("fi"), kFailure), fi.value(kFailure).toString());
        // Equal sizes show that the preload neither dropped rows nor merged in those of another
        // table.
        QCOMPARE(uiMessageTable(QStringLiteral("fi")).size(), fi.size());
        // This text comes from the flat table, so the preload has to leave the fallback tables
        // usable as well.
        QCOMPARE(lookupUiMessage(QStringLiteral("fi"), QStringLiteral("发送验证码失败：")),
                 QStringLiteral("Failed to send verification code: "));
        QCOMPARE(uiMessageTable(QStringLiteral("en")).value(kFailure), kFailureEn);

        // The table has been read by now. A second preload must not empty, double or replace it.
        preloadUiMessages(QStringLiteral("fi"));
        QCOMPARE(uiMessageTable(QStringLiteral("fi")).size(), fi.size());
        QCOMPARE(lookupUiMessage(QStringLiteral("fi"), QStringLiteral("发送验证码失败：")),
                 QStringLiteral("Failed to send verification code: "));
    }

    void normalizeLanguageCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // Trimming, lower case and a hyphen for the underscore in one row: " ZH_CN " becomes
        // "zh-cn".
        QTest::newRow("spaces and case") << " ZH_CN "
                                         << "zh-cn";
        QTest::newRow("already normal") << "pt-br"
                                        << "pt-br";
        QTest::newRow("several underscores") << "zh_Hant_TW"
                                             << "zh-hant-tw";
    }
    void normalizeLanguageCode() {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // The leading :: is needed because the test slot has the same name as the function and
        // would hide it. Other tests in this class do the same.
        QCOMPARE(::normalizeLanguageCode(code), expected);
    }

    void localeToLanguageCode_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("german for germany") << "de-DE"
                                            << "de-de";
        QTest::newRow("bare language") << "de"
                                       << "de";
        // Deprecated language codes are replaced by their current ones, so that both spellings
        // lead to the same table.
        QTest::newRow("iw is he") << "iw"
                                  << "he";
        QTest::newRow("in is id") << "in-ID"
                                  << "id-id";
        QTest::newRow("three-letter row") << "drw"
                                          << "prs";
        // Old region codes are replaced too, independently of the language.
        QTest::newRow("region BU is MM") << "my-BU"
                                         << "my-mm";
        QTest::newRow("region DD is DE") << "de-DD"
                                         << "de-de";
        // The replacement compares the code as written: "IW" is not found and is merely lowered to
        // "iw", unlike the "iw" above, which becomes "he".
        QTest::newRow("raw key, no case folding") << "IW"
                                                  << "iw";
        // Only language and region enter the code, so zh-Hant-TW and zh-TW end up the same.
        QTest::newRow("script plays no part") << "zh-Hant-TW"
                                              << "zh-tw";
        QTest::newRow("script only") << "zh-Hant"
                                     << "zh";
        QTest::newRow("underscores as system locales write them") << "zh_Hant_TW"
                                                                  << "zh-tw";
        // The outer spaces go, and the empty piece between "_" and "-" is not taken for a region.
        QTest::newRow("mixed and doubled separators") << " pt_-BR "
                                                      << "pt-br";
    }
    void localeToLanguageCode() {
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QCOMPARE(::localeToLanguageCode(AppLocale::fromTag(tag)), expected);
    }

    // Only bare languages and the zh and pt special cases name a language:
    // any other region gives "en".
    void appLanguageCodeFromLocale_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zh-HK") << "zh-HK"
                               << "en";
        // Chinese without a region means Simplified here, while Hong Kong in the row above is no
        // special case and falls to "en".
        QTest::newRow("zh bare") << "zh"
                                 << "zh-cn";
        QTest::newRow("zh-CN") << "zh-CN"
                               << "zh-cn";
        QTest::newRow("zh-TW") << "zh-TW"
                               << "zh-tw";
        QTest::newRow("zh-Hant-TW, script ignored") << "zh-Hant-TW"
                                                    << "zh-tw";
        // With the script dropped only "zh" is left, so even a Traditional tag without a region
        // gives "zh-cn".
        QTest::newRow("zh-Hant") << "zh-Hant"
                                 << "zh-cn";
        QTest::newRow("pt bare") << "pt"
                                 << "pt-br";
        QTest::newRow("pt-BR") << "pt-BR"
                               << "pt-br";
        QTest::newRow("pt-PT") << "pt-PT"
                               << "en";
        QTest::newRow("iw") << "iw"
                            << "he";
        // Compare with the next row: the region alone decides between "en" and "de". This is why
        // the interface does not pass device tags through this function directly.
        QTest::newRow("de-DE") << "de-DE"
                               << "en";
        QTest::newRow("de bare") << "de"
                                 << "de";
        QTest::newRow("a Windows locale") << "fr-FR"
                                          << "en";
        QTest::newRow("en-GB") << "en-GB"
                               << "en";
        // "nb" is not mapped to "no" from a tag, whereas a QLocale that Qt names nb_NO is; see
        // qtLocalesOfViews_data().
        QTest::newRow("nb tag has no table") << "nb-NO"
                                             << "en";
        QTest::newRow("no") << "no"
                            << "no";
        QTest::newRow("unsupported language") << "sw-KE"
                                              << "en";
        QTest::newRow("empty") << ""
                               << "en";
    }
    void appLanguageCodeFromLocale() {
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QCOMPARE(::appLanguageCodeFromLocale(AppLocale::fromTag(tag)), expected);
    }

    void qtLocalesOfViews_data() {
        QTest::addColumn<QString>("qtName");
        QTest::addColumn<QString>("expected");
        // QLocale always carries a region ("de" is de_DE): every view locale has one.
        QTest::newRow("de") << "de"
                            << "de";
        // The tag "de-AT" would give "en" by the rule above. Coming from a view, the region that
        // QLocale always adds must not count.
        QTest::newRow("de_AT") << "de_AT"
                               << "de";
        QTest::newRow("en") << "en"
                            << "en";
        // Qt turns "no" into nb_NO, so the way back from a view has to restore the code that has a
        // table.
        QTest::newRow("no (Qt's nb_NO)") << "no"
                                         << "no";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "zh-cn";
        QTest::newRow("zh_TW") << "zh_TW"
                               << "zh-tw";
        QTest::newRow("pt_BR") << "pt_BR"
                               << "pt-br";
        QTest::newRow("he") << "he"
                            << "he";
        QTest::newRow("C locale") << "C"
                                  << "en";
    }
    void qtLocalesOfViews() {
        QFETCH(QString, qtName);
        QFETCH(QString, expected);
        QWidget view;
        view.setLocale(QLocale(qtName));
        // interfaceLocaleOf() does the step that matters: it reduces the view's QLocale to a
        // supported interface locale before the strict rule is applied.
        QCOMPARE(::appLanguageCodeFromLocale(interfaceLocaleOf(&view)), expected);
    }

    // The root view's resolution of the system's preferred languages.
    void resolveInterfaceLocale_data() {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("expected");
        QTest::newRow("German for Germany") << QStringList{"de-DE"} << "de";
        // Matched by language when the region has no locale of its own, so Hong Kong gets
        // Simplified Chinese, as bare "zh" does.
        QTest::newRow("Chinese for Hong Kong") << QStringList{"zh-HK"} << "zh-CN";
        QTest::newRow("Chinese bare") << QStringList{"zh"} << "zh-CN";
        QTest::newRow("Chinese for Taiwan") << QStringList{"zh-TW"} << "zh-TW";
        QTest::newRow("Portuguese for Portugal") << QStringList{"pt-PT"} << "pt-BR";
        // Swahili is not supported, so the next preference is tried; French is then matched
        // without its region.
        QTest::newRow("Swahili then French") << QStringList{"sw-KE", "fr-FR"} << "fr";
        QTest::newRow("Swahili alone") << QStringList{"sw"} << "en";
        // With nothing to match, the result is English, the same as for a list without a supported
        // language.
        QTest::newRow("empty list") << QStringList{} << "en";
        QTest::newRow("deprecated iw") << QStringList{"iw-IL"} << "he";
    }
    void resolveInterfaceLocale() {
        QFETCH(QStringList, preferred);
        QFETCH(QString, expected);
        QList<AppLocale> locales;
        for (const QString &tag : preferred)
            locales.append(AppLocale::fromTag(tag));
        // Compared by tag, which keeps its upper-case region: "zh-CN" here, "zh-cn" where codes
        // are meant.
        QCOMPARE(::resolveInterfaceLocale(locales).tag(), expected);
    }

    // The system's preferred locales as they are, in their order, with
    // nothing of its own added.
    void devicePreferredLocalesAreTheSystemsList() {
        QStringList expected;
        // The expected tags pass through AppLocale as well, so a different spelling of the same
        // locale is not reported as a difference. Order and repeats still count.
        for (const QString &tag : QLocale::system().uiLanguages())
            expected << AppLocale::fromTag(tag).tag();
        QStringList got;
        for (const AppLocale &locale : devicePreferredLocales())
            got << locale.tag();
        QCOMPARE(got, expected);
    }

    // The device's own locale decides the service language by the rule above,
    // while the interface follows the root view's resolution of the list: a
    // German Windows device gets English texts from the service and a German
    // interface.
    void deviceLanguageAndInterface_data() {
        // Three columns per row: the preferred languages, the code sent for service texts, and the
        // code of the interface. The last two often differ.
        QTest::addColumn<QStringList>("device");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("interface");
        QTest::newRow("Windows German") << QStringList{"de-DE"} << "en"
                                        << "de";
        QTest::newRow("Windows French Canada") << QStringList{"fr-CA"} << "en"
                                               << "fr";
        // The strict rule has no case for Hong Kong and gives English, while the resolution of the
        // list finds Chinese.
        QTest::newRow("Hong Kong") << QStringList{"zh-HK"} << "en"
                                   << "zh-cn";
        QTest::newRow("Portugal") << QStringList{"pt-PT"} << "en"
                                  << "pt-br";
        QTest::newRow("Taiwan") << QStringList{"zh-TW"} << "zh-tw"
                                << "zh-tw";
        QTest::newRow("Brazil") << QStringList{"pt-BR"} << "pt-br"
                                << "pt-br";
        QTest::newRow("German without a region") << QStringList{"de"} << "de"
                                                 << "de";
        // The service looks at the first locale only and falls to "en"; the interface goes on to
        // the second and finds Japanese.
        QTest::newRow("second preference") << QStringList{"sw-KE", "ja-JP"} << "en"
                                           << "ja";
        QTest::newRow("nothing supported") << QStringList{"sw-KE"} << "en"
                                           << "en";
        QTest::newRow("no list") << QStringList{} << "en"
                                 << "en";
    }
    void deviceLanguageAndInterface() {
        QFETCH(QStringList, device);
        QFETCH(QString, service);
        QFETCH(QString, interface);
        QList<AppLocale> locales;
        for (const QString &tag : device)
            locales.append(AppLocale::fromTag(tag));
        // Must come before the calls below, because appLanguageCodeFromLocale() without an
        // argument and l10nForLocale() with no locale read the device list.
        setDevicePreferredLocalesForTesting(locales);

        QCOMPARE(::appLanguageCodeFromLocale(), service);
        // Simplified Chinese shows the source itself, and the other codes show their table's text.
        // An empty lookup would make value() throw and fail the test.
        QCOMPARE(::l10nForLocale(std::nullopt, kFailure),
                 service == u"zh-cn" ? kFailure : ::lookupUiMessage(service, kFailure).value());
        // The root view resolves the list and sets the locale on its views.
        QWidget root;
        // Repeats by hand what the root view does. Its locale, not the device list, decides the
        // texts of l10n().
        root.setLocale(::resolveInterfaceLocale(locales).toQLocale());
        QCOMPARE(::appLanguageCodeFromLocale(interfaceLocaleOf(&root)), interface);
        QCOMPARE(::l10n(&root, kFailure),
                 interface == u"zh-cn" ? kFailure : ::lookupUiMessage(interface, kFailure).value());
    }

    void simplifiedChineseShowsSource_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("known") << kFailure;
        QTest::newRow("unknown") << kUnknown;
        QTest::newRow("placeholder") << "{count} 条未读";
        // An English translation exists for this text, and it must still not replace the source.
        QTest::newRow("en only") << "使用 Telegram 登录";
    }
    void simplifiedChineseShowsSource() {
        QFETCH(QString, source);
        const auto view = viewIn("zh-CN");
        QCOMPARE(l10n(view.get(), source), source);
        // The caller's fallback is for a missing translation. Here the source counts as found, so
        // "Fallback" is not shown.
        QCOMPARE(appText(view.get(), source, "Fallback"), source);
        // The lookup reports the source as a hit even when it is in no table, not as an absent
        // result.
        QCOMPARE(lookupUiMessage("zh-cn", source), std::optional<QString>(source));
    }

    void fixtureChain_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected"); // "<none>" for no result
        QTest::newRow("de own table") << "de" << kFailure << kFailureDe;
        QTest::newRow("en own table") << "en" << kFailure << kFailureEn;
        // German has no row for this text, so the English table answers next.
        QTest::newRow("de: only in en") << "de"
                                        << "使用 Telegram 登录"
                                        << "Sign in with Telegram";
        // A language without a table goes the same way as one whose table lacks the row.
        QTest::newRow("ja without table: only in en") << "ja"
                                                      << "使用 Telegram 登录"
                                                      << "Sign in with Telegram";
        QTest::newRow("zh-tw: only in en") << "zh-tw"
                                           << "使用 Telegram 登录"
                                           << "Sign in with Telegram";
        // Missing in German and in English, so the flat table is the third and last to be asked.
        QTest::newRow("de: only in flat") << "de"
                                          << "发送验证码失败："
                                          << "Failed to send verification code: ";
        QTest::newRow("en: only in flat") << "en"
                                          << "发送验证码失败："
                                          << "Failed to send verification code: ";
        // The German row exists but is empty, which counts as missing. English has no row, and the
        // flat table gives "Empty"; otherwise the view would show nothing.
        QTest::newRow("empty translation skipped") << "de"
                                                   << "空"
                                                   << "Empty";
        // The lookup itself returns no result. Showing the source or a caller's text instead is
        // left to l10n() and appText().
        QTest::newRow("unknown") << "de" << kUnknown << "<none>";
        QTest::newRow("zh-cn") << "zh-cn" << kUnknown << kUnknown;
    }
    void fixtureChain() {
        QFETCH(QString, code);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        const FixtureTables t;
        // Takes its tables as arguments, so these rows do not depend on the shipped translations.
        const std::optional<QString> found = lookupUiMessageIn(t.languages, t.flat, code, source);
        if (expected == u"<none>")
            QVERIFY(!found);
        else
            QCOMPARE(found, std::optional<QString>(expected));
    }

    // The shipped tables: languages without a table of their own fall back
    // to English; languages with one show their own text.
    void shippedTables_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("code");
        QTest::newRow("en") << "en"
                            << "en";
        QTest::newRow("de") << "de"
                            << "de";
        QTest::newRow("ja") << "ja"
                            << "ja";
        QTest::newRow("zh-tw") << "zh-TW"
                               << "zh-tw";
        QTest::newRow("pt-br") << "pt-BR"
                               << "pt-br";
    }
    void shippedTables() {
        QFETCH(QString, view);
        QFETCH(QString, code);
        const auto w = viewIn(view);
        // A code without a table yields an empty one here, and own.value() below then expects the
        // English text. The test holds whether or not a language gets its table.
        const auto own = uiMessageTables().value(code);
        QCOMPARE(l10n(w.get(), kFailure), own.value(kFailure, kFailureEn));
        QCOMPARE(l10n(w.get(), "使用 Telegram 登录"), QStringLiteral("Sign in with Telegram"));
        QCOMPARE(l10n(w.get(), "发送验证码失败："), QStringLiteral("Failed to send verification code: "));
        // The two functions differ only in their last step: for a text in no table l10n() shows
        // the source, while appText() shows the caller's English.
        QCOMPARE(l10n(w.get(), kUnknown), kUnknown);
        QCOMPARE(appText(w.get(), kUnknown, "Caller's English"), QStringLiteral("Caller's English"));
        // A translation that exists wins over the caller's text.
        QCOMPARE(appText(w.get(), kFailure, "Caller's English"), own.value(kFailure, kFailureEn));
    }

    void flatOnlyPrefixInEveryLanguage() {
        // Runs over the list of languages that have tables, so a newly added one is covered
        // without a new row. The space at the end of the translation is part of the expected text.
        for (const QString &code : uiMessageTableLanguages())
            QCOMPARE(lookupUiMessage(code, "发送验证码失败："),
                     std::optional<QString>("Failed to send verification code: "));
    }

    void l10nFormat_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("source");
        // A QVariant, so that a row can also pass a number or no value at all.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en count") << "en"
                                  << "{count} 条未读" << QVariant(3) << "3 unread";
        QTest::newRow("zh-cn count") << "zh-CN"
                                     << "{count} 条未读" << QVariant(3) << "3 条未读";
        // An invalid value is filled in as empty text: "{count} unread" becomes " unread", with
        // its leading space kept.
        QTest::newRow("absent value fills empty") << "en"
                                                  << "{count} 条未读" << QVariant() << " unread";
        // "$1" and "\1" are group references in pattern replacements. They have to arrive as
        // typed, so values must be inserted literally.
        QTest::newRow("value not a pattern") << "en"
                                             << "账号 {id}" << QVariant("$1 \\1") << "Account $1 \\1";
    }
    void l10nFormat() {
        QFETCH(QString, view);
        QFETCH(QString, source);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        const auto w = viewIn(view);
        // Each source text has one placeholder, and its name is read off the text instead of
        // taking a column.
        const QString name = source.contains("{id}") ? "id" : "count";
        QCOMPARE(::l10nFormat(w.get(), source, {{name, value}}), expected);
    }

    void l10nFormatOrderAndLeftovers() {
        const auto w = viewIn("en");
        // Each entry works on the result of the previous one; unknown placeholders stay.
        QCOMPARE(fillPlaceholders("{a} {b} {c}", {{"a", "{b}"}, {"b", "x"}}), QStringLiteral("x x {c}"));
        // Only the step is supplied, so "{total}" stays visible as it is.
        QCOMPARE(::l10nFormat(w.get(), "请点击高亮的真实控件继续操作 · {step}/{total}", {{"step", 2}}),
                 QStringLiteral("Tap the highlighted real control to continue · 2/{total}"));
    }

    // Underscore and upper-case region, unlike the codes. Only the Chinese and Portuguese locales
    // keep a region; German stays "de" although its QLocale has one.
    void intlLocaleNameOf_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zh-tw") << "zh-TW"
                               << "zh_TW";
        QTest::newRow("zh-cn") << "zh-CN"
                               << "zh_CN";
        QTest::newRow("pt-br") << "pt-BR"
                               << "pt_BR";
        QTest::newRow("en") << "en"
                            << "en";
        QTest::newRow("de") << "de"
                            << "de";
    }
    void intlLocaleNameOf() {
        QFETCH(QString, view);
        QFETCH(QString, expected);
        const auto w = viewIn(view);
        QCOMPARE(::intlLocaleNameOf(w.get()), expected);
    }

    void brand_data() {
        QTest::addColumn<QString>("tag");
        QTest::newRow("ja has no row") << "ja";
        QTest::newRow("zh-cn") << "zh-CN";
        QTest::newRow("da has no row") << "da";
        QTest::newRow("de") << "de";
    }
    void brand() {
        QFETCH(QString, tag);
        // Languages with a row of their own and those falling back to the default must arrive at
        // the same name.
        QCOMPARE(appBrandForLocale(AppLocale::fromTag(tag)).name, QStringLiteral("Corvella"));
    }

    void languageOptions() {
        const auto &options = appLanguageOptions();
        // One entry for the system setting and 34 for locales, which is why
        // supportedInterfaceLocales() below has one less.
        QCOMPARE(options.size(), size_t(35));
        QCOMPARE(options.front().code, QStringLiteral("system"));
        // The system entry has no locale, as it stands for whatever the device prefers. Code that
        // walks the options must check before reading it.
        QVERIFY(!options.front().locale);
        // Fixed positions pin the order of the list, so an insertion in the middle is noticed
        // here.
        QCOMPARE(options[17].code, QStringLiteral("pt-br"));
        QCOMPARE(options[17].locale->tag(), QStringLiteral("pt-BR"));
        QCOMPARE(options.back().nativeName, QStringLiteral("繁體中文"));
        QCOMPARE(supportedInterfaceLocales().size(), 34);
        QCOMPARE(supportedInterfaceLocales().first().tag(), QStringLiteral("en"));
        // Every option's locale maps back to its own code.
        for (const AppLanguageOption &option : options)
            if (option.locale) {
                // Without this round trip a user could choose a language and get the texts of
                // another, for instance through a region the strict rule does not know.
                QCOMPARE(::appLanguageCodeFromLocale(option.locale), option.code);
                // A view's QLocale always has a region; the view's language is still the option's.
                QWidget view;
                // The conversion adds a region, so "de" becomes de_DE, which interfaceLocaleOf()
                // has to undo before the code is derived.
                view.setLocale(option.locale->toQLocale());
                QCOMPARE(::appLanguageCodeFromLocale(interfaceLocaleOf(&view)), option.code);
            }
    }
};

// The tests create widgets, which need a QApplication; QTEST_MAIN provides one when the Widgets
// module is in use. The moc output follows because the class is defined in this source file.
QTEST_MAIN(TestI18nLookup)
#include "tst_i18n_lookup.moc"
