/*
 * Reads typed fields out of a QJsonObject and reports a wrong type as a JsonTypeError naming the
 * record and the field. Given a JsonKeys table, the constructor walks the object once and notes
 * where each listed key sits; the getters then ask indexOf() for the position and read the value
 * there. Most getters pass through typed(), which applies one rule for absent, null and mistyped
 * values, while the lenient and any-text getters convert what they find. Lookups move m_last even
 * in const getters, since each search starts beside the previous hit.
 */
#include "models/json_reader.h"

#include "base/utils/formatters.h"

#include <QCborMap>
#include <QJsonDocument>
#include <QLatin1String>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const char *typeNameOf(QJsonValue::Type type) {
    switch (type) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "boolean";
    case QJsonValue::Double:
        return "number";
    case QJsonValue::String:
        return "string";
    case QJsonValue::Array:
        return "array";
    case QJsonValue::Object:
        return "object";
    case QJsonValue::Undefined:
        break;
    }
    return "undefined";
}

// The conversions work alike on a QJsonValue and on a value read in place.
template <typename V> qint64 truncateNumberOf(const V &number) {
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // Exact for integers that JSON carried as integers, beyond 2^53 too.
    const qint64 exact = number.toInteger(kMin);
    // kMin doubles as the "no exact integer" answer of toInteger. A real kMin also falls through,
    // and the double path below returns kMin for it again.
    if (exact != kMin)
        return exact;
    // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
    const double d = std::trunc(number.toDouble());
    if (!std::isfinite(d))
        return 0;
    // Out-of-range doubles clamp instead of overflowing the conversion.
    if (d >= 9223372036854775808.0)
        return kMax;
    // The bounds are plus and minus 2^63, which a double holds exactly. The largest qint64 is not
    // such a value and would round up to 2^63, so the upper test must include equality.
    if (d <= -9223372036854775808.0)
        return kMin;
    return qint64(d);
}

// Gives any JSON value a text form, with a null QString for null and undefined. The number 5 and
// the string "5" therefore read alike.
template <typename V> QString textOfValue(const V &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
        if (exact != std::numeric_limits<qint64>::min())
            return QString::number(exact);
        // Reached by fractions and by numbers outside the qint64 range; the shortest form that
        // reads back to the same double is used, so 0.1 stays "0.1".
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

// Numbers are truncated; everything else goes through its trimmed text, and 0 stands in when
// parseDecimalInteger yields no value.
template <typename V> qint64 lenientIntegerOfValue(const V &value) {
    if (value.type() == QJsonValue::Double)
        return truncateNumberOf(value);
    return parseDecimalInteger(textOfValue(value).trimmed()).value_or(0);
}

} // namespace

// Keeps the name pointers without copying the characters, so the names must outlive the table, as
// string literals do. Each sorted entry carries its slot, the position in the caller's list,
// because m_found is indexed by slot and not by sorted position.
JsonKeys::JsonKeys(std::initializer_list<const char *> names) : m_names(names) {
    Q_ASSERT(!m_names.empty());
    m_sorted.reserve(m_names.size());
    for (size_t slot = 0; slot < m_names.size(); ++slot)
        m_sorted.push_back({QCborValue(QLatin1StringView(m_names[slot])), qsizetype(slot)});
    // A QJsonObject keeps its keys in code unit order, which for these ASCII
    // names is byte order: matching then mostly hits on the first try.
    std::sort(m_sorted.begin(), m_sorted.end(), [this](const Sorted &a, const Sorted &b) {
        return std::strcmp(m_names[size_t(a.slot)], m_names[size_t(b.slot)]) < 0;
    });
}

// With no key table, every lookup searches the object itself.
JsonReader::JsonReader(const QJsonObject &object, const char *record) : m_object(object), m_record(record) {}

// The reader points at the key table, which must outlive it. A slot left at -1 in m_found means
// that the object lacks that key.
JsonReader::JsonReader(const QJsonObject &object, const char *record, const JsonKeys &keys)
    : m_object(object), m_record(record), m_keys(&keys), m_found(keys.size(), -1) {
    // The same pairs in the same order, sharing the object's storage; its
    // keys compare without being copied out.
    const QCborMap map = QCborMap::fromJsonObject(m_object);
    const JsonKeys::Sorted *sorted = keys.m_sorted.data();
    const qsizetype count = qsizetype(keys.m_sorted.size());
    qsizetype next = 0;
    qsizetype index = 0;
    // With the table items, page, total and an object holding extra, items, total: "extra" tries
    // all three names and leaves next at 0, "items" hits at once, and "total" passes over "page"
    // and hits. m_found becomes 1, -1, 2, and next is 3, which the wrap below turns into 0 for a
    // further key.
    for (auto it = map.constBegin(), end = map.constEnd(); it != end; ++it, ++index) {
        const QCborValue key = it.key();
        // From the slot after the last match, wrapping round once.
        qsizetype candidate = next;
        for (qsizetype step = 0; step < count; ++step, ++candidate) {
            if (candidate == count)
                candidate = 0;
            if (key == sorted[candidate].name) {
                // Keys are unique in a QJsonObject; were one repeated, the
                // last would win, as it does in the parser.
                m_found[sorted[candidate].slot] = index;
                next = candidate + 1;
                break;
            }
        }
    }
}

// Returns the key's position in the object, or -1 when it is absent; a null value still has a
// position.
qsizetype JsonReader::indexOf(const char *key) const {
    if (m_keys) {
        // Records pass the table's own literals and read them in table order
        // or its reverse (argument order), so the pointer mostly matches at
        // once; the text compare keeps any other pointer right.
        const char *const *names = m_keys->m_names.data();
        const qsizetype count = m_keys->size();
        // The bounds test drops a neighbour that lies before the first or after the last slot.
        for (const qsizetype slot : {m_last + 1, m_last - 1}) {
            if (slot >= 0 && slot < count && names[slot] == key) {
                m_last = slot;
                return m_found[slot];
            }
        }
        // The same literal is mostly the same pointer: look for it before
        // comparing any text.
        for (int pass = 0; pass < 2; ++pass) {
            for (qsizetype slot = 0; slot < count; ++slot) {
                // Pass 0 compares pointers only; pass 1 also compares text, which finds a listed
                // name passed from another address.
                if (names[slot] == key || (pass == 1 && std::strcmp(names[slot], key) == 0)) {
                    m_last = slot;
                    return m_found[slot];
                }
            }
        }
    }
    // Also reached with a table when the key is not listed in it, so an unlisted key is still
    // found. The iterator distance counts entries just as index does in the constructor.
    const auto it = m_object.constFind(QLatin1StringView(key));
    return it == m_object.constEnd() ? -1 : it - m_object.constBegin();
}

// Only an absent key gives nullopt; an explicit null comes back as a value.
std::optional<QJsonValueConstRef> JsonReader::find(const char *key) const {
    const qsizetype index = indexOf(key);
    if (index < 0)
        return std::nullopt;
    return at(index);
}

// Unlike the typed getters, this keeps absent (Undefined) and null apart.
QJsonValue JsonReader::value(const char *key) const {
    const qsizetype index = indexOf(key);
    return index < 0 ? QJsonValue(QJsonValue::Undefined) : QJsonValue(at(index));
}

bool JsonReader::isMissing(const char *key) const {
    const qsizetype index = indexOf(key);
    return index < 0 || at(index).isNull();
}

const char *JsonReader::typeName(const QJsonValue &value) {
    return typeNameOf(value.type());
}

// Reading a string as the page number gives "FeedPage.page: expected number, got string". This
// must throw and never return, because typed() has no return statement after calling it.
void JsonReader::fail(const char *key, const char *expected, const QJsonValue &actual) const {
    throw JsonTypeError(std::string(m_record) + "." + key + ": expected " + expected + ", got " +
                        typeName(actual));
}

void JsonReader::failElement(const char *key, const QJsonValue &actual) const {
    throw JsonTypeError(std::string(m_record) + "." + key + ": array element of the wrong type (" +
                        typeName(actual) + ")");
}

// Every rule reads the value in place: absent and null are alike, any other
// type than the expected one fails.
template <typename R, typename Read>
R JsonReader::typed(const char *key, QJsonValue::Type expected, R fallback, Read read) const {
    const qsizetype index = indexOf(key);
    if (index < 0)
        return fallback;
    const QJsonValueConstRef v = at(index);
    const QJsonValue::Type type = v.type();
    // The expected type is tested before null, so asking for Null itself would call read and not
    // take the fallback.
    if (type == expected)
        return read(v);
    if (type == QJsonValue::Null)
        return fallback;
    fail(key, typeNameOf(expected), v);
}

QString JsonReader::text(const char *key, const QString &fallback) const {
    return typed(key, QJsonValue::String, fallback, [](const QJsonValueConstRef &v) { return v.toString(); });
}

// A fraction is truncated rather than refused, but a number written as a string throws;
// lenientInteger() is the getter that converts those.
qint64 JsonReader::integer(const char *key, qint64 fallback) const {
    return typed(key, QJsonValue::Double, fallback,
                 [](const QJsonValueConstRef &v) { return truncateNumberOf(v); });
}

qint64 JsonReader::lenientInteger(const char *key) const {
    const qsizetype index = indexOf(key);
    return index < 0 ? 0 : lenientIntegerOfValue(at(index));
}

// Tells "no value" from zero: absent and null give nullopt, while a text that cannot be parsed
// gives 0.
std::optional<qint64> JsonReader::optionalLenientInteger(const char *key) const {
    const qsizetype index = indexOf(key);
    if (index < 0 || at(index).isNull())
        return std::nullopt;
    return lenientIntegerOfValue(at(index));
}

double JsonReader::real(const char *key) const {
    return typed(key, QJsonValue::Double, 0.0, [](const QJsonValueConstRef &v) { return v.toDouble(); });
}

// The fallback covers absent and null only; a value that is not a boolean still throws in
// optionalFlag().
bool JsonReader::flag(const char *key, bool fallback) const {
    return optionalFlag(key).value_or(fallback);
}

std::optional<bool> JsonReader::optionalFlag(const char *key) const {
    return typed(key, QJsonValue::Bool, std::optional<bool>(),
                 [](const QJsonValueConstRef &v) { return std::optional<bool>(v.toBool()); });
}

// Only a value that is not a string throws here; what an unreadable time text becomes is up to
// parseDateTime.
std::optional<QDateTime> JsonReader::time(const char *key) const {
    return typed(key, QJsonValue::String, std::optional<QDateTime>(),
                 [](const QJsonValueConstRef &v) { return parseDateTime(v.toString()); });
}

QStringList JsonReader::textList(const char *key) const {
    QStringList out;
    const QJsonArray array = expectArray(key);
    if (array.isEmpty())
        return out;
    out.reserve(array.size());
    for (const QJsonValueConstRef element : array) {
        // Every element has its text, null too ("null").
        QString item = element.isNull() ? QStringLiteral("null") : textOfValue(element).trimmed();
        // Blank entries are dropped, so the result can be shorter than the array: [" a ", "", 5,
        // null] gives "a", "5", "null".
        if (!item.isEmpty())
            out.append(std::move(item));
    }
    return out;
}

// Stricter than textList(): one element that is not a number, null included, fails the whole list.
// Fractions are truncated, so the result keeps the array's length and order.
QList<qint64> JsonReader::integerList(const char *key) const {
    QList<qint64> out;
    const QJsonArray array = expectArray(key);
    out.reserve(array.size());
    for (const QJsonValueConstRef element : array) {
        if (!element.isDouble())
            failElement(key, element);
        out.append(truncateNumberOf(element));
    }
    return out;
}

// Accepts every type without throwing; absent and null both give an empty text.
QString JsonReader::anyText(const char *key) const {
    const qsizetype index = indexOf(key);
    return index < 0 ? QString() : textOfValue(at(index));
}

QString JsonReader::clock(const char *key, const QString &fallback) const {
    const QString trimmed = anyText(key).trimmed();
    if (trimmed.isEmpty())
        return fallback;
    // Keeps the first five characters, so "08:30:00" becomes "08:30", and the shorter "8:30" stays
    // as it is.
    return trimmed.size() < 5 ? trimmed : trimmed.left(5);
}

QJsonObject JsonReader::objectOrEmpty(const char *key) const {
    return typed(key, QJsonValue::Object, QJsonObject(),
                 [](const QJsonValueConstRef &v) { return v.toObject(); });
}

// Called for the throw alone, so the result is dropped. Absent and null pass the check, as they do
// in typed().
void JsonReader::expectType(const char *key, QJsonValue::Type type) const {
    typed(key, type, false, [](const QJsonValueConstRef &) { return true; });
}

void JsonReader::expectString(const char *key) const {
    expectType(key, QJsonValue::String);
}

void JsonReader::expectNumber(const char *key) const {
    expectType(key, QJsonValue::Double);
}

void JsonReader::expectBool(const char *key) const {
    expectType(key, QJsonValue::Bool);
}

// Absent and null give an empty array, which is why the list getters return an empty list for them
// instead of failing.
QJsonArray JsonReader::expectArray(const char *key) const {
    return typed(key, QJsonValue::Array, QJsonArray(),
                 [](const QJsonValueConstRef &v) { return v.toArray(); });
}
