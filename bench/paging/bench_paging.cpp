// The cost of one "加载更多" at 100, 1,000 and 10,000 loaded items: the
// program's interface in a window like the host's, signed in with a stored
// session against the dev service, the feed list scrolled to its end and the
// button clicked, until the new page is in the list and every repaint it
// asked for is done: timed, and in another run under callgrind counted in
// instructions (the count started at the click and taken at the end, all
// threads). A page's cost should not grow with what is loaded already. Then,
// with 10,000 items loaded, the window resized a step at a time as a drag
// does, each step timed to its repaint.
#include "app/ostrel_app.h"
#include "common/bench_common.h"
#include "common/dev_session.h"
#include "common/event_wait.h"
#include "providers/app_providers.h"
#include "state/ostrel_controller.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QListView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStandardPaths>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <limits>

namespace {

constexpr int kCheckpoints[] = {100, 1000, 10000};
constexpr int kTimedPages = 7; // at each checkpoint, the median counts
constexpr int kRuns = 3;
constexpr int kFeedItems = 10200;
constexpr int kResizeSteps = 24;
// Under callgrind the program runs some fifty times slower.
int waitMs() {
    return RUNNING_ON_VALGRIND ? 600000 : 30000;
}

// Delivers what is pending: posted events, the repaints asked for among them.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

int runChild(int argc, char **argv) {
    QApplication app(argc, argv);
    // The host's names: they place the stored session and the settings.
    QApplication::setOrganizationName(QStringLiteral("ostrel"));
    QApplication::setApplicationName(QStringLiteral("ostrel"));
    applyAppTheme(app);
    QWidget window;
    window.resize(1280, 840);
    AppProviders providers;
    AppProviders::setCurrent(&providers);
    OstrelController &controller = providers.ostrelControllerProvider();
    auto *root = new OstrelApp(controller, &window);
    root->resize(window.size());
    window.show();
    if (!bench::waitUntil([&] { return controller.initialized() && !controller.feedItems().isEmpty(); },
                          waitMs())) {
        std::fprintf(stderr, "paging: no first feed page\n");
        return 2;
    }
    // Signing in reloads the first page once the subscriptions are in.
    bench::waitUntil([] { return false; }, 2000);
    auto *list = root->findChild<QListView *>(QStringLiteral("feedList"));
    if (!list) {
        std::fprintf(stderr, "paging: no feed list\n");
        return 2;
    }
    std::vector<double> pageMs;
    size_t checkpoint = 0;
    int timedHere = 0;
    while (checkpoint < std::size(kCheckpoints)) {
        const qsizetype before = controller.feedItems().size();
        list->scrollToBottom();
        QPushButton *more = nullptr;
        if (!bench::waitUntil(
                [&] {
                    more = root->findChild<QPushButton *>(QStringLiteral("feedLoadMoreButton"));
                    return more && more->isVisible() && more->isEnabled();
                },
                waitMs())) {
            std::fprintf(stderr, "paging: no \"加载更多\" at %lld items\n", qlonglong(before));
            return 2;
        }
        settle(); // the list at its end, painted, before the click
        const bool timed = before >= kCheckpoints[checkpoint];
        const bool counted = timed && RUNNING_ON_VALGRIND;
        if (counted) {
            CALLGRIND_START_INSTRUMENTATION;
            CALLGRIND_ZERO_STATS;
        }
        QElapsedTimer clock;
        clock.start();
        more->click();
        if (!bench::waitUntil(
                [&] { return !controller.loadingMore() && controller.feedItems().size() > before; },
                waitMs())) {
            std::fprintf(stderr, "paging: the page after %lld items did not come\n", qlonglong(before));
            return 2;
        }
        settle(); // the new rows laid out and everything that changed painted
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (counted) {
            CALLGRIND_DUMP_STATS_AT(
                QByteArray("checkpoint=" + QByteArray::number(kCheckpoints[checkpoint])).constData());
            CALLGRIND_STOP_INSTRUMENTATION;
        }
        if (!timed)
            continue;
        std::printf("page at %lld items: %.2f ms\n", qlonglong(before), ms);
        pageMs.push_back(ms);
        if (++timedHere == kTimedPages) {
            std::vector<double> last(pageMs.end() - kTimedPages, pageMs.end());
            std::printf("checkpoint=%d page_ms=%.3f\n", kCheckpoints[checkpoint], bench::median(last));
            std::fflush(stdout);
            timedHere = 0;
            ++checkpoint;
        }
    }
    if (RUNNING_ON_VALGRIND)
        return 0;
    // A drag of the window's corner: narrower and lower a step at a time, then back.
    std::vector<double> stepMs;
    for (int step = 0; step < kResizeSteps; ++step) {
        const int shrink = step < kResizeSteps / 2 ? step + 1 : kResizeSteps - step - 1;
        const QSize size(1280 - 12 * shrink, 840 - 6 * shrink);
        QElapsedTimer clock;
        clock.start();
        window.resize(size);
        root->resize(size);
        settle();
        stepMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("resize items=%lld resize_ms=%.3f\n", qlonglong(controller.feedItems().size()),
                bench::median(stepMs));
    std::fflush(stdout);
    return 0;
}

// The instructions of each counted page, from callgrind's dumps in `dir`, by checkpoint.
std::vector<std::vector<double>> pageCounts(const QString &dir) {
    std::vector<std::vector<double>> counts(std::size(kCheckpoints));
    for (QDirIterator it(dir, QDir::Files); it.hasNext();) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        std::optional<double> checkpoint, total;
        while (!file.atEnd() && !(checkpoint && total)) {
            const QByteArray line = file.readLine().trimmed();
            if (line.startsWith("desc: Trigger: Client Request: "))
                checkpoint = bench::field(line.mid(31), "checkpoint");
            else if (line.startsWith("summary: ") || line.startsWith("totals: "))
                total = line.mid(line.indexOf(' ') + 1).split(' ').value(0).toDouble();
        }
        for (size_t i = 0; checkpoint && total && i < std::size(kCheckpoints); ++i)
            if (*checkpoint == kCheckpoints[i])
                counts[i].push_back(*total);
    }
    return counts;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QApplication driver(argc, argv); // the sign-in needs the network stack of a GUI app
    QLoggingCategory::setFilterRules(QStringLiteral("ostrel.*=false"));
    bench::DevSession session;
    if (!session.start(kFeedItems)) {
        std::printf("paging: not measured: %s\n", qPrintable(session.why()));
        return 2;
    }
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!session.prepareHome(home, environment))
        return 2;
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ostrel.*=false"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program pages through the feed three times; each checkpoint's
    // figure is the median of the three runs' medians, so that load on the
    // machine at one moment does not decide the ratio.
    std::vector<std::vector<double>> runs(std::size(kCheckpoints));
    std::vector<double> resizeMs;
    for (int run = 0; run < kRuns; ++run) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!child.waitForFinished(900000)) {
            child.kill();
            child.waitForFinished(5000);
            std::fprintf(stderr, "paging: no end after 15 minutes\n");
        }
        const QByteArray said = child.readAllStandardOutput();
        std::vector<double> at;
        for (const QByteArray &line : said.split('\n')) {
            if (const auto ms = bench::field(line, "page_ms"))
                at.push_back(*ms);
            else if (const auto step = bench::field(line, "resize_ms"))
                resizeMs.push_back(*step);
            else if (!line.isEmpty() && run == 0)
                std::printf("  %s\n", line.constData());
        }
        if (at.size() != std::size(kCheckpoints)) {
            std::printf("paging: not measured (the program ended with %d)\n", child.exitCode());
            return 2;
        }
        std::printf("run %d:", run + 1);
        for (size_t i = 0; i < at.size(); ++i) {
            runs[i].push_back(at[i]);
            std::printf(" %.2f ms at %d", at[i], kCheckpoints[i]);
        }
        std::printf("\n");
    }
    std::vector<double> at;
    for (size_t i = 0; i < runs.size(); ++i) {
        at.push_back(bench::median(runs[i]));
        std::printf("one \"加载更多\" at %5d loaded items: %8.2f ms (median of %d runs of %d pages)\n",
                    kCheckpoints[i], at[i], kRuns, kTimedPages);
    }
    std::printf(
        "one resize step of the window at 10000 items: %.2f ms (median of %d runs' medians of %d steps)\n",
        bench::median(resizeMs), kRuns, kResizeSteps);
    std::fflush(stdout);

    // The same pages counted: the child under callgrind, its instrumentation
    // on from each counted click to the end of that page.
    std::vector<double> counted;
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (!valgrind.isEmpty()) {
        QTemporaryDir reports;
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(valgrind,
                    {QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                     QStringLiteral("--child-silent-after-fork=yes"),
                     QStringLiteral("--callgrind-out-file=") + reports.filePath(QStringLiteral("page.%p")),
                     QCoreApplication::applicationFilePath(), QStringLiteral("--child")});
        if (!child.waitForFinished(3600000)) {
            child.kill();
            child.waitForFinished(5000);
        }
        const auto counts = pageCounts(reports.path());
        for (size_t i = 0; i < counts.size(); ++i) {
            if (counts[i].empty())
                break;
            counted.push_back(bench::median(counts[i]));
            std::printf("one \"加载更多\" at %5d loaded items: %8.2f M instructions (median of %zu pages)\n",
                        kCheckpoints[i], counted.back() / 1e6, counts[i].size());
        }
    }
    if (counted.size() != std::size(kCheckpoints))
        std::printf("paging instructions: not counted (valgrind missing or the run failed)\n");

    bench::Goals goals;
    goals.judge("one \"加载更多\" at 10000 items to one at 100, instructions",
                counted.size() == std::size(kCheckpoints) ? counted[2] / counted[0]
                                                          : std::numeric_limits<double>::quiet_NaN(),
                1.2);
    goals.judge("one \"加载更多\" at 10000 items to one at 100, time", at[2] / at[0], 1.5);
    goals.judge("one resize step of the window at 10000 items",
                resizeMs.size() == kRuns ? bench::median(resizeMs) : std::numeric_limits<double>::quiet_NaN(),
                16, " ms");
    return goals.exitCode();
}
