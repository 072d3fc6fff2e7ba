// Start-up to the first painted frame of the home view, beside a minimal Qt
// Widgets program and a fair floor (the minimal program showing a screenful
// of Chinese and Latin text in the program's theme, so the fonts' cost is in
// the floor too), and resident memory after that frame. The driver starts
// each as a child process ten times and takes the medians.
#include "app/ostrel_app.h"
#include "core/theme/app_theme.h"
#include "providers/app_providers.h"
#include "state/ostrel_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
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

int runFloor(int argc, char **argv) {
    QApplication app(argc, argv);
    applyAppTheme(app);
    QWidget window;
    window.resize(1280, 840);
    auto *text = new QLabel(&window);
    text->setWordWrap(true);
    text->setGeometry(24, 24, 1232, 792);
    QString screenful;
    for (int i = 0; i < 40; ++i)
        screenful +=
            QStringLiteral("远程招聘：后端工程师（Go / Rust），全职，时区灵活。Release 2.4 is out: faster "
                           "sync and a new plugin API. ");
    text->setText(screenful);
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
        return qstrcmp(argv[2], "app") == 0     ? runApp(argc, argv)
               : qstrcmp(argv[2], "floor") == 0 ? runFloor(argc, argv)
                                                : runMinimal(argc, argv);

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
    std::vector<double> appMs, minimalMs, floorMs, appRss, minimalRss, floorRss;
    for (int i = 0; i < kRuns; ++i) {
        // Interleaved, so drift of the machine hits both alike.
        const auto minimal = runChild(QStringLiteral("minimal"), environment);
        const auto app = runChild(QStringLiteral("app"), environment);
        const auto floor = runChild(QStringLiteral("floor"), environment);
        if (!minimal || !app || !floor) {
            std::fprintf(stderr, "a child did not report its first frame\n");
            return 2;
        }
        minimalMs.push_back(minimal->ms);
        appMs.push_back(app->ms);
        minimalRss.push_back(double(minimal->rssKb));
        appRss.push_back(double(app->rssKb));
        floorMs.push_back(floor->ms);
        floorRss.push_back(double(floor->rssKb));
    }
    const double timeRatio = median(appMs) / median(minimalMs);
    const double memoryRatio = median(appRss) / median(minimalRss);
    const double fairTime = median(appMs) / median(floorMs);
    const double fairMemory = median(appRss) / median(floorRss);
    std::printf(
        "start-up to first home frame: app %.1f ms, fair floor %.1f ms, minimal %.1f ms (medians of %d)\n",
        median(appMs), median(floorMs), median(minimalMs), kRuns);
    std::printf("resident memory after it:     app %.0f KiB, fair floor %.0f KiB, minimal %.0f KiB\n",
                median(appRss), median(floorRss), median(minimalRss));
    std::printf("time ratio to the fair floor %.2f (target <= 2.0) %s\n", fairTime,
                fairTime <= 2.0 ? "met" : "MISSED");
    std::printf("memory ratio to the fair floor %.2f (target <= 2.0) %s\n", fairMemory,
                fairMemory <= 2.0 ? "met" : "MISSED");
    std::printf("time ratio to the minimal program %.2f (target <= 2.5) %s\n", timeRatio,
                timeRatio <= 2.5 ? "met" : "MISSED");
    std::printf("memory ratio to the minimal program %.2f (target <= 2.0) %s\n", memoryRatio,
                memoryRatio <= 2.0 ? "met" : "MISSED");
    return fairTime <= 2.0 && fairMemory <= 2.0 ? 0 : 1;
}
