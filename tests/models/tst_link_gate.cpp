// The one gate between service data and the system's opener.
#include "hostile_links.h"
#include "models/link_gate.h"

#include <QTest>

// Needed for the use column in useDecides_data(), which stores a LinkUse in each row.
Q_DECLARE_METATYPE(LinkUse)

class LinkGateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows come from a shared helper. Its callback is handed each row to extend, and adds
    // nothing here because url is the only column.
    void hostileLinksAreRefusedForEveryUse_data() {
        QTest::addColumn<QString>("url");
        addHostileLinkRows([](QTestData &) {});
    }
    void hostileLinksAreRefusedForEveryUse() {
        QFETCH(QString, url);
        // A parsed address is checked as the opener would get it; where
        // parsing changed it (a host in another spelling), only the text
        // shows the trick.
        const QUrl parsed(url);
        const bool parsedAsWritten = parsed.toString(QUrl::FullyEncoded) == url;
        for (const LinkUse use : {LinkUse::page, LinkUse::file, LinkUse::message, LinkUse::profile}) {
            // The use is printed as a number on failure, since one row runs through several uses
            // and the row name alone would not tell which one was opened.
            QVERIFY2(!openableLink(url, use), qPrintable(QString::number(int(use))));
            if (parsedAsWritten)
                QVERIFY2(!openableLink(parsed, use), qPrintable(QString::number(int(use))));
        }
    }

    // The answer depends on the address and the use together: the same file address opens as a
    // file but not as a message link, and the same user id opens as a profile but not as a page.
    void useDecides_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<LinkUse>("use");
        QTest::addColumn<bool>("opened");
        const QString file = QStringLiteral("https://127.0.0.1:8443/static/support/files/1");
        QTest::newRow("file on the service") << file << LinkUse::file << true;
        QTest::newRow("file on a CDN") << "https://cdn.example/a%20b.pdf?sig=1" << LinkUse::file << true;
        QTest::newRow("file is not a message link") << file << LinkUse::message << false;
        QTest::newRow("tg is no file") << "tg://resolve?domain=name" << LinkUse::file << false;
        QTest::newRow("map search") << "https://www.openstreetmap.org/search?q=0,12.5" << LinkUse::page
                                    << true;
        QTest::newRow("message link") << "https://t.me/c/123/77" << LinkUse::message << true;
        QTest::newRow("upper case scheme") << "HTTPS://t.me/x" << LinkUse::message << true;
        QTest::newRow("tg private post")
            << "tg://privatepost?channel=123&post=77" << LinkUse::message << true;
        QTest::newRow("chat link as page") << "https://telegram.me/name" << LinkUse::page << true;
        // A port is refused on the Telegram host, while the file row above is accepted with port
        // 8443.
        QTest::newRow("Telegram with a port") << "https://t.me:8443/x" << LinkUse::page << false;
        QTest::newRow("profile by id") << "tg://user?id=5" << LinkUse::profile << true;
        QTest::newRow("id elsewhere") << "tg://user?id=5" << LinkUse::page << false;
        // The id has to be a plain positive number with nothing after it, as this row and the next
        // two show.
        QTest::newRow("id with a sign") << "tg://user?id=+5" << LinkUse::profile << false;
        QTest::newRow("id zero") << "tg://user?id=0" << LinkUse::profile << false;
        QTest::newRow("id and more") << "tg://user?id=5&x=1" << LinkUse::profile << false;
        QTest::newRow("at the length bound")
            << "https://a.example/" + QString(kMaxLinkLength - 18, QLatin1Char('a')) << LinkUse::file << true;
        QTest::newRow("one past it") << "https://a.example/" + QString(kMaxLinkLength - 17, QLatin1Char('a'))
                                     << LinkUse::file << false;
    }
    void useDecides() {
        QFETCH(QString, url);
        QFETCH(LinkUse, use);
        QFETCH(bool, opened);
        // The text and the parsed QUrl go through separate overloads, which must give the same
        // answer for each row.
        QCOMPARE(openableLink(url, use).has_value(), opened);
        QCOMPARE(openableLink(QUrl(url), use).has_value(), opened);
    }
};

QTEST_GUILESS_MAIN(LinkGateTest)
#include "tst_link_gate.moc"
