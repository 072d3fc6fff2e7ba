#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

// A locale as the interface sees it: language, optional script and region
// subtags, kept as given (QLocale always invents a region, this does not).
struct AppLocale {
    QString language;
    QString script;
    QString region;

    AppLocale() = default;
    AppLocale(QString language, QString region = {}, QString script = {})
        : language(std::move(language)), script(std::move(script)), region(std::move(region)) {}

    // "de", "de-DE", "zh_Hant_TW", "pt-BR": language, then an optional script
    // (four letters) and region (two letters or three digits).
    static AppLocale fromTag(const QString &tag);
    // Language, script and territory of a Qt locale (the region is always set).
    static AppLocale fromQLocale(const QLocale &locale);

    QLocale toQLocale() const;
    QString tag() const; // "pt-BR", "de"
    bool operator==(const AppLocale &other) const = default;
};

// One selectable interface language. `locale` is empty for "system".
struct AppLanguageOption {
    QString code;
    QString nativeName;
    std::optional<AppLocale> locale;
};

// Trimmed, lower case, "_" replaced by "-".
QString normalizeLanguageCode(const QString &code);

// Deprecated IANA subtags replaced by their preferred values (raw subtag is
// the key; unknown subtags come back unchanged).
QString canonicalLanguageSubtag(const QString &language);
QString canonicalRegionSubtag(const QString &region);

// Candidate app language code: canonical language, lower case, plus
// "-" + region in lower case when a non-blank region is present.
QString localeToLanguageCode(const AppLocale &locale);

// The 35 options in display order ("system" first).
const std::vector<AppLanguageOption> &appLanguageOptions();

// The 34 interface locales the root view supports, in order (en first).
const QList<AppLocale> &supportedInterfaceLocales();

// The root view's rule: for each preferred locale, the first supported locale
// of the same language whose region matches (either side blank or equal
// ignoring case), else the first of the same language; English otherwise.
AppLocale resolveInterfaceLocale(const QList<AppLocale> &preferred);

// The device's preferred locales, most preferred first.
QList<AppLocale> devicePreferredLocales();
// Tests replace the device's list; nullopt returns to the real one.
void setDevicePreferredLocalesForTesting(std::optional<QList<AppLocale>> locales);
