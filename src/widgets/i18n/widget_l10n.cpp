/*
 * Finds the interface locale for a widget and hands it to the lookups that work by locale. Nothing
 * is cached, so a changed locale counts from the next call, while texts already fetched stay as
 * they were.
 */
#include "widgets/i18n/widget_l10n.h"

#include "core/i18n/app_message_localizer.h"
#include "core/i18n/system_notification_l10n.h"

#include <QWidget>

AppLocale interfaceLocaleOf(const QWidget *context) {
    // Without a widget the application's default QLocale is used, so a null context is allowed.
    return resolveInterfaceLocale({AppLocale::fromQLocale(context ? context->locale() : QLocale())});
}

QString l10n(const QWidget *context, const QString &source) {
    return l10nForLocale(interfaceLocaleOf(context), source);
}

QString appText(const QWidget *context, const QString &source, const QString &fallback) {
    const QString code = appLanguageCodeFromLocale(interfaceLocaleOf(context));
    // The source texts serve as the zh-cn wording, so no lookup is needed; for another code
    // without an entry the caller's fallback is returned.
    if (code == u"zh-cn")
        return source;
    return lookupUiMessage(code, source).value_or(fallback);
}

QString l10nFormat(const QWidget *context, const QString &source, const L10nValues &values) {
    // Values go in after the lookup, because the source with its placeholders intact is the key.
    return fillPlaceholders(l10n(context, source), values);
}

QString intlLocaleNameOf(const QWidget *context) {
    return intlLocaleNameForCode(appLanguageCodeFromLocale(interfaceLocaleOf(context)));
}

QString localizeAppMessage(const QWidget *context, const QString &message) {
    return localizeAppMessageForLocale(interfaceLocaleOf(context), message);
}

QString localizeSystemNotificationBody(const QWidget *context, const QString &body) {
    return localizeSystemNotificationBodyForLocale(interfaceLocaleOf(context), body);
}

QString localizeSystemNotificationTitle(const QWidget *context, const QString &title) {
    return localizeSystemNotificationTitleForLocale(interfaceLocaleOf(context), title);
}

QString localizeUnreadSystemNotificationCount(const QWidget *context, qint64 count) {
    return localizeUnreadSystemNotificationCountForLocale(interfaceLocaleOf(context), count);
}
