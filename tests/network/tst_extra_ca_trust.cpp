// The CAs trusted besides the system's: what a chain must be for them to
// vouch for it, and the HTTP client that leans on them over real TLS.
#include "await_sync.h"
#include "dev_certificates.h"
#include "dev_service.h"

#include "network/extra_ca_trust.h"
#include "network/http_client.h"
#include "network/transport_errors.h"

#include <QSslConfiguration>
#include <QTest>

namespace {

using Options = DevCertificates::ServerOptions;

// 86400 seconds. Validity windows are set a full day away from the present, so a slow test run
// cannot drift into or out of them.
constexpr long kDay = 60L * 60 * 24;

// Returns the certificates in the order they stand in the data, so a server's PEM gives its whole
// chain, and data without a readable certificate gives an empty list.
QList<QSslCertificate> pem(const QByteArray &data) {
    return QSslCertificate::fromData(data, QSsl::Pem);
}

// The certificate sets the cases pick from, each with a CA of its own.
struct Sets {
    // Built with the same options as the next set but by a separate call, so the two differ in
    // their CA and not in the hosts they cover.
    DevCertificates usual = DevCertificates::generate();
    DevCertificates other = DevCertificates::generate();
    // Valid from two days ago until one day ago.
    DevCertificates expired =
        DevCertificates::generate(Options{.notBeforeSeconds = -2 * kDay, .notAfterSeconds = -kDay});
    // The mirror case: validity starts in one day and ends in two.
    DevCertificates notYetValid =
        DevCertificates::generate(Options{.notBeforeSeconds = kDay, .notAfterSeconds = 2 * kDay});
    // Here an issuing CA stands between the trusted CA and the server's certificate, and the
    // server's PEM carries it along.
    DevCertificates chained = DevCertificates::generate(Options{.viaIntermediate = true});
    // Holds DNS names only, no address. The second name is the ASCII form of bücher.example, as
    // certificates store international names.
    DevCertificates named = DevCertificates::generate(
        Options{.subjectAltNames = "DNS:service.example,DNS:xn--bcher-kva.example"});

    // Any name without a branch of its own, "usual" included, gets the usual set, so a misspelt
    // name in a row goes unnoticed. The reference points into this object and lives as long as it
    // does.
    const DevCertificates &byName(const QByteArray &name) const {
        if (name == "other")
            return other;
        if (name == "expired")
            return expired;
        if (name == "notYetValid")
            return notYetValid;
        if (name == "chained")
            return chained;
        if (name == "named")
            return named;
        return usual;
    }
};

} // namespace

// Tests the trust decision twice: first by handing chains and host names straight to ExtraCaTrust,
// then by letting HttpClient connect to a local TLS service. Both draw on one collection of
// certificate sets and pick from it by name in the rows. The tests only read the sets and change
// copies of the lists, so no case affects another.
class ExtraCaTrustTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Sets> m_sets;

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the costly key generation is not repeated
    // for each row, and m_sets is filled before anything reads it.
    void initTestCase() { m_sets = std::make_unique<Sets>(); }

    // The first row is the plain good case: matching CA, complete chain, covered address. The
    // refusals below show what must not be missing or wrong.
    void verifies_data() {
        QTest::addColumn<QByteArray>("trusted"); // whose CA is trusted; empty: none
        QTest::addColumn<QByteArray>("peer");    // whose server chain the peer shows
        QTest::addColumn<int>("chainLength");    // how much of it; -1: all
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("verified");

        QTest::newRow("its CA, by address")
            << QByteArray("usual") << QByteArray("usual") << -1 << QStringLiteral("127.0.0.1") << true;
        QTest::newRow("its CA, by name")
            << QByteArray("usual") << QByteArray("usual") << -1 << QStringLiteral("localhost") << true;
        QTest::newRow("another address")
            << QByteArray("usual") << QByteArray("usual") << -1 << QStringLiteral("127.0.0.2") << false;
        QTest::newRow("another name")
            << QByteArray("usual") << QByteArray("usual") << -1 << QStringLiteral("service.example") << false;
        // An empty name would switch OpenSSL's host check off.
        QTest::newRow("no host") << QByteArray("usual") << QByteArray("usual") << -1 << QString() << false;
        QTest::newRow("another service's CA")
            << QByteArray("other") << QByteArray("usual") << -1 << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("no extra CA") << QByteArray() << QByteArray("usual") << -1
                                     << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("no chain") << QByteArray("usual") << QByteArray("usual") << 0
                                  << QStringLiteral("127.0.0.1") << false;
        // Trust and chain come from the same set, which leaves the dates as the only thing wrong.
        QTest::newRow("expired") << QByteArray("expired") << QByteArray("expired") << -1
                                 << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("not yet valid") << QByteArray("notYetValid") << QByteArray("notYetValid") << -1
                                       << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("through an issuing CA")
            << QByteArray("chained") << QByteArray("chained") << -1 << QStringLiteral("127.0.0.1") << true;
        // A length of 1 keeps only the server's own certificate. The trusted CA did not sign it
        // directly, so without the issuing CA no path leads from one to the other.
        QTest::newRow("issuing CA left out")
            << QByteArray("chained") << QByteArray("chained") << 1 << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("named, by its name")
            << QByteArray("named") << QByteArray("named") << -1 << QStringLiteral("service.example") << true;
        // The host is passed in Unicode while the certificate holds the xn-- form, so it has to be
        // converted before the names are compared.
        QTest::newRow("named, by its international name")
            << QByteArray("named") << QByteArray("named") << -1 << QStringLiteral("bücher.example") << true;
        // A certificate that lists only DNS names does not cover an address, even with its CA
        // trusted.
        QTest::newRow("named, by address")
            << QByteArray("named") << QByteArray("named") << -1 << QStringLiteral("127.0.0.1") << false;
    }

    void verifies() {
        QFETCH(QByteArray, trusted);
        QFETCH(QByteArray, peer);
        QFETCH(int, chainLength);
        QFETCH(QString, host);
        QFETCH(bool, verified);
        // The empty case is handled before byName(), which would answer an empty name with the
        // usual set and so trust its CA.
        const ExtraCaTrust trust(trusted.isEmpty() ? QList<QSslCertificate>()
                                                   : pem(m_sets->byName(trusted).caCertificatePem));
        QList<QSslCertificate> chain = pem(m_sets->byName(peer).serverCertificatePem);
        // Negative means the whole chain. first() requires a length no greater than the list's, so
        // rows must not ask for more certificates than the server has; 0 gives an empty chain.
        if (chainLength >= 0)
            chain = chain.first(chainLength);
        QCOMPARE(trust.verifies(chain, host), verified);
    }

    // A CA is no server: its own certificate does not stand for one.
    void theCaItselfIsNoPeer() {
        const QList<QSslCertificate> ca = pem(m_sets->usual.caCertificatePem);
        // The same list serves as trust and as chain, so the refusal cannot come from an unknown
        // issuer.
        QVERIFY(!ExtraCaTrust(ca).verifies(ca, QStringLiteral("127.0.0.1")));
    }

    // A certificate with nothing behind it (null, or undecodable) is refused
    // wherever it stands, not skipped.
    void emptyCertificatesAreRefused_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("as the extra CA") << QStringLiteral("ca");
        QTest::newRow("beside the extra CA") << QStringLiteral("second ca");
        QTest::newRow("as the peer") << QStringLiteral("peer");
        QTest::newRow("inside the chain") << QStringLiteral("chain");
    }

    void emptyCertificatesAreRefused() {
        QFETCH(QString, where);
        QList<QSslCertificate> cas = pem(m_sets->chained.caCertificatePem);
        QList<QSslCertificate> chain = pem(m_sets->chained.serverCertificatePem);
        // Proves that the untouched lists pass, so the refusal at the end is due to the one
        // certificate swapped or added in between.
        QVERIFY(ExtraCaTrust(cas).verifies(chain, QStringLiteral("127.0.0.1")));
        const QSslCertificate empty;
        // In the second case the good CA stays in the list, and in the last one the unreadable
        // certificate goes between the server's certificate and its issuer. Skipping the bad entry
        // would let both pass, which is what the final check rules out.
        if (where == u"ca")
            cas = {empty};
        else if (where == u"second ca")
            cas.append(empty);
        else if (where == u"peer")
            chain.first() = empty;
        else
            chain.insert(1, QSslCertificate(QByteArray("not a certificate"), QSsl::Der));
        QVERIFY(!ExtraCaTrust(cas).verifies(chain, QStringLiteral("127.0.0.1")));
    }

    // Qt looks the system's roots up only while a configuration's CA list is
    // left as it is; an extra CA put into that list would be the whole trust.
    void extraCasLeaveTheSystemsRootsInPlace() {
        HttpClient client;
        client.addCaCertificates(pem(m_sets->usual.caCertificatePem));
        QCOMPARE(client.sslConfiguration().caCertificates(),
                 QSslConfiguration::defaultConfiguration().caCertificates());
        // Without this check the comparison above would also hold for a client that simply dropped
        // the added CA.
        QVERIFY(client.extraCaTrust().certificates().contains(pem(m_sets->usual.caCertificatePem).first()));
    }

    // Over real TLS: the service shows `served`'s chain, the client trusts
    // `trusted`'s CA besides the system's and the build's.
    void requests_data() {
        // The CA for each set is made during the run, so no system or built-in root can vouch for
        // it; an answer depends on the client having been given the right one.
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QByteArray>("trusted");
        QTest::addColumn<bool>("answered");

        QTest::newRow("its CA") << QByteArray("usual") << QByteArray("usual") << true;
        QTest::newRow("through an issuing CA") << QByteArray("chained") << QByteArray("chained") << true;
        QTest::newRow("its CA not added") << QByteArray("usual") << QByteArray() << false;
        QTest::newRow("another service's CA") << QByteArray("usual") << QByteArray("other") << false;
        QTest::newRow("expired") << QByteArray("expired") << QByteArray("expired") << false;
        QTest::newRow("made for another host") << QByteArray("named") << QByteArray("named") << false;
    }

    void requests() {
        QFETCH(QByteArray, served);
        QFETCH(QByteArray, trusted);
        QFETCH(bool, answered);
        DevService service(m_sets->byName(served));
        QVERIFY(service.listen());
        service.routePlain("GET", QStringLiteral("/hello"),
                           [](const DevRequest &) { return DevReply::raw(200, "text/plain", "hello"); });
        // A new client for each row, so CAs added for one case are not still trusted in the next.
        HttpClient client;
        if (!trusted.isEmpty())
            client.addCaCertificates(pem(m_sets->byName(trusted).caCertificatePem));
        HttpRequest request;
        request.method = "GET";
        request.url = QUrl(service.baseUrl() + QStringLiteral("/hello"));
        // The status and the body together show that the reply came from the route set up above.
        if (answered) {
            const HttpResponse response = awaitSync(client.send(request));
            QCOMPARE(response.status, 200);
            QCOMPARE(response.body, QByteArray("hello"));
        } else {
            // A refused connection has to surface as HttpClientError when the result is awaited; a
            // normal return or an exception of another type fails the row.
            QVERIFY_THROWS_EXCEPTION(HttpClientError, awaitSync(client.send(request)));
        }
    }
};

QTEST_GUILESS_MAIN(ExtraCaTrustTest)
#include "tst_extra_ca_trust.moc"
