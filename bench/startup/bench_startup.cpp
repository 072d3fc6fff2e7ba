// Start-up to the first painted frame of the home view, beside a minimal Qt
// Widgets program, and resident memory after that frame. The driver starts
// each as a child process ten times and takes the medians.
#include "app/ostrel_app.h"
#include "core/theme/app_theme.h"
#include "providers/app_providers.h"
#include "state/ostrel_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Reports on stdout once `target` has painted, then quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *target) { target->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, [] {
                std::printf("frame rss_kb=%ld\n", residentKb());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

int runMinimal(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 840);
    FirstPaint watch(&window);
    window.show();
    return app.exec();
}

int runApp(int argc, char **argv) {
    QApplication app(argc, argv);
    applyAppTheme(app);
    QWidget window;
    window.resize(1280, 840);
    AppProviders providers;
    AppProviders::setCurrent(&providers);
    auto *root = new OstrelApp(providers.controller(), &window);
    root->resize(window.size());
    std::unique_ptr<FirstPaint> watch;
    auto watchHome = [&] {
        if (!watch && root->homeView())
            watch = std::make_unique<FirstPaint>(root->homeView());
    };
    QObject::connect(&providers.controller(), &OstrelController::changed, root, watchHome);
    watchHome();
    window.show();
    return app.exec();
}

struct Sample {
    double ms = 0;
    long rssKb = 0;
};

std::optional<Sample> runChild(const QString &mode, const QProcessEnvironment &environment) {
    QProcess child;
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
    if (!child.waitForStarted(10000))
        return std::nullopt;
    QByteArray output;
    while (!output.contains('\n') && child.waitForReadyRead(30000))
        output += child.readAllStandardOutput();
    Sample sample;
    sample.ms = double(clock.nsecsElapsed()) / 1e6;
    const qsizetype at = output.indexOf("rss_kb=");
    if (at < 0)
        return std::nullopt;
    sample.rssKb = output.mid(at + 7).trimmed().toLong();
    child.waitForFinished(10000);
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return qstrcmp(argv[2], "app") == 0 ? runApp(argc, argv) : runMinimal(argc, argv);

    QCoreApplication driver(argc, argv);
    QTemporaryDir home; // no stored session, no settings of the user's
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")) &&
        !environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    constexpr int kRuns = 10;
    std::vector<double> appMs, minimalMs, appRss, minimalRss;
    for (int i = 0; i < kRuns; ++i) {
        // Interleaved, so drift of the machine hits both alike.
        const auto minimal = runChild(QStringLiteral("minimal"), environment);
        const auto app = runChild(QStringLiteral("app"), environment);
        if (!minimal || !app) {
            std::fprintf(stderr, "a child did not report its first frame\n");
            return 2;
        }
        minimalMs.push_back(minimal->ms);
        appMs.push_back(app->ms);
        minimalRss.push_back(double(minimal->rssKb));
        appRss.push_back(double(app->rssKb));
    }
    const double timeRatio = median(appMs) / median(minimalMs);
    const double memoryRatio = median(appRss) / median(minimalRss);
    std::printf("start-up to first home frame: app %.1f ms, minimal %.1f ms (medians of %d)\n", median(appMs),
                median(minimalMs), kRuns);
    std::printf("resident memory after it:     app %.0f KiB, minimal %.0f KiB\n", median(appRss),
                median(minimalRss));
    std::printf("time ratio %.2f (target <= 2.5) %s\n", timeRatio, timeRatio <= 2.5 ? "met" : "MISSED");
    std::printf("memory ratio %.2f (target <= 2.0) %s\n", memoryRatio, memoryRatio <= 2.0 ? "met" : "MISSED");
    return timeRatio <= 2.5 && memoryRatio <= 2.0 ? 0 : 1;
}
