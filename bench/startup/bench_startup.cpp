// Start-up to the first painted frame of the home view, beside a minimal Qt
// Widgets program and a fair floor (the minimal program showing a screenful
// of Chinese and Latin text in the program's theme, so the fonts' cost is in
// the floor too), and resident memory after that frame. The driver starts
// each as a child process ten times and takes the medians. With --trace it
// runs the real program once and prints its timed debug lines instead.
#include "app/ostrel_app.h"
#include "core/config/build_config.h"
#include "core/i18n/app_l10n.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_client.h"
#include "network/secure_transport.h"
#include "network/secure_transport_crypto.h"
#include "providers/app_providers.h"
#include "state/ostrel_controller.h"
#include "state/session_state.h"
#include "widgets/common/brand_name.h"
#include "widgets/feed/feed_detail_pane.h"
#include "widgets/feed/message_media.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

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
    // As the library's entry point does.
    prepareFontDatabase();
    prepareBrandLogo();
    preloadUiMessages(appLanguageCodeFromLocale());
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

// Runs `done` through the event loop until it holds or `ms` pass.
template <typename Done> bool waitUntil(Done done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// The program's library in a window like the host's, signed in with the
// stored session of its home: pages the feed to 200 items, opens 20 of its
// pictures in the reader one after another, then reports its memory.
int runUse(int argc, char **argv) {
    QApplication app(argc, argv);
    // The host's names: they place the stored session and the settings.
    QApplication::setOrganizationName(QStringLiteral("ostrel"));
    QApplication::setApplicationName(QStringLiteral("ostrel"));
    applyAppTheme(app);
    QWidget window;
    window.resize(1280, 840);
    AppProviders providers;
    AppProviders::setCurrent(&providers);
    OstrelController &controller = providers.controller();
    auto *root = new OstrelApp(controller, &window);
    root->resize(window.size());
    window.show();
    if (!waitUntil([&] { return controller.initialized() && !controller.feedItems().isEmpty(); }, 20000)) {
        std::fprintf(stderr, "use: no first feed page\n");
        return 2;
    }
    // Signing in reloads the first page again once the subscriptions are in
    // (and a fresh first page replaces what was paged): let that settle.
    waitUntil([] { return false; }, 2000);
    // A next page is not asked for while a first page is loading: such an ask
    // returns at once, so let the event loop run between asks and give up
    // only after many that brought nothing.
    int idle = 0;
    while (controller.feedItems().size() < 200) {
        const qsizetype before = controller.feedItems().size();
        if (before >= controller.feedTotal() || idle > 200) {
            std::fprintf(stderr, "use: the feed ends at %lld items\n", qlonglong(before));
            return 2;
        }
        bool done = false;
        auto page = [&]() -> QCoro::Task<> {
            co_await controller.loadFeed(false);
            done = true;
        };
        auto task = page();
        waitUntil([&] { return done && !controller.loadingMore(); }, 20000);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        idle = controller.feedItems().size() > before ? 0 : idle + 1;
    }
    auto *reader = root->findChild<FeedDetailPane *>();
    if (!reader) {
        std::fprintf(stderr, "use: no reader\n");
        return 2;
    }
    int opened = 0;
    for (const FeedItem &item : controller.feedItems()) {
        if (opened == 20)
            break;
        if (item.media().isEmpty() || item.media().first().type() != u"photo")
            continue;
        reader->open(item);
        const bool shown = waitUntil(
            [&] {
                const QList<MessageMedia *> media = reader->findChildren<MessageMedia *>();
                return !reader->loading() && !media.isEmpty() &&
                       std::all_of(media.begin(), media.end(), [](const MessageMedia *m) {
                           return m->state() == MessageMedia::State::loaded ||
                                  m->state() == MessageMedia::State::failed;
                       });
            },
            10000);
        if (!shown) {
            std::fprintf(stderr, "use: picture %d did not load\n", opened + 1);
            return 2;
        }
        window.repaint();
        ++opened;
    }
    if (opened < 20) {
        std::fprintf(stderr, "use: only %d pictures among %lld items\n", opened,
                     qlonglong(controller.feedItems().size()));
        return 2;
    }
    std::printf("use rss_kb=%ld items=%lld\n", residentKb(), qlonglong(controller.feedItems().size()));
    std::fflush(stdout);
    return 0;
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

long residentKbOf(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The program a user starts (the host loading data/app.so), signed in with a
// stored session against a dev service, timed from outside to the log line
// it writes when its first feed page is painted.
class RealProgram {
public:
    bool start() {
        const QDir build(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
        m_program = build.filePath(QStringLiteral("ostrel"));
        const QString service = build.filePath(QStringLiteral("tools/devservice/ostrel-devservice"));
        const QUrl base(QString::fromLatin1(ostrel::build::kApiBaseUrlSetting));
        if (!QFile::exists(m_program) || !QFile::exists(service) ||
            base.host() != QLatin1String("127.0.0.1")) {
            m_why = QStringLiteral("needs a build against the dev service (tools/run builds one)");
            return false;
        }
        m_service.setProcessChannelMode(QProcess::MergedChannels);
        m_service.start(service, {QStringLiteral("--keys"), build.filePath(QStringLiteral("devkeys")),
                                  QStringLiteral("--port"), QString::number(base.port()),
                                  QStringLiteral("--push-every"), QStringLiteral("0"),
                                  QStringLiteral("--sample-feed"), QStringLiteral("240")});
        QByteArray said;
        while (!said.contains("listening") && m_service.waitForReadyRead(10000))
            said += m_service.readAll();
        if (!said.contains("listening")) {
            m_why = QStringLiteral("the dev service did not start (is port %1 in use?)").arg(base.port());
            return false;
        }
        OstrelApiClient client(base.toString(QUrl::StripTrailingSlash));
        m_baseUrl = client.baseUrl();
        bool done = false;
        QEventLoop loop;
        auto signIn = [&]() -> QCoro::Task<> {
            try {
                const AuthSession session = co_await client.loginWithEmail(QStringLiteral("demo@ostrel.dev"),
                                                                           QStringLiteral("ostrel-demo"));
                m_token = session.token();
            } catch (const std::exception &error) {
                m_why = QStringLiteral("sign-in failed: ") + QString::fromUtf8(error.what());
            }
            done = true;
            loop.quit();
        };
        auto task = signIn();
        if (!done)
            loop.exec();
        return !m_token.isEmpty();
    }

    QString why() const { return m_why; }

    // `trace`: every debug line of the program with its time since start,
    // printed, and OSTREL_BENCH_WRAP (a command such as "perf record -g")
    // put in front of the program.
    // A home holding the stored session of the signed-in user, for this
    // service address, with the guide already seen.
    bool prepareHome(const QTemporaryDir &home, QProcessEnvironment &environment) const {
        const QString data = home.filePath(QStringLiteral("data"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        // No session bus: the stored session is the program's own user-only file.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QDir().mkpath(data + QStringLiteral("/ostrel/ostrel"));
        QFile token(data + QStringLiteral("/ostrel/ostrel/session_token"));
        if (!token.open(QIODevice::WriteOnly))
            return false;
        token.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        token.write(m_token.toUtf8());
        token.close();
        QDir().mkpath(home.filePath(QStringLiteral("config/ostrel")));
        QFile settings(home.filePath(QStringLiteral("config/ostrel/ostrel.conf")));
        if (!settings.open(QIODevice::WriteOnly))
            return false;
        // A returning user: the transport's device id was stored at the first start.
        settings.write("[General]\n" + SessionState::kTokenBaseUrlKey.toUtf8() + '=' + m_baseUrl.toUtf8() +
                       '\n' + SessionState::kOnboardingKey.toUtf8() + "=true\n" +
                       SecureTransport::kDeviceIdKey.toUtf8() + '=' + m_deviceId.toUtf8() + '\n');
        return true;
    }

    // Resident memory of the program's library after 200 feed items and 20
    // opened pictures (see runUse).
    std::optional<long> usedRssKb(QProcessEnvironment environment) const {
        QTemporaryDir home;
        if (!prepareHome(home, environment))
            return std::nullopt;
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ostrel.*=false"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // OSTREL_BENCH_USE_WRAP puts a tool (a debugger, a heap profiler) in front.
        QStringList command =
            QString::fromLocal8Bit(qgetenv("OSTREL_BENCH_USE_WRAP")).split(u' ', Qt::SkipEmptyParts);
        command << QCoreApplication::applicationFilePath() << QStringLiteral("--child")
                << QStringLiteral("use");
        child.start(command.takeFirst(), command);
        QElapsedTimer clock;
        clock.start();
        if (!child.waitForFinished(180000)) {
            std::fprintf(stderr, "use: no end after %lld ms: %s\n", qlonglong(clock.elapsed()),
                         qPrintable(child.errorString()));
            child.kill();
            child.waitForFinished(5000);
        }
        const QByteArray output = child.readAll();
        const qsizetype at = output.indexOf("use rss_kb=");
        if (at < 0) {
            std::fprintf(stderr, "%s\nexit %d (%s; %s)\n", output.right(2000).constData(), child.exitCode(),
                         child.exitStatus() == QProcess::CrashExit ? "crashed" : "ended",
                         qPrintable(child.errorString()));
            return std::nullopt;
        }
        return output.mid(at + 11).split(' ').value(0).toLong();
    }

    // `trace`: every debug line of the program with its time since start,
    // printed, and OSTREL_BENCH_WRAP (a command such as "perf record -g")
    // put in front of the program.
    std::optional<Sample> run(QProcessEnvironment environment, bool trace = false) {
        QTemporaryDir home;
        if (!prepareHome(home, environment))
            return std::nullopt;
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           trace ? QStringLiteral("ostrel.*.debug=true")
                                 : QStringLiteral("ostrel.feed.debug=true"));
        if (trace)
            environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                               QStringLiteral("%{time process} %{category} %{message}"));

        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        QStringList command{m_program};
        if (trace)
            command = QString::fromLocal8Bit(qgetenv("OSTREL_BENCH_WRAP")).split(u' ', Qt::SkipEmptyParts) +
                      command;
        child.start(command.takeFirst(), command);
        if (!child.waitForStarted(10000))
            return std::nullopt;
        QByteArray output;
        // In trace mode each line is stamped with this driver's clock when it
        // arrives: the program's own times start at its first message, not
        // at its start.
        QByteArray stamped;
        while (!output.contains("[Feed] first feed page painted") && child.waitForReadyRead(30000)) {
            const QByteArray chunk = child.readAll();
            output += chunk;
            if (trace) {
                const QByteArray stamp = QByteArray::number(double(clock.nsecsElapsed()) / 1e6, 'f', 1);
                for (const QByteArray &line : chunk.split('\n'))
                    if (!line.isEmpty())
                        stamped += stamp.rightJustified(8) + " | " + line + '\n';
            }
        }
        Sample sample;
        sample.ms = double(clock.nsecsElapsed()) / 1e6;
        sample.rssKb = residentKbOf(child.processId());
        if (trace) {
            child.terminate(); // a wrapping profiler writes its data on SIGTERM
            child.waitForFinished(10000);
            std::printf("%s%s\n", stamped.constData(), child.readAll().constData());
        }
        child.kill();
        child.waitForFinished(10000);
        if (!output.contains("[Feed] first feed page painted")) {
            std::fprintf(stderr, "%s\n", output.right(2000).constData());
            return std::nullopt;
        }
        return sample;
    }

    ~RealProgram() {
        m_service.kill();
        m_service.waitForFinished(5000);
    }

private:
    QString m_program;
    QProcess m_service;
    QString m_token;
    QString m_baseUrl;
    QString m_deviceId = SecureTransportCrypto::randomToken(18);
    QString m_why;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return qstrcmp(argv[2], "app") == 0     ? runApp(argc, argv)
               : qstrcmp(argv[2], "use") == 0   ? runUse(argc, argv)
               : qstrcmp(argv[2], "floor") == 0 ? runFloor(argc, argv)
                                                : runMinimal(argc, argv);

    const bool trace = argc == 2 && qstrcmp(argv[1], "--trace") == 0;
    QApplication driver(argc, argv); // the sign-in above needs the network stack of a GUI app
    QLoggingCategory::setFilterRules(QStringLiteral("ostrel.*=false"));
    QTemporaryDir home; // no stored session, no settings of the user's
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")) &&
        !environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    if (trace) {
        RealProgram real;
        if (!real.start()) {
            std::printf("real program: not traced: %s\n", qPrintable(real.why()));
            return 2;
        }
        return real.run(environment, true) ? 0 : 2;
    }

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

    RealProgram real;
    bool realMet = true;
    if (!real.start()) {
        std::printf("real program: not measured: %s\n", qPrintable(real.why()));
    } else {
        // Beside a floor run each, so drift of the machine hits both alike.
        std::vector<double> realMs, realRss, besideMs;
        for (int i = 0; i < kRuns; ++i) {
            const auto sample = real.run(environment);
            const auto floor = runChild(QStringLiteral("floor"), environment);
            if (!sample || !floor) {
                std::fprintf(stderr, "the real program did not report its first feed page\n");
                return 2;
            }
            realMs.push_back(sample->ms);
            realRss.push_back(double(sample->rssKb));
            besideMs.push_back(floor->ms);
        }
        const double t = median(realMs) / median(besideMs);
        const double m = median(realRss) / median(floorRss);
        std::printf(
            "real program, signed in, to its first feed page: %.1f ms, %.0f KiB, fair floor beside it "
            "%.1f ms (medians of %d)\n",
            median(realMs), median(realRss), median(besideMs), kRuns);
        std::printf("real program time ratio to the fair floor %.2f (target <= 2.0) %s\n", t,
                    t <= 2.0 ? "met" : "MISSED");
        std::printf("real program memory ratio to the fair floor %.2f (target <= 2.0) %s\n", m,
                    m <= 2.0 ? "met" : "MISSED");
        std::printf("real program time ratio to the fair floor of the first runs %.2f\n",
                    median(realMs) / median(floorMs));
        std::printf("real program ratios to the minimal program: time %.2f, memory %.2f\n",
                    median(realMs) / median(minimalMs), median(realRss) / median(minimalRss));
        realMet = t <= 2.0 && m <= 2.0;
        std::vector<double> usedRss;
        for (int i = 0; i < 3; ++i) {
            const std::optional<long> used = real.usedRssKb(environment);
            if (!used) {
                std::fprintf(stderr, "the program did not report its memory after use\n");
                return 2;
            }
            usedRss.push_back(double(*used));
        }
        const double u = median(usedRss) / median(floorRss);
        std::printf("after 200 feed items and 20 opened pictures: %.0f KiB (median of 3)\n", median(usedRss));
        std::printf("memory after use ratio to the fair floor %.2f (target <= 3.0) %s\n", u,
                    u <= 3.0 ? "met" : "MISSED");
        std::printf("memory after use ratio to the minimal program %.2f\n",
                    median(usedRss) / median(minimalRss));
        realMet = realMet && u <= 3.0;
    }
    return fairTime <= 2.0 && fairMemory <= 2.0 && realMet ? 0 : 1;
}
