#pragma once

#include <QByteArray>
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
};
