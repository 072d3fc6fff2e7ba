/*
 * Splits locale tags into subtags, replaces outdated ones and matches the result against the
 * selectable interface languages. The option rows are the single source: the supported locales are
 * drawn from them, and resolveInterfaceLocale searches those in row order, so moving a row can
 * change the locale chosen. Device locales come from the system through fromTag unless an override
 * is set. The tables are built on first use and stay constant; the override is the one shared
 * value that can change.
 */
#include "core/i18n/app_language.h"

#include <QHash>

namespace {

const QHash<QString, QString> &_languageReplacements() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t{{"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}};
        // Words alternate between old and new subtag, "aam" becoming "aas". The adjacent literals
        // join into one string, so each piece but the last needs its closing space; without it two
        // words would merge and the pairs after them would shift.
        const char *threeLetter =
            "aam aas adp dz aue ktz ayx nun bgm bcg bjd drl ccq rki cjr mom cka cmr cmk xch coy pij cqu quh "
            "drh khk drw prs gav dev gfx vaj ggn gvr gti nyc guv duz hrr jal ibi opa ilw gal jeg oyb kgc tdf "
            "kgh kml koj kwv krm bmf ktr dtp kvs gdj kwq yam kxe tvd kzj dtp kzt dtp lii raq lmm rmx meg cir "
            "mst mry mwj vaj myt mry nad xny ncp kdz nnx ngv nts pij oun vaj pcr adx pmc huw pmu phr ppa bfy "
            "ppr lcq pry prt puz pub sca hle skk oyb tdu dtp thc tpo thx oyb tie ras tkk twm tlw weo tmp tyj "
            "tne kak tnf prs tsf taj uok ema xba cax xia acn xkh waw xsj suj ybd rki yma lrr ymt mtm yos zom "
            "yuu yug";
        const QStringList parts = QString::fromLatin1(threeLetter).split(' ');
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            t.insert(parts[i], parts[i + 1]);
        return t;
    }();
    return table;
}

const QHash<QString, QString> &_regionReplacements() {
    static const QHash<QString, QString> table{{"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"},
                                               {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}};
    return table;
}

// Unset means the real device list is used. A list that is set but empty is still an override and
// stands for a device without preferred locales.
std::optional<QList<AppLocale>> &_deviceOverride() {
    static std::optional<QList<AppLocale>> value;
    return value;
}

} // namespace

AppLocale AppLocale::fromTag(const QString &tag) {
    // Both separators as one: a regular expression here would be compiled at
    // start-up, before the first window.
    const QStringList parts = tag.trimmed().replace(u'_', u'-').split(u'-', Qt::SkipEmptyParts);
    AppLocale locale;
    if (parts.isEmpty())
        return locale;
    locale.language = parts[0];
    // A script counts only before the region: "zh_Hant_TW" gives script "Hant" and region "TW",
    // "es-419" gives region "419", and in "de-DE-1996" the last part ends the loop because the
    // region is already set.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &p = parts[i];
        if (p.size() == 4 && locale.script.isEmpty() && locale.region.isEmpty())
            locale.script = p;
        else if ((p.size() == 2 || (p.size() == 3 && p[0].isDigit())) && locale.region.isEmpty())
            locale.region = p;
        else
            break; // variants and extensions play no part
    }
    return locale;
}

AppLocale AppLocale::fromQLocale(const QLocale &locale) {
    if (locale.language() == QLocale::C)
        return AppLocale(QStringLiteral("en"));
    AppLocale result;
    result.language = QLocale::languageToCode(locale.language());
    // Qt names Norwegian "nb"; the app's code for it is "no".
    if (result.language == u"nb")
        result.language = QStringLiteral("no");
    result.region = locale.territory() == QLocale::AnyTerritory
                        ? QString()
                        : QLocale::territoryToCode(locale.territory());
    if (locale.script() != QLocale::AnyScript)
        result.script = QLocale::scriptToCode(locale.script());
    return result;
}

QLocale AppLocale::toQLocale() const {
    return QLocale(tag());
}

// The script goes before the region because fromTag accepts them only in that order; a blank
// region adds no dangling "-".
QString AppLocale::tag() const {
    QString out = language;
    if (!script.isEmpty())
        out += u'-' + script;
    if (!region.trimmed().isEmpty())
        out += u'-' + region.trimmed();
    return out;
}

QString normalizeLanguageCode(const QString &code) {
    return code.trimmed().toLower().replace(u'_', u'-');
}

QString canonicalLanguageSubtag(const QString &language) {
    return _languageReplacements().value(language, language);
}

QString canonicalRegionSubtag(const QString &region) {
    return _regionReplacements().value(region, region);
}

QString localeToLanguageCode(const AppLocale &locale) {
    const QString language = canonicalLanguageSubtag(locale.language).toLower();
    // The replacement runs before lower-casing because its keys are upper case: for ("de", "DD")
    // the region becomes "DE" and the code "de-de". The script is left out of the code.
    const QString region = canonicalRegionSubtag(locale.region).trimmed();
    if (region.isEmpty())
        return language;
    return language + u'-' + region.toLower();
}

const std::vector<AppLanguageOption> &appLanguageOptions() {
    static const std::vector<AppLanguageOption> options = [] {
        struct Row {
            const char *code;
            const char *name;
            const char *language;
            const char *region;
        };
        // Row order matters beyond display: it is also the search order of resolveInterfaceLocale,
        // so "zh-cn" must stay ahead of "zh-tw" for a bare "zh" to resolve to it. A null language
        // marks the row without a locale, while an empty region fits any region of that language.
        static const Row rows[] = {
            {"system", "Follow system", nullptr, nullptr},
            {"en", "English", "en", ""},
            {"id", "Bahasa Indonesia", "id", ""},
            {"vi", "Tiếng Việt", "vi", ""},
            {"ms", "Bahasa Melayu", "ms", ""},
            {"ca", "Català", "ca", ""},
            {"hr", "Hrvatski", "hr", ""},
            {"cs", "Čeština", "cs", ""},
            {"da", "Dansk", "da", ""},
            {"de", "Deutsch", "de", ""},
            {"es", "Español", "es", ""},
            {"fr", "Français", "fr", ""},
            {"it", "Italiano", "it", ""},
            {"nl", "Nederlands", "nl", ""},
            {"uz", "O‘zbek", "uz", ""},
            {"pl", "Polski", "pl", ""},
            {"ro", "Română", "ro", ""},
            {"pt-br", "Português (Brasil)", "pt", "BR"},
            {"tr", "Türkçe", "tr", ""},
            {"be", "Беларуская", "be", ""},
            {"ru", "Русский", "ru", ""},
            {"uk", "Українська", "uk", ""},
            {"kk", "Қазақша", "kk", ""},
            {"ar", "العربية", "ar", ""},
            {"fa", "فارسی", "fa", ""},
            {"fi", "Suomi", "fi", ""},
            {"he", "עברית", "he", ""},
            {"hu", "Magyar", "hu", ""},
            {"ja", "日本語", "ja", ""},
            {"ko", "한국어", "ko", ""},
            {"no", "Norsk", "no", ""},
            {"sk", "Slovenčina", "sk", ""},
            {"sv", "Svenska", "sv", ""},
            {"zh-cn", "简体中文", "zh", "CN"},
            {"zh-tw", "繁體中文", "zh", "TW"},
        };
        std::vector<AppLanguageOption> out;
        for (const Row &row : rows) {
            AppLanguageOption option{QString::fromUtf8(row.code), QString::fromUtf8(row.name), std::nullopt};
            if (row.language)
                option.locale = AppLocale(QString::fromLatin1(row.language), QString::fromLatin1(row.region));
            out.push_back(std::move(option));
        }
        return out;
    }();
    return options;
}

const QList<AppLocale> &supportedInterfaceLocales() {
    static const QList<AppLocale> locales = [] {
        QList<AppLocale> out;
        for (const AppLanguageOption &option : appLanguageOptions())
            if (option.locale)
                out.append(*option.locale);
        return out;
    }();
    return locales;
}

AppLocale resolveInterfaceLocale(const QList<AppLocale> &preferred) {
    const QList<AppLocale> &supported = supportedInterfaceLocales();
    // Preferences are taken strictly in order: a supported locale of an earlier language beats an
    // exact match for a later one. With "pt-PT" before "en", the first search rejects "pt-BR" for
    // its region and the second returns it anyway.
    for (const AppLocale &want : preferred) {
        const QString language = canonicalLanguageSubtag(want.language).toLower();
        const QString region = canonicalRegionSubtag(want.region).trimmed();
        for (const AppLocale &have : supported) {
            if (have.language != language)
                continue;
            // A blank region on either side is a match, so "de-AT" takes the "de" row and a bare
            // "zh" the first Chinese one.
            if (region.isEmpty() || have.region.isEmpty() ||
                have.region.compare(region, Qt::CaseInsensitive) == 0)
                return have;
        }
        // Reached when every row of the language has a region and none fits, or when the language
        // is unsupported; in that case this search finds nothing either and the next preference is
        // tried.
        for (const AppLocale &have : supported)
            if (have.language == language)
                return have;
    }
    // This is English because "en" is the first row with a locale; first() needs a list that is
    // not empty.
    return supported.first();
}

QList<AppLocale> devicePreferredLocales() {
    if (_deviceOverride())
        return *_deviceOverride();
    // In the system's order; an empty list stays empty (and resolves to English).
    QList<AppLocale> out;
    for (const QString &tag : QLocale::system().uiLanguages())
        out.append(AppLocale::fromTag(tag));
    return out;
}

void setDevicePreferredLocalesForTesting(std::optional<QList<AppLocale>> locales) {
    _deviceOverride() = std::move(locales);
}
