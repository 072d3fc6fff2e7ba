#pragma once

#include "core/i18n/app_language.h"

#include <QString>
#include <QStringList>

#include <optional>

// The known failure prefixes, in the order they are tried.
const QStringList &appMessageFailurePrefixes();

// A service text in the interface language: the whole text from the tables,
// else a known failure prefix with its tail as it came, else the English
// sentence rules, else the text unchanged.
QString localizeAppMessageForLocale(const std::optional<AppLocale> &locale, const QString &message);
