#pragma once

#include <QStringView>

#include <optional>

// A decimal integer of ASCII digits with an optional sign and nothing else:
// no spaces and no NUL (QString::toLongLong stops at an inner NUL and takes
// "7\0" + "7" for 7). None when the text is not one or does not fit 64 bits.
std::optional<qint64> parseDecimalInteger(QStringView text);
