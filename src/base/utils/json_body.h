#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// A JSON object that keeps its keys in the order they were added, for
// request bodies whose field order is part of the contract (QJsonObject
// sorts its keys). Values are written by Qt's own JSON writer.
class JsonBody {
public:
    JsonBody() = default;
    JsonBody(std::initializer_list<QPair<QString, QJsonValue>> entries) : m_entries(entries) {}

    JsonBody &add(const QString &key, const QJsonValue &value);
    // A nested object that keeps its own key order in toJson().
    JsonBody &add(const QString &key, const JsonBody &object);
    // An array of nested objects, each keeping its own key order.
    JsonBody &add(const QString &key, const QList<JsonBody> &objects);
    // Every entry of `other`, in its order, nested orders kept.
    JsonBody &addAll(const JsonBody &other);
    // Adds the entry only when the value is given.
    template <typename T> JsonBody &addIf(const QString &key, const std::optional<T> &value) {
        if (value)
            add(key, QJsonValue(*value));
        return *this;
    }

    const QList<QPair<QString, QJsonValue>> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QByteArray toJson() const;
    QJsonObject toObject() const;

private:
    QList<QPair<QString, QJsonValue>> m_entries;
    // The written form of nested ordered objects, by key.
    QHash<QString, QByteArray> m_ordered;
};
