/*
 * Drops explicit direction controls from text and, for names and left-to-right runs, wraps what is
 * left in an isolate. Dropping comes first, since a U+2069 inside the text could close the isolate
 * early and expose the surrounding text to the rest.
 */
#include "base/utils/bidi_isolate.h"

#include <algorithm>

namespace {

constexpr char16_t kLeftToRightIsolate = 0x2066;
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool isExplicitBidiControl(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString withoutBidiControls(const QString &text) {
    const auto found =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return isExplicitBidiControl(c.unicode()); });
    // The common case: text without controls is returned as it is, sharing its data instead of
    // building a new string.
    if (found == text.cend())
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isExplicitBidiControl(c.unicode()))
            out.append(c);
    return out;
}

QString isolatedName(const QString &text) {
    if (text.isEmpty())
        return text;
    return QChar(kFirstStrongIsolate) + withoutBidiControls(text) + QChar(kPopDirectionalIsolate);
}

QString leftToRightRun(const QString &text) {
    if (text.isEmpty())
        return text;
    return QChar(kLeftToRightIsolate) + withoutBidiControls(text) + QChar(kPopDirectionalIsolate);
}
