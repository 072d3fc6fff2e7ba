// Start-up of the real program (the host loading data/app.so, signed in with
// a stored session against the dev service) to its first painted feed page,
// beside two floors, plain Qt programs that link nothing else: the network
// floor (bench/floors/floor_network: the program's fonts, one TLS connection
// and one HTTPS GET to the dev service, 20 rows painted), which the goals
// are judged against, and the plain floor (floor_startup: 20 rows, no
// network), whose ratio is printed beside them. Wall time under a real X
// server (Xvfb) and offscreen, instructions counted by callgrind, the
// highest resident memory; then the total to the first idle moment after
// the first page (instructions and CPU time, the deferred work included).
// Then the real program after use: paged to 200 items, scrolled through and
// 20 messages with real-size pictures opened (use_driver.cpp). Each child
// gets a fresh home; each program starts once untimed first. The programs
// end themselves at their first frame (the real one through frame_probe.cpp)
// or at their first idle moment after it, so each count stops there. With
// `--profile DIR` it only counts the instructions and keeps callgrind's
// reports in DIR.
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
    double cpuMs = 0; // the program's own, at its line
};

enum class Program { plainFloor, networkFloor, real };
enum class Until { frame, idle };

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
        : m_session(session), m_base(std::move(base)) {}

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
        sample.cpuMs = at < 0 ? 0 : bench::field(said.mid(at), "cpu_ms").value_or(0);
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

    std::optional<Sample> start(Program program, Until until, const QString &display, QStringList wrap = {},
                                QByteArray *output = nullptr) const {
        QTemporaryDir home;
        auto environment = this->environment(home, display);
        if (!environment)
            return std::nullopt;
        const int timeout = wrap.isEmpty() ? 60000 : 600000;
        switch (program) {
        case Program::plainFloor:
            return run(wrap << bench::floorProgram(QStringLiteral("floor_startup")), *environment, "frame ",
                       output, timeout);
        case Program::networkFloor:
            wrap << bench::floorProgram(QStringLiteral("floor_network")) << QStringLiteral("--url")
                 << m_session.baseUrl() << QStringLiteral("--ca") << m_session.caFile()
                 << QStringLiteral("--token") << m_session.token();
            if (until == Until::idle)
                wrap << QStringLiteral("--until-idle");
            return run(wrap, *environment, until == Until::idle ? "idle " : "frame ", output, timeout);
        case Program::real:
            environment->insert(QStringLiteral("LD_PRELOAD"),
                                preloaded(QStringLiteral("libbench_frame_probe.so")));
            if (until == Until::idle)
                environment->insert(QStringLiteral("OSTREL_BENCH_UNTIL_IDLE"), QStringLiteral("1"));
            return run(wrap << m_session.program(), *environment,
                       until == Until::idle ? QByteArray("first idle ") : kFeedPainted, output, timeout);
        }
        return std::nullopt;
    }

    // Rounds in which each of `programs` starts once, the order turning each
    // round so that none always goes first.
    struct Rounds {
        std::vector<double> ms[3], kb[3], cpuMs[3];
    };
    std::optional<Rounds> rounds(const std::vector<Program> &programs, Until until, const QString &display,
                                 int count) const {
        for (Program program : programs)
            if (!start(program, until, display))
                return std::nullopt;
        Rounds r;
        for (int i = 0; i < count; ++i) {
            for (size_t k = 0; k < programs.size(); ++k) {
                const Program program = programs[(k + size_t(i)) % programs.size()];
                const auto sample = start(program, until, display);
                if (!sample)
                    return std::nullopt;
                r.ms[int(program)].push_back(sample->ms);
                r.kb[int(program)].push_back(sample->hwmKb);
                r.cpuMs[int(program)].push_back(sample->cpuMs);
            }
        }
        return r;
    }

    // Instructions to the first frame (or the first idle moment), counted
    // by callgrind; the reports are kept in `keepIn` when one is given.
    std::optional<double> instructions(Program program, Until until, const QString &display,
                                       const QString &keepIn = QString()) const {
        const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
        if (valgrind.isEmpty())
            return std::nullopt;
        QTemporaryDir out;
        const QDir reports(keepIn.isEmpty() ? out.path() : keepIn);
        const QString name = QStringList{"plain-floor", "network-floor", "real"}[int(program)] +
                             (until == Until::idle ? QStringLiteral("-idle.%p") : QStringLiteral(".%p"));
        QByteArray said;
        // Forked helpers (which some platform code starts) report nothing.
        const QStringList wrap{valgrind, QStringLiteral("--tool=callgrind"),
                               QStringLiteral("--child-silent-after-fork=yes"),
                               QStringLiteral("--callgrind-out-file=") + reports.filePath(name)};
        if (!start(program, until, display, wrap, &said))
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
};

double ratioOfMedians(const std::vector<double> &a, const std::vector<double> &b) {
    return bench::median(a) / bench::median(b);
}

void printRounds(const char *where, const Bench::Rounds &r, bool withPlain) {
    const auto &real = r.ms[int(Program::real)];
    const auto &floor = r.ms[int(Program::networkFloor)];
    std::vector<double> ratios;
    for (size_t i = 0; i < real.size(); ++i)
        ratios.push_back(real[i] / floor[i]);
    std::printf(
        "%s: real program %.1f ms, network floor %.1f ms (medians of %zu rounds), ratio %.2f, rounds' "
        "ratios %.2f to %.2f\n",
        where, bench::median(real), bench::median(floor), real.size(), ratioOfMedians(real, floor),
        *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    if (withPlain) {
        const auto &plain = r.ms[int(Program::plainFloor)];
        std::printf("%s: plain floor %.1f ms; real program to it %.2f\n", where, bench::median(plain),
                    ratioOfMedians(real, plain));
    }
    std::printf("%s: highest resident memory: real program %.0f KiB, network floor %.0f KiB", where,
                bench::median(r.kb[int(Program::real)]), bench::median(r.kb[int(Program::networkFloor)]));
    if (withPlain)
        std::printf(", plain floor %.0f KiB", bench::median(r.kb[int(Program::plainFloor)]));
    std::printf("\n");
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
    constexpr int kRounds = 10;
    constexpr int kIdleRounds = 5;
    Bench bench(session, QProcessEnvironment::systemEnvironment());
    bench::Goals goals;
    std::printf("%s\n", qPrintable(fontCacheState()));
    std::fflush(stdout);

    XServer x;
    const bool haveX = x.start();
    if (!haveX)
        std::printf("Xvfb: not started (tools/lib/common.sh installs it)\n");
    const QString display = haveX ? x.display() : QString();
    const char *const where = haveX ? "under Xvfb" : "offscreen";

    // `--profile DIR`: only the instruction counts, keeping callgrind's
    // reports in DIR for callgrind_annotate.
    if (const QStringList args = driver.arguments(); args.size() == 3 && args[1] == u"--profile") {
        QDir().mkpath(args[2]);
        for (const Until until : {Until::frame, Until::idle}) {
            const auto floorCount = bench.instructions(Program::networkFloor, until, display, args[2]);
            const auto realCount = bench.instructions(Program::real, until, display, args[2]);
            if (!floorCount || !realCount)
                return 2;
            std::printf("instructions to the %s (callgrind, %s): real program %.1f M, network floor %.1f M, "
                        "ratio %.2f\n",
                        until == Until::idle ? "first idle" : "first frame", where, *realCount / 1e6,
                        *floorCount / 1e6, *realCount / *floorCount);
        }
        return 0;
    }

    // `--use`: only one run after use, for a look at what it leaves alive.
    if (const QStringList args = driver.arguments(); args.size() == 2 && args[1] == u"--use") {
        QByteArray line;
        const auto used = bench.afterUseKb(display, &line);
        std::printf("after use (%s): %s\n", where, line.constData());
        return used ? 0 : 2;
    }

    const std::vector<Program> all{Program::plainFloor, Program::networkFloor, Program::real};
    const auto offscreen = bench.rounds(all, Until::frame, QString(), kRounds);
    if (!offscreen)
        return 2;
    printRounds("offscreen", *offscreen, true);
    std::optional<Bench::Rounds> underX;
    if (haveX) {
        underX = bench.rounds(all, Until::frame, display, kRounds);
        if (!underX)
            return 2;
        printRounds("under Xvfb", *underX, true);
    }
    std::fflush(stdout);
    const Bench::Rounds &judged = underX ? *underX : *offscreen;

    // The total: from the start to the first idle moment after the first page.
    const auto idle = bench.rounds({Program::networkFloor, Program::real}, Until::idle, display, kIdleRounds);
    if (idle)
        std::printf(
            "to the first idle (%s): CPU time real program %.1f ms, network floor %.1f ms (medians of %d "
            "rounds); at the first frame: %.1f ms and %.1f ms\n",
            where, bench::median(idle->cpuMs[int(Program::real)]),
            bench::median(idle->cpuMs[int(Program::networkFloor)]), kIdleRounds,
            bench::median(judged.cpuMs[int(Program::real)]),
            bench::median(judged.cpuMs[int(Program::networkFloor)]));

    // Counted where the wall time is judged.
    double counts[2][3] = {};
    bool counted = true;
    for (const Until until : {Until::frame, Until::idle}) {
        for (const Program program : all) {
            if (until == Until::idle && program == Program::plainFloor)
                continue;
            const auto count = bench.instructions(program, until, display);
            counted = counted && count.has_value();
            counts[int(until)][int(program)] = count.value_or(kUnmeasured);
        }
    }
    if (counted) {
        const double *frame = counts[int(Until::frame)];
        const double *toIdle = counts[int(Until::idle)];
        std::printf(
            "instructions to the first frame (callgrind, %s): real program %.1f M, network floor %.1f M, "
            "plain floor %.1f M (real program to it %.2f)\n",
            where, frame[2] / 1e6, frame[1] / 1e6, frame[0] / 1e6, frame[2] / frame[0]);
        std::printf(
            "instructions to the first idle (callgrind, %s): real program %.1f M, network floor %.1f M\n",
            where, toIdle[2] / 1e6, toIdle[1] / 1e6);
    } else {
        std::printf("instructions: not counted (valgrind missing or a run failed; tools/lib/common.sh "
                    "installs valgrind)\n");
    }

    std::vector<double> usedKb;
    QByteArray useLine;
    for (int i = 0; i < 3; ++i) {
        const auto used = bench.afterUseKb(display, &useLine);
        std::printf("after use (%s): %s\n", where, useLine.constData());
        std::fflush(stdout);
        if (!used)
            break;
        usedKb.push_back(*used);
    }

    const double floorKb = bench::median(judged.kb[int(Program::networkFloor)]);
    const double *frame = counts[int(Until::frame)];
    const double *toIdle = counts[int(Until::idle)];
    std::printf("the goals (against the network floor; the plain floor's ratio after each)\n");
    if (underX) {
        goals.judge("start-up wall time under Xvfb",
                    ratioOfMedians(underX->ms[int(Program::real)], underX->ms[int(Program::networkFloor)]),
                    1.5);
        std::printf("  to the plain floor: %.2f x\n",
                    ratioOfMedians(underX->ms[int(Program::real)], underX->ms[int(Program::plainFloor)]));
    } else {
        goals.judge("start-up wall time under Xvfb (not measured: no Xvfb)", kUnmeasured, 1.5);
    }
    goals.judge("start-up instructions (callgrind)", counted ? frame[2] / frame[1] : kUnmeasured, 1.5);
    if (counted)
        std::printf("  to the plain floor: %.2f x\n", frame[2] / frame[0]);
    goals.judge("total to the first idle, instructions (callgrind)",
                counted ? toIdle[2] / toIdle[1] : kUnmeasured, 2.0);
    goals.judge("total to the first idle, CPU time",
                idle
                    ? ratioOfMedians(idle->cpuMs[int(Program::real)], idle->cpuMs[int(Program::networkFloor)])
                    : kUnmeasured,
                2.0);
    goals.judge("start-up memory (highest resident)", bench::median(judged.kb[int(Program::real)]) / floorKb,
                1.5);
    std::printf("  to the plain floor: %.2f x\n",
                ratioOfMedians(judged.kb[int(Program::real)], judged.kb[int(Program::plainFloor)]));
    goals.judge("memory after use (highest resident)",
                usedKb.size() == 3 ? bench::median(usedKb) / floorKb : kUnmeasured, 2.0);
    return goals.exitCode();
}
