/*
 * Builds one brand row per listed app language code on the first call and picks by the code
 * derived from the locale; a code without a row, such as "ja" or "da", gets the "en" row.
 */
#include "core/i18n/app_brand.h"

#include "core/i18n/app_l10n.h"

#include <QHash>

AppBrand appBrandForLocale(const std::optional<AppLocale> &locale) {
    static const QHash<QString, AppBrand> brands = [] {
        QHash<QString, AppBrand> out;
        for (const char *code :
             {"en", "vi", "zh-cn", "zh-tw", "ar", "ca", "hr",    "cs", "nl", "fi", "fr", "de", "he", "hu",
              "id", "it", "ko",    "ms",    "no", "pl", "pt-br", "ro", "ru", "sk", "es", "sv", "tr", "uk"})
            out.insert(QString::fromLatin1(code), AppBrand{QStringLiteral("Corvella")});
        return out;
    }();
    return brands.value(appLanguageCodeFromLocale(locale), brands.value(QStringLiteral("en")));
}
