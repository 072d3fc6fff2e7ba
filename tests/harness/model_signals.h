#pragma once
// What a model announced, in order, to check how an update reached the
// views: "reset", "insert 2-3", "remove 0-0", "change 1-4".
#include <QAbstractItemModel>
#include <QStringList>

#include <utility>

struct ModelSignals {
    QStringList seen;

    explicit ModelSignals(QAbstractItemModel &model) {
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { seen << "reset"; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this](const QModelIndex &, int first, int last) { note("insert", first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                         [this](const QModelIndex &, int first, int last) { note("remove", first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                         [this](const QModelIndex &, int first, int last) { note("move", first, last); });
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged, &model,
            [this](const QModelIndex &from, const QModelIndex &to) { note("change", from.row(), to.row()); });
    }
    // What came since the last call, joined: "" when nothing did.
    QString take() { return std::exchange(seen, {}).join(QStringLiteral(", ")); }

private:
    void note(const char *what, int first, int last) {
        seen << QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last);
    }
};
