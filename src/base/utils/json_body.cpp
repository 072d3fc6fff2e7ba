/*
 * Builds a JSON object as a list of entries and writes them in the order their keys were first
 * added. A nested object is kept twice under its key: as a plain value in m_entries, which
 * toObject() reads, and as finished text in m_ordered, which toJson() prefers.
 */
#include "base/utils/json_body.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// One value in compact JSON, through Qt's writer: "[value]" without the brackets.
QByteArray compact(const QJsonValue &value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

JsonBody &JsonBody::add(const QString &key, const QJsonValue &value) {
    // A new value must drop the text of a nested object stored under this key, or toJson() would
    // go on writing the old object.
    m_ordered.remove(key);
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            // A repeated key keeps its first position: adding a, b and then a again still writes a
            // before b.
            entry.second = value;
            return *this;
        }
    }
    m_entries.append({key, value});
    return *this;
}

JsonBody &JsonBody::add(const QString &key, const JsonBody &object) {
    add(key, QJsonValue(object.toObject()));
    // Must follow the add() above, which erases the written text for this key.
    m_ordered.insert(key, object.toJson());
    return *this;
}

JsonBody &JsonBody::add(const QString &key, const QList<JsonBody> &objects) {
    QJsonArray array;
    QByteArray written = "[";
    for (qsizetype i = 0; i < objects.size(); ++i) {
        array.append(objects[i].toObject());
        if (i > 0)
            written += ',';
        written += objects[i].toJson();
    }
    written += ']';
    add(key, QJsonValue(array));
    m_ordered.insert(key, written);
    return *this;
}

JsonBody &JsonBody::addAll(const JsonBody &other) {
    for (const auto &[key, value] : other.m_entries) {
        add(key, value);
        if (const auto ordered = other.m_ordered.constFind(key); ordered != other.m_ordered.cend())
            m_ordered.insert(key, *ordered);
    }
    return *this;
}

QByteArray JsonBody::toJson() const {
    QByteArray out = "{";
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (i > 0)
            out += ',';
        out += compact(m_entries[i].first);
        out += ':';
        const auto ordered = m_ordered.constFind(m_entries[i].first);
        out += ordered != m_ordered.cend() ? *ordered : compact(m_entries[i].second);
    }
    out += '}';
    return out;
}

QJsonObject JsonBody::toObject() const {
    QJsonObject object;
    for (const auto &[key, value] : m_entries)
        object.insert(key, value);
    return object;
}
