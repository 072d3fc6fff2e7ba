/*
 * Reads an optional sign, then gathers the digits in an unsigned magnitude, bounded by what that
 * sign allows.
 */
#include "base/utils/decimal_integer.h"

#include <limits>

std::optional<qint64> parseDecimalInteger(QStringView text) {
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        // Checked before multiplying, so nothing wraps: after 922337203685477580 a final 8 fits
        // only a negative number, whose limit is one higher.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    return qint64(negative ? 0 - magnitude : magnitude);
}
