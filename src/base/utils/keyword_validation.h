#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The keyword text of a subscription split at line feeds, commas and
// semicolons (ASCII and full-width), trimmed, blanks and repeats dropped,
// in order of first appearance.
QStringList normalizeKeywords(const QString &text);

// None when there is at least one keyword, else "请至少输入一个关键词".
std::optional<QString> validateSubscriptionKeywords(const QString &text);
