#pragma once

#include "core/i18n/app_l10n.h"

#include <QString>

class QWidget;

// The text lookups for where a widget is shown. They read the widget's
// locale, so they sit with the widgets; the lookups by locale stay below.

// The interface locale where `context` is shown: the one of the supported
// locales that the root view set on its widget tree (QWidget::locale), or
// the default locale's without a view. It carries a region only for pt-BR,
// zh-CN and zh-TW, although a QLocale always has one.
AppLocale interfaceLocaleOf(const QWidget *context);

QString l10n(const QWidget *context, const QString &source);
QString appText(const QWidget *context, const QString &source, const QString &fallback);
QString l10nFormat(const QWidget *context, const QString &source, const L10nValues &values);

// "zh_CN", "pt_BR", "en" for the date formatter.
QString intlLocaleNameOf(const QWidget *context);

// localizeAppMessageForLocale and the system notification texts, in the
// interface locale of `context`.
QString localizeAppMessage(const QWidget *context, const QString &message);
QString localizeSystemNotificationBody(const QWidget *context, const QString &body);
QString localizeSystemNotificationTitle(const QWidget *context, const QString &title);
QString localizeUnreadSystemNotificationCount(const QWidget *context, qint64 count);
