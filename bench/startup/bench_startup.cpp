// Start-up of the real program (the host loading data/app.so, signed in with
// a stored session against the dev service) to its first painted feed page,
// beside the start-up floor (bench/floors/floor_startup, a plain Qt program
// that links nothing else): wall time under a real X server (Xvfb) and
// offscreen, instructions counted by callgrind, and the highest resident
// memory. Then the real program after use: paged to 200 items, scrolled
// through and 20 messages with pictures opened (use_driver.cpp). Each child
// gets a fresh home; each program starts once untimed first. Both programs
// end themselves once their first frame is painted (the real one through
// frame_probe.cpp), so each count stops at that frame. With `--profile DIR`
// it only counts the instructions and keeps callgrind's reports in DIR.
#include "common/bench_common.h"
#include "common/dev_session.h"

#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <limits>

namespace {

// Printed by frame_probe.cpp once the first feed page is painted and flushed.
const QByteArray kFeedPainted = "first feed frame ";
// A goal not measured is not met.
constexpr double kUnmeasured = std::numeric_limits<double>::quiet_NaN();

struct Sample {
    double ms = 0;
    double hwmKb = 0;
};

double highWaterKbOf(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

// A virtual X server of its own for the runs that need a real display.
class XServer {
public:
    bool start() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        for (int display = 73; display < 120; ++display) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)) ||
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
                continue;
            m_server.start(xvfb, {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                                  QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(10000))
                return false;
            QElapsedTimer clock;
            clock.start();
            while (m_server.state() == QProcess::Running && clock.elapsed() < 10000) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))) {
                    m_display = QStringLiteral(":%1").arg(display);
                    return true;
                }
                QThread::msleep(20);
            }
            m_server.kill();
            m_server.waitForFinished(5000);
        }
        return false;
    }
    QString display() const { return m_display; }
    ~XServer() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
        }
    }

private:
    QProcess m_server;
    QString m_display;
};

// Where fontconfig's caches stand: the programs start faster with current ones.
QString fontCacheState() {
    qint64 newestCache = 0;
    int caches = 0;
    for (QDirIterator it(QStringLiteral("/var/cache/fontconfig"), QDir::Files); it.hasNext();) {
        const QFileInfo info(it.next());
        if (!info.fileName().contains(QLatin1String(".cache-")))
            continue;
        ++caches;
        newestCache = std::max(newestCache, info.lastModified().toSecsSinceEpoch());
    }
    int newerDirs = 0;
    for (const QString &root :
         {QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts")}) {
        for (QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
             it.hasNext();) {
            if (QFileInfo(it.next()).lastModified().toSecsSinceEpoch() > newestCache)
                ++newerDirs;
        }
    }
    return QStringLiteral("font cache: %1 system caches in /var/cache/fontconfig (newest %2), %3 font "
                          "directories newer than them (%4); every run's home starts without a user font "
                          "cache; each program started once untimed first")
        .arg(caches)
        .arg(caches ? QDateTime::fromSecsSinceEpoch(newestCache).toUTC().toString(Qt::ISODate)
                    : QStringLiteral("-"))
        .arg(newerDirs)
        .arg(caches && newerDirs == 0 ? QStringLiteral("current")
                                      : QStringLiteral("stale: rescans at start"));
}

class Bench {
public:
    Bench(bench::DevSession &session, QProcessEnvironment base)
        : m_session(session), m_base(std::move(base)) {
        m_floor = bench::floorProgram(QStringLiteral("floor_startup"));
    }

    // The environment of one run on `display` (empty: offscreen) in `home`.
    std::optional<QProcessEnvironment> environment(const QTemporaryDir &home, const QString &display) const {
        QProcessEnvironment environment = m_base;
        if (!m_session.prepareHome(home, environment))
            return std::nullopt;
        if (display.isEmpty()) {
            environment.remove(QStringLiteral("DISPLAY"));
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            environment.insert(QStringLiteral("DISPLAY"), display);
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("ostrel.*=false;ostrel.feed.debug=true"));
        return environment;
    }

    // Starts `command` and times it to the first output holding `marker`;
    // the highest memory is the program's own line, else read from outside
    // at that moment. The program ends itself after its line; `output`
    // gets all it said, to the end, when the caller wants it (a wrapping
    // tool's report).
    std::optional<Sample> run(QStringList command, const QProcessEnvironment &environment,
                              const QByteArray &marker, QByteArray *output = nullptr,
                              int timeoutMs = 60000) const {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        child.start(command.takeFirst(), command);
        if (!child.waitForStarted(10000))
            return std::nullopt;
        QByteArray said;
        while (!said.contains(marker) && child.state() == QProcess::Running && clock.elapsed() < timeoutMs)
            if (child.waitForReadyRead(1000))
                said += child.readAll();
        said += child.readAll();
        Sample sample;
        sample.ms = double(clock.nsecsElapsed()) / 1e6;
        const qsizetype at = said.indexOf(marker);
        const auto own = at < 0 ? std::nullopt : bench::field(said.mid(at), "hwm_kb");
        sample.hwmKb = own ? *own : highWaterKbOf(child.processId());
        // A wrapping tool writes its report when the program ends.
        if (!child.waitForFinished(output ? 120000 : 10000)) {
            child.terminate();
            if (!child.waitForFinished(10000))
                child.kill();
        }
        child.waitForFinished(5000);
        said += child.readAll();
        if (output)
            *output = said;
        if (at < 0) {
            std::fprintf(stderr, "%s: no \"%s\"\n%s\n", qPrintable(command.value(0, child.program())),
                         marker.constData(), said.right(3000).constData());
            return std::nullopt;
        }
        return sample;
    }

    std::optional<Sample> floor(const QString &display, QStringList wrap = {},
                                QByteArray *output = nullptr) const {
        QTemporaryDir home;
        const auto environment = this->environment(home, display);
        if (!environment)
            return std::nullopt;
        return run(wrap << m_floor, *environment, "frame ", output, wrap.isEmpty() ? 60000 : 600000);
    }

    std::optional<Sample> real(const QString &display, QStringList wrap = {},
                               QByteArray *output = nullptr) const {
        QTemporaryDir home;
        auto environment = this->environment(home, display);
        if (!environment)
            return std::nullopt;
        environment->insert(QStringLiteral("LD_PRELOAD"),
                            preloaded(QStringLiteral("libbench_frame_probe.so")));
        return run(wrap << m_session.program(), *environment, kFeedPainted, output,
                   wrap.isEmpty() ? 60000 : 600000);
    }

    // Start-up wall time and memory, floor and real program in pairs, the
    // order turning each pair so that neither always goes first.
    struct Pairs {
        std::vector<double> floorMs, realMs, floorKb, realKb, ratios;
    };
    std::optional<Pairs> pairs(const QString &display, int count) const {
        if (!floor(display) || !real(display))
            return std::nullopt;
        Pairs p;
        for (int i = 0; i < count; ++i) {
            std::optional<Sample> f, r;
            if (i % 2 == 0) {
                f = floor(display);
                r = real(display);
            } else {
                r = real(display);
                f = floor(display);
            }
            if (!f || !r)
                return std::nullopt;
            p.floorMs.push_back(f->ms);
            p.realMs.push_back(r->ms);
            p.floorKb.push_back(f->hwmKb);
            p.realKb.push_back(r->hwmKb);
            p.ratios.push_back(r->ms / f->ms);
        }
        return p;
    }

    // Instructions to the first frame, counted by callgrind; the reports
    // are kept in `keepIn` when one is given.
    std::optional<double> instructions(bool realProgram, const QString &display,
                                       const QString &keepIn = QString()) const {
        const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
        if (valgrind.isEmpty())
            return std::nullopt;
        QTemporaryDir out;
        const QDir reports(keepIn.isEmpty() ? out.path() : keepIn);
        QByteArray said;
        // Forked helpers (which some platform code starts) report nothing.
        const QStringList wrap{
            valgrind, QStringLiteral("--tool=callgrind"), QStringLiteral("--child-silent-after-fork=yes"),
            QStringLiteral("--callgrind-out-file=") +
                reports.filePath(realProgram ? QStringLiteral("real.%p") : QStringLiteral("floor.%p"))};
        if (!(realProgram ? real(display, wrap, &said) : floor(display, wrap, &said)))
            return std::nullopt;
        const qsizetype at = said.lastIndexOf("Collected :");
        if (at < 0) {
            std::fprintf(stderr, "callgrind gave no count:\n%s\n", said.right(2000).constData());
            return std::nullopt;
        }
        return said.mid(at + 11).split('\n').value(0).trimmed().toDouble();
    }

    // The real program's highest memory after use (see use_driver.cpp).
    std::optional<double> afterUseKb(const QString &display, QByteArray *line) const {
        QTemporaryDir home;
        auto environment = this->environment(home, display);
        if (!environment)
            return std::nullopt;
        environment->insert(QStringLiteral("LD_PRELOAD"),
                            preloaded(QStringLiteral("libbench_use_driver.so")));
        QProcess child;
        child.setProcessEnvironment(*environment);
        child.start(m_session.program(), {});
        if (!child.waitForFinished(300000)) {
            child.kill();
            child.waitForFinished(5000);
        }
        const QByteArray said = child.readAllStandardOutput();
        const qsizetype at = said.indexOf("use ");
        *line = at < 0 ? said.right(500) + child.readAllStandardError().right(1500) : said.mid(at).trimmed();
        if (at < 0 || said.mid(at).startsWith("use failed"))
            return std::nullopt;
        return bench::field(said.mid(at), "hwm_kb");
    }

private:
    static QString preloaded(const QString &module) {
        return QDir(QCoreApplication::applicationDirPath()).filePath(module);
    }

    bench::DevSession &m_session;
    QProcessEnvironment m_base;
    QString m_floor;
};

void printPairs(const char *where, const Bench::Pairs &p) {
    std::printf("%s: real program %.1f ms, floor %.1f ms (medians of %zu pairs), ratio %.2f, pairs' ratios "
                "%.2f to %.2f\n",
                where, bench::median(p.realMs), bench::median(p.floorMs), p.realMs.size(),
                bench::median(p.realMs) / bench::median(p.floorMs),
                *std::min_element(p.ratios.begin(), p.ratios.end()),
                *std::max_element(p.ratios.begin(), p.ratios.end()));
    std::printf("%s: highest resident memory: real program %.0f KiB, floor %.0f KiB\n", where,
                bench::median(p.realKb), bench::median(p.floorKb));
}

} // namespace

int main(int argc, char **argv) {
    QApplication driver(argc, argv); // the sign-in needs the network stack of a GUI app
    QLoggingCategory::setFilterRules(QStringLiteral("ostrel.*=false"));
    bench::DevSession session;
    if (!session.start(240)) {
        std::printf("start-up: not measured: %s\n", qPrintable(session.why()));
        return 2;
    }
    constexpr int kPairs = 10;
    Bench bench(session, QProcessEnvironment::systemEnvironment());
    bench::Goals goals;
    std::printf("%s\n", qPrintable(fontCacheState()));
    std::fflush(stdout);

    XServer x;
    const bool haveX = x.start();
    if (!haveX)
        std::printf("Xvfb: not started (tools/lib/common.sh installs it)\n");
    const QString display = haveX ? x.display() : QString();

    // `--profile DIR`: only the instruction counts, keeping callgrind's
    // reports in DIR for callgrind_annotate.
    if (const QStringList args = driver.arguments(); args.size() == 3 && args[1] == u"--profile") {
        QDir().mkpath(args[2]);
        const auto floorCount = bench.instructions(false, display, args[2]);
        const auto realCount = bench.instructions(true, display, args[2]);
        if (!floorCount || !realCount)
            return 2;
        std::printf("instructions to the first frame (callgrind, %s): real program %.1f M, floor %.1f M, "
                    "ratio %.2f\n",
                    haveX ? "under Xvfb" : "offscreen", *realCount / 1e6, *floorCount / 1e6,
                    *realCount / *floorCount);
        return 0;
    }

    const auto offscreen = bench.pairs(QString(), kPairs);
    if (!offscreen)
        return 2;
    printPairs("offscreen", *offscreen);
    std::optional<Bench::Pairs> underX;
    if (haveX) {
        underX = bench.pairs(display, kPairs);
        if (!underX)
            return 2;
        printPairs("under Xvfb", *underX);
    }
    std::fflush(stdout);

    // Counted where the wall time is judged.
    const auto floorCount = bench.instructions(false, display);
    const auto realCount = bench.instructions(true, display);
    if (floorCount && realCount)
        std::printf("instructions to the first frame (callgrind, %s): real program %.1f M, floor %.1f M\n",
                    haveX ? "under Xvfb" : "offscreen", *realCount / 1e6, *floorCount / 1e6);
    else
        std::printf("instructions: not counted (valgrind missing or a run failed; tools/lib/common.sh "
                    "installs valgrind)\n");

    std::vector<double> usedKb;
    QByteArray useLine;
    for (int i = 0; i < 3; ++i) {
        const auto used = bench.afterUseKb(display, &useLine);
        std::printf("after use (%s): %s\n", haveX ? "under Xvfb" : "offscreen", useLine.constData());
        std::fflush(stdout);
        if (!used)
            break;
        usedKb.push_back(*used);
    }

    const Bench::Pairs &judged = underX ? *underX : *offscreen;
    const double floorKb = bench::median(judged.floorKb);
    std::printf("the goals (against the start-up floor)\n");
    if (underX)
        goals.judge("start-up wall time under Xvfb",
                    bench::median(underX->realMs) / bench::median(underX->floorMs), 2.0);
    else
        goals.judge("start-up wall time under Xvfb (not measured: no Xvfb)", kUnmeasured, 2.0);
    goals.judge("start-up instructions (callgrind)",
                floorCount && realCount ? *realCount / *floorCount : kUnmeasured, 2.0);
    goals.judge("start-up memory (highest resident)", bench::median(judged.realKb) / floorKb, 2.0);
    goals.judge("memory after use (highest resident)",
                usedKb.size() == 3 ? bench::median(usedKb) / floorKb : kUnmeasured, 3.0);
    return goals.exitCode();
}
