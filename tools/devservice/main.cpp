// ostrel-devservice: runs the loopback test double of the hosted service.
//   --keys DIR     key material (made there when missing)
//   --init-keys    only make the key material, then exit
//   --port N       port on 127.0.0.1 (default 8443; 0 picks a free one)
//   --sample-password P   password of the sample account (default ostrel-demo)
//   --sample-feed N       older sample messages until the feed holds N items
//   --push-every S        push a sample feed item and a system notification
//                         every S seconds (default 0: only by hand)
//   --no-ping-answers     answer no application ping on the realtime socket
//                         (WebSocket pings are still answered)
//   --two-step-password P Telegram logins ask for this password after the code
//   --empty-account       the sample account has no Telegram API, login
//                         session or bot
// By hand: SIGUSR1 pushes a feed item, SIGUSR2 a system notification, SIGHUP
// a customer's support message (each time in the next conversation, so that
// a second conversation and a second bot come in turn);
// POST /dev/link-recipients links every recipient waiting for its /start.
#include "dev_certificates.h"
#include "dev_realtime.h"
#include "dev_service_host.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor; the event loop reads the
// other end and pushes from there.
int g_signalPipe[2] = {-1, -1};

void onPushSignal(int signal) {
    const char byte = signal == SIGUSR1 ? 'f' : signal == SIGUSR2 ? 'n' : 's';
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

bool installPushSignals(DevServiceHost *host) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, host);
    QObject::connect(notifier, &QSocketNotifier::activated, host, [host] {
        char byte = 0;
        if (::read(g_signalPipe[1], &byte, 1) != 1)
            return;
        if (byte == 'f')
            host->pushFeedItem();
        else if (byte == 's')
            host->pushSupportMessage();
        else
            host->pushSystemNotification();
    });
    struct sigaction action = {};
    action.sa_handler = onPushSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGUSR1, &action, nullptr) == 0 && ::sigaction(SIGUSR2, &action, nullptr) == 0 &&
           ::sigaction(SIGHUP, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback test double of the ostrel service"));
    parser.addHelpOption();
    const QCommandLineOption keysOption(QStringLiteral("keys"), QStringLiteral("Key material directory."),
                                        QStringLiteral("dir"), QStringLiteral("devkeys"));
    const QCommandLineOption initOption(QStringLiteral("init-keys"),
                                        QStringLiteral("Make the keys and exit."));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."),
                                        QStringLiteral("port"), QStringLiteral("8443"));
    const QCommandLineOption passwordOption(QStringLiteral("sample-password"),
                                            QStringLiteral("Password of the sample account."),
                                            QStringLiteral("password"), QStringLiteral("ostrel-demo"));
    const QCommandLineOption pushOption(
        QStringLiteral("push-every"),
        QStringLiteral("Push a sample feed item and a system notification every so many seconds (0: off)."),
        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption feedOption(
        QStringLiteral("sample-feed"),
        QStringLiteral("Add older sample messages until the sample feed holds this many items."),
        QStringLiteral("items"), QString::number(DevApi::kSampleFeedItems));
    const QCommandLineOption noPingAnswersOption(
        QStringLiteral("no-ping-answers"),
        QStringLiteral("Answer no application ping on the realtime socket (WebSocket pings still get "
                       "their pong)."));
    const QCommandLineOption twoStepOption(
        QStringLiteral("two-step-password"),
        QStringLiteral("Telegram logins ask for this two-step password after the code (default: none)."),
        QStringLiteral("password"));
    const QCommandLineOption emptyOption(
        QStringLiteral("empty-account"),
        QStringLiteral("Start the sample account without Telegram API, login session or bot."));
    parser.addOptions({keysOption, initOption, portOption, passwordOption, pushOption, feedOption,
                       noPingAnswersOption, twoStepOption, emptyOption});
    parser.process(app);

    bool pushOk = false;
    const int pushEvery = parser.value(pushOption).toInt(&pushOk);
    if (!pushOk || pushEvery < 0) {
        std::fprintf(stderr, "--push-every takes a whole number of seconds, not %s\n",
                     qPrintable(parser.value(pushOption)));
        return 1;
    }

    bool feedOk = false;
    const int feedItems = parser.value(feedOption).toInt(&feedOk);
    if (!feedOk || feedItems < 0 || feedItems > 100000) {
        std::fprintf(stderr, "--sample-feed takes a number of items up to 100000, not %s\n",
                     qPrintable(parser.value(feedOption)));
        return 1;
    }

    const QString keyDir = parser.value(keysOption);
    DevCertificates certificates;
    QString error;
    if (!QFileInfo::exists(QDir(keyDir).filePath(QStringLiteral("service_public.pem")))) {
        certificates = DevCertificates::generate();
        if (!certificates.saveTo(keyDir, &error)) {
            std::fprintf(stderr, "cannot write keys to %s: %s\n", qPrintable(keyDir), qPrintable(error));
            return 1;
        }
        std::printf("made dev keys in %s\n", qPrintable(QDir(keyDir).absolutePath()));
    } else if (!DevCertificates::loadFrom(keyDir, &certificates, &error)) {
        std::fprintf(stderr, "cannot read keys: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(initOption))
        return 0;

    DevServiceHost::Options options;
    options.samplePassword = parser.value(passwordOption);
    options.pushEvery = std::chrono::seconds(pushEvery);
    options.answerPings = !parser.isSet(noPingAnswersOption);
    options.twoStepPassword = parser.value(twoStepOption);
    options.emptySampleAccount = parser.isSet(emptyOption);
    DevServiceHost host(certificates, options);
    host.api().extendSampleFeed(feedItems);
    QObject::connect(&host, &DevServiceHost::pushed, &host, [](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    });
    if (!host.listen(quint16(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    if (!installPushSignals(&host)) {
        std::fprintf(stderr, "cannot install the push signals\n");
        return 1;
    }
    const long pid = long(::getpid());
    std::printf("dev service listening on %s\n", qPrintable(host.baseUrl()));
    std::printf("realtime socket: wss://127.0.0.1:%u%s\n", unsigned(host.service().port()),
                qPrintable(DevRealtime::kPath));
    std::printf("sample account: %s (password set by --sample-password)\n", qPrintable(DevApi::kSampleEmail));
    std::printf("telegram login code: %s%s\n", qPrintable(DevApi::kTelegramLoginCode),
                options.twoStepPassword.isEmpty() ? "" : ", then the --two-step-password");
    std::printf("link waiting recipients: curl --cacert %s -X POST %s/dev/link-recipients\n",
                qPrintable(QDir(keyDir).absoluteFilePath(QStringLiteral("ca.pem"))),
                qPrintable(host.baseUrl()));
    if (pushEvery > 0)
        std::printf("pushing a sample feed item and a system notification every %d s\n", pushEvery);
    if (!options.answerPings)
        std::printf("application pings go unanswered\n");
    std::printf("push by hand: kill -USR1 %ld (a feed item), kill -USR2 %ld (a system notification), "
                "kill -HUP %ld (a support message, each time the next conversation)\n",
                pid, pid, pid);
    std::fflush(stdout);
    return app.exec();
}
