#include "models/json_reader.h"

#include "core/utils/formatters.h"

#include <QJsonDocument>
#include <QLatin1String>

#include <cmath>
#include <limits>

JsonReader::JsonReader(const QJsonObject &object, const char *record)
    : m_object(object)
    , m_record(record)
{
}

QJsonValue JsonReader::value(const char *key) const
{
    return m_object.value(QLatin1String(key));
}

bool JsonReader::isMissing(const char *key) const
{
    const QJsonValue v = value(key);
    return v.isUndefined() || v.isNull();
}

const char *JsonReader::typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "boolean";
    case QJsonValue::Double: return "number";
    case QJsonValue::String: return "string";
    case QJsonValue::Array: return "array";
    case QJsonValue::Object: return "object";
    case QJsonValue::Undefined: break;
    }
    return "undefined";
}

void JsonReader::fail(const char *key, const char *expected, const QJsonValue &actual) const
{
    throw JsonTypeError(std::string(m_record) + "." + key + ": expected " + expected + ", got "
                        + typeName(actual));
}

void JsonReader::failElement(const char *key, const QJsonValue &actual) const
{
    throw JsonTypeError(std::string(m_record) + "." + key + ": array element of the wrong type ("
                        + typeName(actual) + ")");
}

qint64 JsonReader::truncateNumber(const QJsonValue &number)
{
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // Exact for integers that JSON carried as integers, beyond 2^53 too.
    const qint64 exact = number.toInteger(kMin);
    if (exact != kMin)
        return exact;
    const double d = std::trunc(number.toDouble());
    if (!std::isfinite(d))
        return 0;
    // Out-of-range doubles clamp instead of overflowing the conversion.
    if (d >= 9223372036854775808.0)
        return kMax;
    if (d <= -9223372036854775808.0)
        return kMin;
    return qint64(d);
}

qint64 JsonReader::lenientIntegerOf(const QJsonValue &value)
{
    if (value.isDouble())
        return truncateNumber(value);
    bool ok = false;
    const qint64 parsed = textOf(value).trimmed().toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

QString JsonReader::textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
        if (exact != std::numeric_limits<qint64>::min())
            return QString::number(exact);
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

QString JsonReader::text(const char *key, const QString &fallback) const
{
    const QJsonValue v = value(key);
    if (v.isString())
        return v.toString();
    if (v.isUndefined() || v.isNull())
        return fallback;
    fail(key, "string", v);
}

qint64 JsonReader::integer(const char *key, qint64 fallback) const
{
    const QJsonValue v = value(key);
    if (v.isDouble())
        return truncateNumber(v);
    if (v.isUndefined() || v.isNull())
        return fallback;
    fail(key, "number", v);
}

qint64 JsonReader::lenientInteger(const char *key) const
{
    return lenientIntegerOf(value(key));
}

std::optional<qint64> JsonReader::optionalLenientInteger(const char *key) const
{
    if (isMissing(key))
        return std::nullopt;
    return lenientIntegerOf(value(key));
}

double JsonReader::real(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isUndefined() || v.isNull())
        return 0.0;
    fail(key, "number", v);
}

bool JsonReader::flag(const char *key, bool fallback) const
{
    return optionalFlag(key).value_or(fallback);
}

std::optional<bool> JsonReader::optionalFlag(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    fail(key, "boolean", v);
}

std::optional<QDateTime> JsonReader::time(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isString())
        return parseDateTime(v.toString());
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    fail(key, "string", v);
}

QStringList JsonReader::textList(const char *key) const
{
    QStringList out;
    for (const QJsonValue &element : expectArray(key)) {
        // A null element is no text: it must not turn into the word "null".
        const QString item = textOf(element).trimmed();
        if (!item.isEmpty())
            out.append(item);
    }
    return out;
}

QList<qint64> JsonReader::integerList(const char *key) const
{
    QList<qint64> out;
    const QJsonArray array = expectArray(key);
    out.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isDouble())
            failElement(key, element);
        out.append(truncateNumber(element));
    }
    return out;
}

QString JsonReader::anyText(const char *key) const
{
    return textOf(value(key));
}

QString JsonReader::clock(const char *key, const QString &fallback) const
{
    const QString trimmed = anyText(key).trimmed();
    if (trimmed.isEmpty())
        return fallback;
    return trimmed.size() < 5 ? trimmed : trimmed.left(5);
}

QJsonObject JsonReader::objectOrEmpty(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isObject())
        return v.toObject();
    if (v.isUndefined() || v.isNull())
        return QJsonObject();
    fail(key, "object", v);
}

void JsonReader::expectString(const char *key) const
{
    const QJsonValue v = value(key);
    if (!v.isString() && !v.isUndefined() && !v.isNull())
        fail(key, "string", v);
}

void JsonReader::expectNumber(const char *key) const
{
    const QJsonValue v = value(key);
    if (!v.isDouble() && !v.isUndefined() && !v.isNull())
        fail(key, "number", v);
}

void JsonReader::expectBool(const char *key) const
{
    const QJsonValue v = value(key);
    if (!v.isBool() && !v.isUndefined() && !v.isNull())
        fail(key, "boolean", v);
}

QJsonArray JsonReader::expectArray(const char *key) const
{
    const QJsonValue v = value(key);
    if (v.isArray())
        return v.toArray();
    if (v.isUndefined() || v.isNull())
        return QJsonArray();
    fail(key, "array", v);
}
