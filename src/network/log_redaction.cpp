#include "network/log_redaction.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace LogRedaction {

namespace {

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

bool isExtraKey(const QString &key, const QStringList &extraKeys) {
    for (const QString &extra : extraKeys) {
        if (key.compare(extra, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool shouldRedactKey(const QString &key) {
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

qsizetype codePointCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString safeLogString(const QString &text, int limit) {
    QString safe = text;
    for (QChar &c : safe) {
        if (isReplacedControl(c.unicode()))
            c = QLatin1Char('?');
    }
    if (limit <= 0)
        return safe;
    const qsizetype total = codePointCount(safe);
    if (total <= limit)
        return safe;
    // Find the UTF-16 offset of the code point at `limit`.
    qsizetype offset = 0;
    for (int kept = 0; kept < limit; ++kept) {
        if (safe[offset].isHighSurrogate() && offset + 1 < safe.size() && safe[offset + 1].isLowSurrogate())
            ++offset;
        ++offset;
    }
    return safe.left(offset) + QStringLiteral("...<truncated %1 chars>").arg(total - limit);
}

QJsonValue redactJson(const QJsonValue &value, const QStringList &extraKeys) {
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it) {
            if (shouldRedactKey(it.key()) || isExtraKey(it.key(), extraKeys))
                out.insert(it.key(), QStringLiteral("***"));
            else if (shouldMaskKey(it.key()) && it.value().isString())
                out.insert(it.key(), maskIdentifier(it.value().toString()));
            else
                out.insert(it.key(), redactJson(it.value(), extraKeys));
        }
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray())
            out.append(redactJson(item, extraKeys));
        return out;
    }
    return value;
}

QString logEntries(const QList<QPair<QString, QJsonValue>> &entries, int depth) {
    QStringList parts;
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
            if (shouldRedactKey(key))
                shown = QStringLiteral("***");
            else if (shouldMaskKey(key) && value.isString())
                shown = safeLogString(maskIdentifier(value.toString()), 240);
            else
                shown = logValue(value, depth + 1);
            parts << key + QStringLiteral(": ") + shown;
        }
        if (entries.size() > kept)
            parts << QStringLiteral("...: %1 more keys").arg(entries.size() - kept);
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString logValue(const QJsonValue &value, int depth) {
    switch (value.type()) {
    case QJsonValue::Object: {
        QList<QPair<QString, QJsonValue>> entries;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            entries.append({it.key(), it.value()});
        return logEntries(entries, depth);
    }
    case QJsonValue::Array:
        return QStringLiteral("<list length=%1>").arg(value.toArray().size());
    case QJsonValue::String:
        return safeLogString(value.toString(), 240);
    case QJsonValue::Double: {
        const double number = value.toDouble();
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
