#pragma once

#include <QDateTime>
#include <QString>

// `value`'s wall time in the locale's form of a date skeleton such as "MMMd"
// or "yMd". `localeName` is an ICU name ("pt_BR"); a name the formatter has
// no data for falls back to its language alone.
QString formatDateSkeleton(const QDateTime &value, const QString &skeleton, const QString &localeName);
