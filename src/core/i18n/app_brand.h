#pragma once

#include "core/i18n/app_language.h"

#include <QString>

#include <optional>

struct AppBrand {
    QString name;
};

// The brand row of the locale's app language code, else the "en" row.
AppBrand appBrandForLocale(const std::optional<AppLocale> &locale = std::nullopt);
