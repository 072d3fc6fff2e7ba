// Runs the stored corpus and a bounded, deterministic set of mutations of it
// (bit flips, truncations, type swaps) through every record reader.
#include "records_fuzz.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <exception>
#include <random>

namespace {

// Mutated copies made of each file, not single flips: every copy gets one to four of them.
constexpr int kBitFlipsPerFile = 400;
constexpr int kTruncationsPerFile = 80;
// Upper limit of swaps for a file. With the 25 values of replacements(), a file of up to 16 nodes
// (16 * 25 = 400) is covered in full; one of 17 nodes would need 425 and is sampled instead.
constexpr int kSwapNodesPerFile = 400;

const QList<QJsonValue> &replacements() {
    // Built once and then only read. The position in the list picks the value in a full sweep, so
    // the order decides which swap a given step makes.
    static const QList<QJsonValue> values{
        QJsonValue(QJsonValue::Null),
        QJsonValue(0),
        QJsonValue(-1.5),
        QJsonValue(1e300),
        QJsonValue(-1e300),
        QJsonValue(9007199254740993.0),
        QJsonValue(QString()),
        QJsonValue(QStringLiteral("  ")),
        QJsonValue(QStringLiteral("123")),
        QJsonValue(QStringLiteral("-100123")),
        QJsonValue(QStringLiteral("album:1")),
        // Digits around a NUL, which toLongLong takes for a number.
        QJsonValue(QString::fromUtf16(u"7\u00007", 3)),
        QJsonValue(QString::fromUtf16(u"-1007\u00007", 6)),
        QJsonValue(QStringLiteral("javascript:alert(1)")),
        QJsonValue(QStringLiteral("https://t.me/c/1/2")),
        QJsonValue(QStringLiteral("file:///etc/passwd")),
        QJsonValue(QStringLiteral("tg://proxy?server=p.example&port=443&secret=ee")),
        QJsonValue(QStringLiteral("http://t.me/x/1")),
        QJsonValue(QStringLiteral("2024-02-30T25:61:00Z")),
        QJsonValue(QString::fromUtf8("👨‍👩‍👧 \u0301")),
        QJsonValue(true),
        QJsonValue(QJsonArray()),
        QJsonValue(QJsonArray{QJsonValue(), 1, QStringLiteral("a")}),
        QJsonValue(QJsonObject()),
        QJsonValue(QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}}),
    };
    return values;
}

// Counts the value itself and everything below it: {"a":[1,2]} gives 4 (object, array, two
// numbers). The numbers 0 to n - 1 are the targets replaceNode can hit.
int countNodes(const QJsonValue &v) {
    int n = 1;
    if (v.isObject())
        for (const QJsonValue &child : v.toObject())
            n += countNodes(child);
    else if (v.isArray())
        for (const QJsonValue &child : v.toArray())
            n += countNodes(child);
    return n;
}

// A copy of `v` whose node number `target` (pre-order) is `replacement`.
QJsonValue replaceNode(const QJsonValue &v, int &counter, int target, const QJsonValue &replacement) {
    // The counter is shared by the whole recursion, so the root is node 0 and a child comes after
    // its parent. Children of a replaced node are not counted, but the counter is past the target
    // by then, so no second node can match.
    if (counter++ == target)
        return replacement;
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        // Only values are assigned, never keys, so the iterator stays valid while the copy
        // changes.
        for (auto it = o.begin(); it != o.end(); ++it)
            *it = replaceNode(it.value(), counter, target, replacement);
        return o;
    }
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            a[i] = replaceNode(a.at(i), counter, target, replacement);
        return a;
    }
    return v;
}

// Bytes that do not parse give an empty object, which still counts as one node, so such a file
// gets each replacement in place of its root.
QJsonValue rootOf(const QByteArray &bytes) {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString corpusDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(FUZZ_CORPUS_DIR);
    // Sorted by name, because the random draws are handed out in file order.
    const QFileInfoList files =
        QDir(corpusDir).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // Exit code 2 means the corpus could not be used, 1 a finding, 0 a run that ended without one.
    if (files.isEmpty()) {
        std::fprintf(stderr, "no corpus in %s\n", qPrintable(corpusDir));
        return 2;
    }

    // One generator serves all files in turn, so adding a file changes the mutations of the files
    // after it.
    std::mt19937 rng(20240501u); // fixed seed: the same run every time
    long runs = 0;
    // Declared outside the try block so that the handler can name the file being mutated.
    QString current;
    try {
        for (const QFileInfo &info : files) {
            QFile file(info.absoluteFilePath());
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(info.filePath()));
                return 2;
            }
            const QByteArray seed = file.readAll();
            current = info.fileName();
            fuzzRecordBytes(seed);
            ++runs;

            for (int i = 0; i < kBitFlipsPerFile; ++i) {
                QByteArray mutated = seed;
                const int flips = 1 + int(rng() % 4);
                for (int f = 0; f < flips; ++f)
                    mutated[rng() % mutated.size()] ^= char(1u << (rng() % 8));
                fuzzRecordBytes(mutated);
                ++runs;
            }
            // The divisor is one more than the count, so the whole file is never repeated here:
            // 810 bytes are cut to 10, 20 and so on up to 800.
            for (int i = 1; i <= kTruncationsPerFile; ++i) {
                fuzzRecordBytes(seed.left(seed.size() * i / (kTruncationsPerFile + 1)));
                ++runs;
            }

            const QJsonValue root = rootOf(seed);
            const int nodes = countNodes(root);
            const QList<QJsonValue> &swaps = replacements();
            // A root with 3 nodes stops after 75 swaps. In a full sweep step 26 is node 1 with
            // replacement 1, as 26 / 25 = 1 and 26 % 25 = 1.
            for (int i = 0; i < kSwapNodesPerFile && i < nodes * int(swaps.size()); ++i) {
                // Every node gets every replacement while the budget lasts, then sampled.
                const int node = nodes * int(swaps.size()) <= kSwapNodesPerFile ? i / int(swaps.size())
                                                                                : int(rng() % nodes);
                const QJsonValue &replacement = swaps.at(
                    nodes * int(swaps.size()) <= kSwapNodesPerFile ? i % swaps.size() : rng() % swaps.size());
                // Numbering must start again for every copy, or the target would be missed.
                int counter = 0;
                const QJsonValue mutated = replaceNode(root, counter, node, replacement);
                fuzzRecordValue(mutated);
                // And through the bytes, as the service would send it.
                if (mutated.isObject())
                    fuzzRecordBytes(QJsonDocument(mutated.toObject()).toJson(QJsonDocument::Compact));
                runs += 2;
            }
        }
    } catch (const std::exception &e) {
        // The count is raised only after the readers return, so the failing input is not part of
        // it.
        std::fprintf(stderr, "FINDING in mutations of %s after %ld runs: %s\n", qPrintable(current), runs,
                     e.what());
        return 1;
    }
    std::printf("fuzz_records: %ld inputs from %lld corpus files, no findings\n", runs,
                qlonglong(files.size()));
    return 0;
}
