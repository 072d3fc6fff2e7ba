// A service text (an error message, a system notification's title and body)
// through the interface-language readers, and the unread count's label.
//
// Input: a locale byte, eight bytes of count, then the text (UTF-8).
#include "fuzz_entry.h"

#include "core/i18n/app_l10n.h"
#include "core/i18n/app_language.h"
#include "core/i18n/app_message_localizer.h"
#include "core/i18n/system_notification_l10n.h"

#include <QtEndian>

#include <optional>

namespace {

const QList<std::optional<AppLocale>> &locales() {
    static const QList<std::optional<AppLocale>> all{
        std::nullopt,
        AppLocale(QStringLiteral("zh"), QStringLiteral("CN"), QStringLiteral("Hans")),
        AppLocale(QStringLiteral("zh")),
        AppLocale(QStringLiteral("zh"), QStringLiteral("TW"), QStringLiteral("Hant")),
        AppLocale(QStringLiteral("zh"), QStringLiteral("HK")),
        AppLocale(QStringLiteral("en")),
        AppLocale(QStringLiteral("en"), QStringLiteral("US")),
        AppLocale(QStringLiteral("de")),
        AppLocale(QStringLiteral("de"), QStringLiteral("DE")),
        AppLocale(QStringLiteral("ru")),
        AppLocale(QStringLiteral("ar")),
        AppLocale(QStringLiteral("fa")),
        AppLocale(QStringLiteral("he")),
        AppLocale(QStringLiteral("ja")),
        AppLocale(QStringLiteral("ko")),
        AppLocale(QStringLiteral("pt"), QStringLiteral("BR")),
        AppLocale(QStringLiteral("pt"), QStringLiteral("PT")),
        AppLocale(QStringLiteral("uz")),
        AppLocale(QStringLiteral("tr")),
        AppLocale(QStringLiteral("xx")),
        AppLocale(QString()),
    };
    return all;
}

// The placeholders of the translated templates.
const QStringList &placeholders() {
    static const QStringList names{"{label}", "{start}", "{end}",       "{reason}", "{dndStart}", "{dndEnd}",
                                   "{name}",  "{count}", "{listening}", "{apis}",   "{id}"};
    return names;
}

// No template is left unfilled, and a value that looks like one (a name
// with braces) is kept as it came, not filled in its turn.
void checkFilled(const QString &in, const QString &out, const char *what) {
    for (const QString &name : placeholders())
        fuzzCheck(out.count(name) == in.count(name), what);
}

} // namespace

const bool kFuzzNeedsGui = false;

void fuzzInput(const QByteArray &input) {
    if (input.size() < 9)
        return;
    const std::optional<AppLocale> &locale =
        locales().at(static_cast<unsigned char>(input.at(0)) % locales().size());
    const qint64 count = qFromLittleEndian<qint64>(input.constData() + 1);
    const QString text = QString::fromUtf8(input.mid(9));

    const QString message = localizeAppMessageForLocale(locale, text);
    const QString body = localizeSystemNotificationBodyForLocale(locale, text);
    const QString title = localizeSystemNotificationTitleForLocale(locale, text);
    checkFilled(text, message, "a message with a template left unfilled or filled twice");
    checkFilled(text, body, "a notification body with a template left unfilled or filled twice");
    checkFilled(text, title, "a notification title with a template left unfilled or filled twice");
    // Simplified Chinese is the service's own language.
    if (text.trimmed().isEmpty() || appLanguageCodeFromLocale(locale) == QLatin1String("zh-cn"))
        fuzzCheck(message == text && body == text && title == text, "an untranslated text changed");

    const QString unread = localizeUnreadSystemNotificationCountForLocale(locale, count);
    fuzzCheck(unread.contains(QString::number(count)) && !unread.contains(QLatin1String("{count}")),
              "an unread label without its count");
}
