#pragma once

#include "base/utils/decimal_integer.h"

#include "models/json_type_error.h"

#include <QCborValue>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>
#include <vector>

// The keys one record type reads, made once per type (a function-local
// static). A reader given them finds them all in one pass over the object
// instead of searching the object once per key.
class JsonKeys {
public:
    JsonKeys(std::initializer_list<const char *> names);

    qsizetype size() const { return qsizetype(m_names.size()); }

private:
    friend class JsonReader;
    struct Sorted {
        QCborValue name; // compared with the object's keys without making a QString of each
        qsizetype slot;
    };
    std::vector<const char *> m_names; // in the order the record reads them
    std::vector<Sorted> m_sorted;      // in the object's own key order
};

// The one set of rules by which every service record reads its JSON object.
// Absent and null are alike; a value of the wrong JSON type throws
// JsonTypeError and no record is built. Unknown keys are ignored.
class JsonReader {
public:
    JsonReader(const QJsonObject &object, const char *record);
    // Same rules; keys of the table are found up front in one pass, any
    // other key is still looked up by name.
    JsonReader(const QJsonObject &object, const char *record, const JsonKeys &keys);

    const QJsonObject &object() const { return m_object; }
    QJsonValue value(const char *key) const;
    bool isMissing(const char *key) const;

    // string, stored as sent
    QString text(const char *key, const QString &fallback = QString()) const;
    // number, fractions truncated toward zero
    qint64 integer(const char *key, qint64 fallback = 0) const;
    // never fails: numbers truncated, anything else parsed from its text, 0 otherwise
    qint64 lenientInteger(const char *key) const;
    std::optional<qint64> optionalLenientInteger(const char *key) const;
    double real(const char *key) const;
    bool flag(const char *key, bool fallback) const;
    std::optional<bool> optionalFlag(const char *key) const;
    // string read by parseDateTime; blank or unparsable gives none
    std::optional<QDateTime> time(const char *key) const;
    // array; every element as its text, trimmed; empty and null elements dropped
    QStringList textList(const char *key) const;
    // array of numbers only, each truncated
    QList<qint64> integerList(const char *key) const;
    // any value turned into its text; absent or null gives ""
    QString anyText(const char *key) const;
    // "HH:MM" reader that never fails: the first five characters of the trimmed text
    QString clock(const char *key, const QString &fallback) const;
    // object with default: absent or null reads as the empty object
    QJsonObject objectOrEmpty(const char *key) const;

    // validated only: the value must have the type when present, and is dropped
    void expectString(const char *key) const;
    void expectNumber(const char *key) const;
    void expectBool(const char *key) const;
    QJsonArray expectArray(const char *key) const;

    // lenient skips elements that are not objects; strict fails on them
    template <typename T> QList<T> lenientList(const char *key) const { return objectList<T>(key, false); }
    template <typename T> QList<T> strictList(const char *key) const { return objectList<T>(key, true); }

    template <typename T> std::optional<T> optionalObject(const char *key) const {
        const qsizetype index = indexOf(key);
        if (index < 0)
            return std::nullopt;
        const QJsonValueConstRef v = at(index);
        if (!v.isObject())
            return std::nullopt;
        return T::fromJson(v.toObject());
    }

    template <typename T> T objectWithDefault(const char *key) const {
        return T::fromJson(objectOrEmpty(key));
    }

    [[noreturn]] void fail(const char *key, const char *expected, const QJsonValue &actual) const;
    [[noreturn]] void failElement(const char *key, const QJsonValue &actual) const;

    static const char *typeName(const QJsonValue &value);

private:
    template <typename T> QList<T> objectList(const char *key, bool strict) const {
        QList<T> out;
        const QJsonArray array = expectArray(key);
        out.reserve(array.size());
        for (const QJsonValueConstRef element : array) {
            if (element.isObject())
                out.append(T::fromJson(element.toObject()));
            else if (strict)
                failElement(key, element);
        }
        return out;
    }
    // Absent or null gives `fallback`, the expected type is read by `read`,
    // any other type fails.
    template <typename R, typename Read>
    R typed(const char *key, QJsonValue::Type expected, R fallback, Read read) const;
    void expectType(const char *key, QJsonValue::Type type) const;
    // Position of the key's pair in the object, -1 when absent.
    qsizetype indexOf(const char *key) const;
    QJsonValueConstRef at(qsizetype index) const { return *(m_object.constBegin() + index); }
    std::optional<QJsonValueConstRef> find(const char *key) const;

    QJsonObject m_object;
    const char *m_record;
    const JsonKeys *m_keys = nullptr;
    QVarLengthArray<qsizetype, 32> m_found; // per slot of m_keys
    mutable qsizetype m_last = -1;          // slot asked for last
};
