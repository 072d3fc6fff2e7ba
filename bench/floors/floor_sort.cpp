// The sort floor: the feed's items (id and time stamp per line of the file
// the feed benchmark writes) ordered newest first, ties by id, the way plain
// Qt code does it well: each time converted to a number once, then a sort
// of small keys.
//
// Alone it prints the median of 15 timed sorts in milliseconds. With
// --serve it waits for a line on standard input before each round and
// answers with that round's time, so that the benchmark can take turns with
// it: a round is one untimed sort and one timed sort, as the benchmark's
// own rounds are.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Item {
    qint64 id = 0;
    QDateTime publishedAt;
};

struct Key {
    qint64 msecs;
    qint64 id;
    int index;
};

std::vector<int> newestFirst(const QList<Item> &items) {
    std::vector<Key> keys;
    keys.reserve(size_t(items.size()));
    for (int i = 0; i < int(items.size()); ++i)
        keys.push_back({items[i].publishedAt.toMSecsSinceEpoch(), items[i].id, i});
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return a.msecs != b.msecs ? a.msecs > b.msecs : a.id > b.id;
    });
    std::vector<int> order;
    order.reserve(keys.size());
    for (const Key &key : keys)
        order.push_back(key.index);
    return order;
}

volatile size_t sink = 0;

// One untimed sort, then one timed.
double roundMs(const QList<Item> &items) {
    sink = sink + newestFirst(items).size();
    QElapsedTimer clock;
    clock.start();
    sink = sink + newestFirst(items).size();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const bool serve = argc == 3 && std::strcmp(argv[1], "--serve") == 0;
    if (argc != 2 && !serve) {
        std::fprintf(stderr, "usage: floor_sort [--serve] ITEMS-FILE (lines of: id ISO-time)\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[argc - 1]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    QList<Item> items;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2)
            items.append(
                {fields[0].toLongLong(), QDateTime::fromString(QString::fromLatin1(fields[1]), Qt::ISODate)});
    }
    if (serve) {
        std::printf("items=%lld\n", qlonglong(items.size()));
        std::fflush(stdout);
        char line[64];
        while (std::fgets(line, sizeof line, stdin)) {
            std::printf("sort_ms=%.4f\n", roundMs(items));
            std::fflush(stdout);
        }
        return 0;
    }
    std::vector<double> times;
    for (int round = 0; round < 15; ++round)
        times.push_back(roundMs(items));
    std::sort(times.begin(), times.end());
    std::printf("items=%lld sort_ms=%.3f\n", qlonglong(items.size()), times[times.size() / 2]);
    return 0;
}
