/*
 * Makes text fit for debug lines in two ways. redactJsonText works on raw JSON text with a small
 * scanner instead of a parser, so it also copes with text that is cut short, while _logValue and
 * _logMap call each other to print parsed values down to a fixed depth. Both rely on the same key
 * tests, but only the raw scan accepts extra keys from its caller. The scan neither replaces
 * control characters nor limits length, so its result still has to go through _safeLogString, in
 * that order. Nothing here keeps state between calls.
 */
#include "network/log_redaction.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace LogRedaction {

namespace {

// Tab (0x09), LF (0x0A) and CR (0x0D) fall in the gaps between these ranges and stay. U+FFFD is
// what Qt's decoders put for malformed bytes, so such bytes show as "?" too.
bool isReplacedControl(char16_t c) {
    return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F || c == 0xFFFD;
}

// Lower-case ASCII letters and digits only: "X-Device-Id" and "deviceId" are one key.
QString compactKey(const QString &key) {
    QString compact;
    compact.reserve(key.size());
    for (QChar c : key.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            compact.append(c);
    }
    return compact;
}

// Compares the whole key, punctuation included: the extra key "session_id" matches "Session_ID"
// but not "sessionId".
bool isExtraKey(const QString &key, const QStringList &extraKeys) {
    for (const QString &extra : extraKeys) {
        if (key.compare(extra, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isSecretKey(const QString &key, const QStringList &extraKeys) {
    return _shouldRedactKey(key) || isExtraKey(key, extraKeys);
}

bool isJsonBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Ends numbers, true, false, null and stray words. The quote is among them so that a string right
// after a bare word starts a token of its own.
bool endsBareToken(QChar c) {
    return isJsonBlank(c) || c == u',' || c == u':' || c == u'{' || c == u'}' || c == u'[' || c == u']' ||
           c == u'"';
}

// Past the closing quote of the string that opens at `start`, or the end of
// the text when it is cut first.
qsizetype stringEnd(QStringView text, qsizetype start, bool *closed) {
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            ++i;
        } else if (text[i] == u'"') {
            *closed = true;
            return i + 1;
        }
    }
    *closed = false;
    return text.size();
}

// Past the bracket that closes the object or list opening at `start`, or
// the end of the text when it is cut first.
qsizetype nestedEnd(QStringView text, qsizetype start) {
    // Both kinds of bracket share one counter, without a check that they pair up. In {"a":"}"} the
    // string at 5 is skipped whole, so the brace at 6 does not count and the result is 9.
    int depth = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            bool closed = false;
            // One less than the string's end, because the loop's own step adds it back.
            i = stringEnd(text, i, &closed) - 1;
        } else if (c == u'{' || c == u'[') {
            ++depth;
        } else if ((c == u'}' || c == u']') && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// JSON's one-letter escapes and the characters they stand for.
struct ShortEscape {
    char16_t letter;
    char16_t meaning;
};
constexpr ShortEscape kShortEscapes[] = {
    {u'b', u'\b'}, {u'f', u'\f'}, {u'n', u'\n'}, {u'r', u'\r'}, {u't', u'\t'}};

// The text of a string's content with its escapes undone, so that an
// escaped key still matches and a masked value keeps its real ends.
QString unescaped(QStringView content) {
    QString out;
    out.reserve(content.size());
    for (qsizetype i = 0; i < content.size(); ++i) {
        // A lone backslash at the end has nothing to escape and is copied.
        if (content[i] != u'\\' || i + 1 == content.size()) {
            out += content[i];
            continue;
        }
        const QChar escaped = content[++i];
        const auto *simple = std::find_if(std::begin(kShortEscapes), std::end(kShortEscapes),
                                          [&](const ShortEscape &e) { return e.letter == escaped; });
        if (simple != std::end(kShortEscapes)) {
            out += simple->meaning;
            continue;
        }
        // Here i is on the "u", so its four digits end at i + 4, which must lie inside the
        // content. Characters beyond U+FFFF come as two such escapes; each adds one UTF-16 unit,
        // and the two form the pair again in the result.
        if (escaped == u'u' && i + 4 < content.size()) {
            bool ok = false;
            const ushort unit = content.sliced(i + 1, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(unit);
                i += 4;
                continue;
            }
        }
        out += escaped; // \" \\ \/ and what is not an escape
    }
    return out;
}

QString quoted(const QString &text) {
    QString out = text;
    // Backslashes go first; the other way round, the ones just put before quotes would be doubled.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

// "code" is compared as a whole key, since as a substring it would also hide "status_code". The
// needles below do match inside longer names, so "tokenCount" is redacted too.
bool _shouldRedactKey(const QString &key) {
    const QString lower = key.toLower();
    if (lower == QLatin1String("code") || lower == QLatin1String("code_verifier"))
        return true;
    const QString compact = compactKey(key);
    static const char *const needles[] = {"authorization", "token",   "secret",      "password",    "apikey",
                                          "apihash",       "idtoken", "accesstoken", "refreshtoken"};
    for (const char *needle : needles) {
        if (compact.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

bool shouldMaskKey(const QString &key) {
    const QString compact = compactKey(key);
    return compact.contains(QLatin1String("email")) || compact.contains(QLatin1String("deviceid"));
}

QString maskIdentifier(const QString &value) {
    if (value.isEmpty())
        return value;
    if (codePointCount(value) <= 2)
        return QStringLiteral("***");
    const qsizetype firstLength = value.front().isHighSurrogate() && value.at(1).isLowSurrogate() ? 2 : 1;
    const qsizetype n = value.size();
    const qsizetype lastLength = value.back().isLowSurrogate() && value.at(n - 2).isHighSurrogate() ? 2 : 1;
    return value.left(firstLength) + QStringLiteral("***") + value.right(lastLength);
}

// A surrogate without its partner counts as one. firstCodePoints steps by the same rule, which
// keeps the truncation note's number right.
qsizetype codePointCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString firstCodePoints(const QString &text, qsizetype count) {
    qsizetype offset = 0;
    // Steps over whole pairs, so the cut never splits one; a count beyond the end returns the full
    // text.
    for (qsizetype kept = 0; kept < count && offset < text.size(); ++kept) {
        if (text[offset].isHighSurrogate() && offset + 1 < text.size() && text[offset + 1].isLowSurrogate())
            ++offset;
        ++offset;
    }
    return text.left(offset);
}

QString _safeLogString(const QString &text, int limit) {
    QString safe = text;
    // Each replacement is one unit for one unit, so length and pairs are unchanged.
    for (QChar &c : safe) {
        if (isReplacedControl(c.unicode()))
            c = QLatin1Char('?');
    }
    if (limit <= 0)
        return safe;
    const qsizetype total = codePointCount(safe);
    if (total <= limit)
        return safe;
    // The note comes on top of the limit: 250 code points with a limit of 240 give the first 240
    // and "...<truncated 10 chars>".
    return firstCodePoints(safe, limit) + QStringLiteral("...<truncated %1 chars>").arg(total - limit);
}

QString redactJsonText(QStringView text, const QStringList &extraKeys) {
    // Where the scan is: in an object (before or after a key's colon) or a list.
    struct Level {
        bool object = false;
        // True from the opening brace or a comma until the colon; meaningless for lists.
        bool atKey = false;
        QString key;
    };
    QList<Level> levels;
    QString out;
    out.reserve(text.size());
    const QString masked = QStringLiteral("\"***\"");
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (isJsonBlank(c)) {
            out += c;
            ++i;
            continue;
        }
        // Both pointers reach into the list, so they must not be used after append or removeLast;
        // those branches end the round and the next one fetches them anew.
        Level *level = levels.isEmpty() ? nullptr : &levels.last();
        const QString *key = level && level->object && !level->atKey ? &level->key : nullptr;
        const bool secret = key && isSecretKey(*key, extraKeys);
        if (c == u'{' || c == u'[') {
            if (secret) {
                out += masked;
                // The whole nested value is dropped, to its closing bracket or to the end of cut
                // text, so nothing inside is scanned or shown.
                i = nestedEnd(text, i);
            } else {
                levels.append({c == u'{', c == u'{', {}});
                out += c;
                ++i;
            }
            continue;
        }
        if (c == u'}' || c == u']' || c == u':' || c == u',') {
            // Closers without an open level and colons outside objects are just copied, so
            // malformed text cannot pop an empty list. A comma in an object forgets the last key
            // and waits for the next.
            if ((c == u'}' || c == u']') && level)
                levels.removeLast();
            else if (c == u':' && level && level->object)
                level->atKey = false;
            else if (c == u',' && level && level->object)
                *level = {true, true, {}};
            out += c;
            ++i;
            continue;
        }
        bool closed = true;
        // The first character is always taken, which guarantees progress on odd input.
        qsizetype end = i + 1;
        if (c == u'"') {
            end = stringEnd(text, i, &closed);
        } else {
            while (end < text.size() && !endsBareToken(text[end]))
                ++end;
        }
        const QStringView token = text.sliced(i, end - i);
        const QStringView content = closed && c == u'"' ? token.sliced(1, token.size() - 2) : QStringView();
        if (level && level->object && level->atKey) {
            // A key that is cut has no value after it, so its name can stay unset.
            if (closed && c == u'"')
                level->key = unescaped(content);
            out += token;
        } else if (secret) {
            // Numbers and bare words are replaced as well. The key stays current until the comma,
            // so several tokens after one colon are all masked.
            out += masked;
        } else if (key && c == u'"' && shouldMaskKey(*key)) {
            // A cut value has no last character to keep.
            out += closed ? quoted(maskIdentifier(unescaped(content))) : masked;
        } else {
            out += token;
        }
        i = end;
    }
    return out;
}

QString _logMap(const QList<QPair<QString, QJsonValue>> &entries, int depth) {
    QStringList parts;
    // Ends the recursion: {"a":{"b":{"c":1}}} prints as {a: {b: {keys: [c], size: 1}}}.
    if (depth >= 2) {
        QStringList keys;
        for (qsizetype i = 0; i < entries.size() && i < 12; ++i)
            keys << entries[i].first;
        parts << QStringLiteral("keys: [") + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
        parts << QStringLiteral("size: %1").arg(entries.size());
    } else {
        const qsizetype kept = std::min<qsizetype>(entries.size(), 24);
        for (qsizetype i = 0; i < kept; ++i) {
            const auto &[key, value] = entries[i];
            QString shown;
            // The secret test comes first and covers values of any type, so a secret object is
            // never descended into.
            if (_shouldRedactKey(key))
                shown = QStringLiteral("***");
            else if (shouldMaskKey(key) && value.isString())
                shown = _safeLogString(maskIdentifier(value.toString()), 240);
            else
                shown = _logValue(value, depth + 1);
            parts << key + QStringLiteral(": ") + shown;
        }
        // With 30 entries, 24 are printed and the note says 6 more keys.
        if (entries.size() > kept)
            parts << QStringLiteral("...: %1 more keys").arg(entries.size() - kept);
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString _logValue(const QJsonValue &value, int depth) {
    switch (value.type()) {
    case QJsonValue::Object: {
        // QJsonObject iterates in key order, so nested objects print sorted, while entries handed
        // straight to _logMap keep their given order.
        QList<QPair<QString, QJsonValue>> entries;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            entries.append({it.key(), it.value()});
        return _logMap(entries, depth);
    }
    case QJsonValue::Array:
        return QStringLiteral("<list length=%1>").arg(value.toArray().size());
    case QJsonValue::String:
        return _safeLogString(value.toString(), 240);
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // JSON has one number type, so whole values print without a fraction (5.0 as 5). Others
        // get 17 digits, enough to tell any two doubles apart: 0.1 prints as 0.10000000000000001.
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QStringLiteral("null");
    }
}

} // namespace LogRedaction
