#pragma once

#include "core/i18n/app_language.h"

#include <QString>

#include <optional>

class QWidget;

QString localizeSystemNotificationBodyForLocale(const std::optional<AppLocale> &locale, const QString &body);
QString localizeSystemNotificationBody(const QWidget *context, const QString &body);

QString localizeSystemNotificationTitleForLocale(const std::optional<AppLocale> &locale,
                                                 const QString &title);
QString localizeSystemNotificationTitle(const QWidget *context, const QString &title);

QString localizeUnreadSystemNotificationCountForLocale(const std::optional<AppLocale> &locale, qint64 count);
QString localizeUnreadSystemNotificationCount(const QWidget *context, qint64 count);
