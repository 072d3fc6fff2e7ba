// Runs an entry's stored corpus and a bounded, deterministic set of byte
// mutations of it (bit flips, cuts, inserted and dropped bytes, spliced
// seeds) through its reader: the seeds replay where there is no libFuzzer.
#include "fuzz_app.h"
#include "fuzz_entry.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <exception>
#include <random>

namespace {

// Reads a corpus directory into memory and passes each file to fuzzInput(), first unchanged and
// then in mutated forms. An exception derived from std::exception that leaves fuzzInput() is a
// finding: it stops the run, prints the input and returns 1. A missing or unreadable corpus
// returns 2. Files are taken in name order, because the random choices depend on the order of the
// seeds. A file that is not empty costs 1 + 300 + 80 + 200 + 40 = 621 inputs.
constexpr int kBitFlipsPerFile = 300;
constexpr int kCutsPerFile = 40;
constexpr int kEditsPerFile = 200;
constexpr int kSplicesPerFile = 40;

// Bytes that readers treat specially somewhere.
const char kSpecialBytes[] = "\0\n\r\t \"\\{}[]:,=&?#%+/-._@\x7f\xc0\xff";
// The length is given because the first byte is NUL, which would otherwise end the string at once;
// the 1 taken off is the closing NUL.
const QByteArray kSpecials(kSpecialBytes, sizeof kSpecialBytes - 1);

} // namespace

int main(int argc, char **argv) {
    QLoggingCategory::setFilterRules(QStringLiteral("ostrel.*.debug=false"));
    const auto app = makeFuzzApplication(argc, argv);
    // Read after the application is made, as Qt removes the options it knows from argc and argv.
    const QString corpusDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(FUZZ_CORPUS_DIR);
    const QFileInfoList files = QDir(corpusDir).entryInfoList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no corpus in %s\n", qPrintable(corpusDir));
        return 2;
    }
    QList<QByteArray> seeds;
    for (const QFileInfo &info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(info.filePath()));
            return 2;
        }
        seeds.append(file.readAll());
    }

    std::mt19937 rng(20240501u); // fixed seed: the same run every time
    long runs = 0;
    // Declared outside the try block so that the handler can still print them.
    QString current;
    QByteArray input;
    try {
        for (qsizetype n = 0; n < seeds.size(); ++n) {
            const QByteArray &seed = seeds.at(n);
            current = files.at(n).fileName();
            input = seed;
            fuzzInput(input);
            ++runs;
            // An empty seed runs once only: the bit flips below would take a remainder by zero.
            if (seed.isEmpty())
                continue;
            for (int i = 0; i < kBitFlipsPerFile; ++i) {
                input = seed;
                const int flips = 1 + int(rng() % 4);
                for (int f = 0; f < flips; ++f)
                    input[rng() % input.size()] ^= char(1u << (rng() % 8));
                fuzzInput(input);
                ++runs;
            }
            for (int i = 1; i <= kCutsPerFile; ++i) {
                // Cuts fall at i/41 of the length: 410 bytes are cut at 10, 20, up to 400. Both
                // halves are run.
                input = seed.left(seed.size() * i / (kCutsPerFile + 1));
                fuzzInput(input);
                input = seed.mid(seed.size() * i / (kCutsPerFile + 1));
                fuzzInput(input);
                runs += 2;
            }
            for (int i = 0; i < kEditsPerFile; ++i) {
                input = seed;
                // The position may be one past the end, which suits an insertion; a removal is
                // moved back to the last byte.
                const qsizetype at = qsizetype(rng() % (input.size() + 1));
                if (i % 2 == 0)
                    input.insert(at, kSpecials.at(qsizetype(rng() % kSpecials.size())));
                else
                    input.remove(std::min(at, input.size() - 1), 1 + qsizetype(rng() % 8));
                fuzzInput(input);
                ++runs;
            }
            for (int i = 0; i < kSplicesPerFile; ++i) {
                const QByteArray &other = seeds.at(qsizetype(rng() % seeds.size()));
                input = seed.left(qsizetype(rng() % (seed.size() + 1))) +
                        other.mid(qsizetype(rng() % (other.size() + 1)));
                fuzzInput(input);
                ++runs;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "FINDING in mutations of %s after %ld runs: %s\ninput (hex): %s\n",
                     qPrintable(current), runs, e.what(), input.toHex().constData());
        return 1;
    }
    std::printf("%s: %ld inputs from %lld corpus files, no findings\n", qPrintable(QDir(corpusDir).dirName()),
                runs, qlonglong(files.size()));
    return 0;
}
