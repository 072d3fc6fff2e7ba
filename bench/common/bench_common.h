#pragma once
// What the benchmarks share: their floors run as child processes (built
// beside them in bench/floors), the fields those print, and one way of
// printing a goal with its verdict.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace bench {

inline QString floorProgram(const QString &name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../floors/") + name);
}

// The floor's standard output, or nothing when it did not end well.
inline std::optional<QByteArray> runFloor(const QString &name, const QStringList &arguments = {}) {
    QProcess child;
    child.start(floorProgram(name), arguments);
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "floor %s failed: %s\n%s\n", qPrintable(name), qPrintable(child.errorString()),
                     child.readAllStandardError().constData());
        return std::nullopt;
    }
    return child.readAllStandardOutput();
}

// The number after "key=" in a line such as "frame rss_kb=123 hwm_kb=456".
inline std::optional<double> field(const QByteArray &text, const QByteArray &key) {
    const qsizetype at = text.indexOf(key + '=');
    if (at < 0 || (at > 0 && text.at(at - 1) != ' ' && text.at(at - 1) != '\n'))
        return std::nullopt;
    bool ok = false;
    const double value = text.mid(at + key.size() + 1).split('\n').value(0).split(' ').value(0).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

// Two works timed in turns, the order changing each round, so that a change
// in the machine's load falls on both alike; each gets the median of its
// runs. With `untimedFirst` each runs once before the timed rounds.
inline std::pair<double, double> pairedMedians(int runs, bool untimedFirst,
                                               const std::function<void()> &first,
                                               const std::function<void()> &second) {
    const auto timed = [](const std::function<void()> &work) {
        QElapsedTimer clock;
        clock.start();
        work();
        return double(clock.nsecsElapsed()) / 1e6;
    };
    if (untimedFirst) {
        first();
        second();
    }
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            firstTimes.push_back(timed(first));
            secondTimes.push_back(timed(second));
        } else {
            secondTimes.push_back(timed(second));
            firstTimes.push_back(timed(first));
        }
    }
    return {median(firstTimes), median(secondTimes)};
}

// One goal: "ratio <= target" (or ">=" when `atLeast`), printed with its verdict.
struct Goals {
    bool allMet = true;
    bool judge(const char *what, double value, double target, const char *unit = " x", bool atLeast = false) {
        const bool met = atLeast ? value >= target : value <= target;
        allMet = allMet && met;
        std::printf("GOAL %-58s %8.2f%s (target %s %.2f%s): %s\n", what, value, unit,
                    atLeast ? ">=" : "<=", target, unit, met ? "met" : "NOT met");
        std::fflush(stdout);
        return met;
    }
    int exitCode() const { return allMet ? 0 : 1; }
};

} // namespace bench
