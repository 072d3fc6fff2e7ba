// The network start-up floor: what the real program's first feed page needs
// at the least, written as plainly as Qt allows. It draws in the program's
// fonts (the system family before the Chinese one, regular and bold), makes
// one TLS connection and one HTTPS GET to the dev service (its CA trusted)
// while the window shows, and once the answer is in paints 20 rows of two
// text lines. It prints its memory and CPU time once that frame is painted
// and ends there; with --until-idle it goes on to its first idle moment
// after the frame (bench/common/idle_watch.h) and prints the same there.
//   floor_network --url BASE --ca FILE [--token TOKEN] [--until-idle]
#include "common/idle_watch.h"
#include "common/memory_line.h"
#include "common/two_line_delegate.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QListView>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringListModel>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void report(const char *what, double cpuMs) {
    std::printf("%s cpu_ms=%.1f %s\n", what, cpuMs, memoryLine().constData());
    std::fflush(stdout);
    std::_Exit(0);
}

class FirstRowsPainted : public QObject {
public:
    FirstRowsPainted(QAbstractItemModel &model, bool untilIdle) : m_model(model), m_untilIdle(untilIdle) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_seen && m_model.rowCount() > 0) {
            m_seen = true;
            // After the paint event has been handled and flushed.
            QTimer::singleShot(0, this, [this] {
                if (m_untilIdle)
                    bench::watchForIdle(this, [](double cpuMs) { report("idle", cpuMs); });
                else
                    report("frame", bench::processCpuMs());
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemModel &m_model;
    bool m_untilIdle;
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption urlOption(QStringLiteral("url"), QStringLiteral("Service base."),
                                       QStringLiteral("url"));
    const QCommandLineOption caOption(QStringLiteral("ca"), QStringLiteral("CA file."),
                                      QStringLiteral("file"));
    const QCommandLineOption tokenOption(QStringLiteral("token"), QStringLiteral("Bearer token."),
                                         QStringLiteral("token"));
    const QCommandLineOption idleOption(QStringLiteral("until-idle"),
                                        QStringLiteral("End at the first idle."));
    parser.addOptions({urlOption, caOption, tokenOption, idleOption});
    parser.process(app);

    // The program's fonts: the system family for Latin, the Chinese family after it.
    QFont font = QApplication::font();
    font.setFamilies({font.family(), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(14);
    QApplication::setFont(font);

    QStringListModel model;
    QMainWindow window;
    auto *list = new QListView(&window);
    bench::TwoLineDelegate delegate(font);
    list->setItemDelegate(&delegate);
    list->setUniformItemSizes(true);
    list->setModel(&model);
    window.setCentralWidget(list);
    window.resize(1280, 840);
    FirstRowsPainted watch(model, parser.isSet(idleOption));
    list->viewport()->installEventFilter(&watch);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(parser.value(caOption)));
    QNetworkRequest request(QUrl(parser.value(urlOption) + QStringLiteral("/api/v1/ostrel/feed")));
    request.setSslConfiguration(tls);
    if (parser.isSet(tokenOption))
        request.setRawHeader("Authorization", "Bearer " + parser.value(tokenOption).toUtf8());
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(request);
    QObject::connect(reply, &QNetworkReply::finished, &app, [reply, &model] {
        // Any answer of the service will do: it came over the connection.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0) {
            std::fprintf(stderr, "floor_network: no answer: %s\n", qPrintable(reply->errorString()));
            std::_Exit(1);
        }
        reply->readAll();
        const char *const lines[] = {
            "远程工作机会\n远程招聘：后端工程师（Go / Rust），全职，时区灵活。",
            "Open Source News\nRelease 2.4 is out: faster sync and a new plugin API.",
            "远程工作机会\n招聘 UI 设计师，支持 remote，作品集请私信。",
            "Open Source News\nWeekly digest: three new releases and a security fix.",
            "远程工作机会\n我们正在招聘测试工程师，可远程。",
        };
        QStringList rows;
        for (int i = 0; i < 20; ++i)
            rows << QString::fromUtf8(lines[i % 5]);
        model.setStringList(rows);
    });
    window.show();
    return app.exec();
}
