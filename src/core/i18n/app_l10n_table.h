#pragma once
// The prepared form of a translation table, made from its JSON at build time
// (tools/i18n) and read at run time without parsing: a magic number and the
// entry count, then per entry the source text and the text, each as its
// length in UTF-16 units and the units, all little-endian 32 and 16 bits.
// Every field has an even size, so the units stay 2-byte aligned in a buffer
// read whole. Header-only, so that the build tool needs no part of the app.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <optional>

inline constexpr quint32 kUiTableMagic = 0x4f534c32; // "OSL2"

inline QByteArray prepareUiTable(const QHash<QString, QString> &table) {
    QByteArray out;
    const auto putLength = [&out](qsizetype length) {
        const quint32 field = qToLittleEndian(quint32(length));
        out.append(reinterpret_cast<const char *>(&field), sizeof field);
    };
    const auto putText = [&out, &putLength](const QString &text) {
        putLength(text.size());
        const qsizetype at = out.size();
        out.resize(at + text.size() * 2);
        qToLittleEndian<quint16>(text.utf16(), text.size(), out.data() + at);
    };
    putLength(kUiTableMagic);
    putLength(table.size());
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        putText(it.key());
        putText(it.value());
    }
    return out;
}

// The table, or nothing when `data` is not exactly one prepared table.
inline std::optional<QHash<QString, QString>> readUiTable(const QByteArray &data) {
    const char *at = data.constData();
    const char *const end = at + data.size();
    const auto length = [&at, end]() -> std::optional<quint32> {
        if (end - at < 4)
            return std::nullopt;
        quint32 field;
        std::memcpy(&field, at, sizeof field);
        at += sizeof field;
        return qFromLittleEndian(field);
    };
    const auto text = [&at, end, &length]() -> std::optional<QString> {
        const std::optional<quint32> units = length();
        if (!units || quint64(end - at) < quint64(*units) * 2)
            return std::nullopt;
        QString out(qsizetype(*units), Qt::Uninitialized);
        qFromLittleEndian<quint16>(at, qsizetype(*units), out.data());
        at += qsizetype(*units) * 2;
        return out;
    };
    const std::optional<quint32> magic = length();
    const std::optional<quint32> count = length();
    // Each entry needs at least its two lengths.
    if (magic != kUiTableMagic || !count || quint64(end - at) < quint64(*count) * 8)
        return std::nullopt;
    QHash<QString, QString> table;
    table.reserve(qsizetype(*count));
    for (quint32 i = 0; i < *count; ++i) {
        std::optional<QString> key = text();
        std::optional<QString> value = key ? text() : std::nullopt;
        if (!value)
            return std::nullopt;
        table.insert(std::move(*key), std::move(*value));
    }
    if (at != end)
        return std::nullopt;
    return table;
}
