// Build-time tool: turns one translation table (a JSON object of source
// text -> text) into the prepared form the app reads at run time (see
// app_l10n_table.h), so that no start parses JSON. Values that are not
// strings are left out, as the app always did.
#include "core/i18n/app_l10n_table.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <table.json> <out.table>\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
    if (!doc.isObject()) {
        std::fprintf(stderr, "%s: %s is no JSON object: %s\n", argv[0], argv[1],
                     qPrintable(error.errorString()));
        return 1;
    }
    const QJsonObject object = doc.object();
    QHash<QString, QString> table;
    table.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(prepareUiTable(table));
    return out.flush() ? 0 : 1;
}
