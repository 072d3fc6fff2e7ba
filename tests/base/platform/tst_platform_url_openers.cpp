// The places that hand an address to the system, with no opener injected:
// the address must reach QDesktopServices, where a handler stands in for the
// desktop's browser and Telegram.
#include "screens/about_page.h"
#include "widgets/feed/reader_url_opener.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QTest>
#include <QUrl>

Q_DECLARE_METATYPE(LinkUse)

class SystemHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

class PlatformUrlOpenersTest : public QObject {
    Q_OBJECT

    SystemHandler m_handler;

private Q_SLOTS:
    void init() {
        m_handler.opened.clear();
        for (const char *scheme : {"https", "http", "tg"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_handler, "open");
    }
    void cleanup() {
        for (const char *scheme : {"https", "http", "tg"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void readerOpensThroughTheSystem() {
        setReaderUrlOpener({});
        openTelegramMessage(QStringLiteral("https://t.me/x/5"),
                            QStringLiteral("tg://resolve?domain=x&post=5"));
        // The app link first; the system took it, so the web address is not needed.
        QCOMPARE(m_handler.opened, QList<QUrl>{QUrl(QStringLiteral("tg://resolve?domain=x&post=5"))});
    }

    // The link gate in front of the system: a good address of each use gets
    // there, a hostile one does not.
    void serviceLinksOpenThroughTheSystem_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<LinkUse>("use");
        QTest::addColumn<bool>("opened");
        QTest::newRow("file card") << "https://127.0.0.1:8443/static/support/files/1" << LinkUse::file
                                   << true;
        QTest::newRow("profile") << "tg://resolve?domain=chen_buyer" << LinkUse::profile << true;
        QTest::newRow("map") << "https://www.openstreetmap.org/search?q=0,12.5" << LinkUse::page << true;
        QTest::newRow("proxy") << "https://t.me/proxy?server=p.example&port=443" << LinkUse::page << false;
        QTest::newRow("user info") << "https://t.me@evil.example/a.pdf" << LinkUse::file << false;
    }
    void serviceLinksOpenThroughTheSystem() {
        QFETCH(QString, url);
        QFETCH(LinkUse, use);
        QFETCH(bool, opened);
        setReaderUrlOpener({});
        QCOMPARE(openServiceLink(url, use), opened);
        QCOMPARE(m_handler.opened, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>{});
    }

    void aboutPageOpensThroughTheSystem_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("expected");
        QTest::newRow("website") << "aboutWebsiteRow"
                                 << "https://maker.example/about";
        QTest::newRow("channel") << "aboutTelegramRow"
                                 << "https://t.me/maker_news";
    }
    void aboutPageOpensThroughTheSystem() {
        QFETCH(QString, row);
        QFETCH(QString, expected);
        AboutPage::Options options; // no opener: the system's
        options.websiteUrl = QUrl(QStringLiteral("https://maker.example/about"));
        options.channelUrl = QUrl(QStringLiteral("https://t.me/maker_news"));
        AboutPage page(options);
        page.show();
        auto *button = page.findChild<QAbstractButton *>(row);
        QVERIFY(button);
        button->click();
        QTRY_COMPARE(m_handler.opened, QList<QUrl>{QUrl(expected)});
    }
};

QTEST_MAIN(PlatformUrlOpenersTest)
#include "tst_platform_url_openers.moc"
