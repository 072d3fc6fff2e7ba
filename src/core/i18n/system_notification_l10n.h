/*
 * Turns system notification bodies, titles and unread counts into interface-language text, working
 * from the locale passed with the call and keeping no state.
 */
#pragma once

#include "core/i18n/app_language.h"

#include <QString>

#include <optional>

QString localizeSystemNotificationBodyForLocale(const std::optional<AppLocale> &locale, const QString &body);

QString localizeSystemNotificationTitleForLocale(const std::optional<AppLocale> &locale,
                                                 const QString &title);

QString localizeUnreadSystemNotificationCountForLocale(const std::optional<AppLocale> &locale, qint64 count);
