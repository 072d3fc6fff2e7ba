#pragma once

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Rules that keep secrets and unprintable bytes out of debug lines. Shared by
// the transport and the API client so both mask the same keys.
namespace LogRedaction {

// A key whose value must never be logged: its lower-case letters and digits
// contain "authorization", "token", "secret", "password", "apikey", "apihash",
// "idtoken", "accesstoken" or "refreshtoken", or it is "code"/"code_verifier".
bool _shouldRedactKey(const QString &key);

// A key whose value identifies a person or a device: its lower-case letters
// and digits contain "email" or "deviceid". Such text values are logged
// masked (maskIdentifier), the other values as they are.
bool shouldMaskKey(const QString &key);

// The first and last code point of `value` around "***"; "***" alone for
// one or two code points, whose ends would give them away whole.
QString maskIdentifier(const QString &value);

// Replaces U+FFFD and control characters (other than tab, LF, CR) with "?",
// then cuts to `limit` code points with a truncation note (limit <= 0: no cut).
QString _safeLogString(const QString &text, int limit = 240);

// Number of Unicode code points in a UTF-16 string.
qsizetype codePointCount(QStringView text);
// The first `count` code points of `text`.
QString firstCodePoints(const QString &text, qsizetype count);

// JSON text, its blanks kept, in which the value of every secret key (plus `extraKeys`, compared
// case-insensitively) is "***" and identifying texts are masked. The text may be cut anywhere, as the head of
// a longer body is: a secret or identifying value it ends in is masked
// whole, never shown in part. Text that is not JSON keeps its tokens.
QString redactJsonText(QStringView text, const QStringList &extraKeys = {});

// The API log form of a value: objects as {key: value} with secret values
// "***" and identifying texts masked (first 24 entries, depth 2 and deeper
// as their first 12 keys and size), lists as their length, texts made safe
// and cut to 240.
QString _logValue(const QJsonValue &value, int depth = 0);
QString _logMap(const QList<QPair<QString, QJsonValue>> &entries, int depth = 0);

} // namespace LogRedaction
