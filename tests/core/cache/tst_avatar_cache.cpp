// The account picture cache: which addresses are fetched, once per run, with
// failures remembered and a size bound on the answer.
#include "await_sync.h"

#include "core/cache/avatar_image_cache.h"
#include "network/http_client.h"
#include "network/transport_errors.h"

#include <QTest>

namespace {

// Answers by address and records what was asked.
struct FakeHost {
    QHash<QString, HttpResponse> answers; // missing: a connection failure
    QList<HttpRequest> asked;

    AvatarImageCache::Send send() {
        return [this](HttpRequest request) { return answer(this, std::move(request)); };
    }
    static QCoro::Task<HttpResponse> answer(FakeHost *host, HttpRequest request) {
        host->asked.append(request);
        const auto found = host->answers.constFind(request.url.toString());
        if (found == host->answers.cend())
            throw HttpClientError(QStringLiteral("connection refused"));
        co_return *found;
    }
    static HttpResponse reply(int status, QByteArray body) {
        HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
};

const QString kBase = QStringLiteral("https://api.example.com");

} // namespace

class AvatarCacheTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addresses_data() {
        QTest::addColumn<QString>("photoUrl");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("https") << "https://cdn.example.com/a.png"
                               << "https://cdn.example.com/a.png";
        QTest::newRow("http") << "http://cdn.example.com/a.png"
                              << "http://cdn.example.com/a.png";
        QTest::newRow("upper-case scheme") << "HTTPS://cdn.example.com/a.png"
                                           << "https://cdn.example.com/a.png";
        QTest::newRow("root-relative") << "/static/avatars/7"
                                       << "https://api.example.com/static/avatars/7";
        QTest::newRow("spaces around") << "  /static/a.png "
                                       << "https://api.example.com/static/a.png";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("data") << "data:image/png;base64,AAAA"
                              << "";
        QTest::newRow("ftp") << "ftp://cdn.example.com/a.png"
                             << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("scheme-relative") << "//evil.example.com/a.png"
                                         << "";
        QTest::newRow("plain relative") << "avatars/7.png"
                                        << "";
        QTest::newRow("no host") << "https:///a.png"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Only web addresses are fetched; a "/" path is under the service.
    void addresses() {
        QFETCH(QString, photoUrl);
        QFETCH(QString, expected);
        const std::optional<QUrl> url = AvatarImageCache::avatarUrl(kBase + QStringLiteral("/"), photoUrl);
        QCOMPARE(url ? url->toString() : QString(), expected);
    }

    // Each trimmed address is asked for once per run; a failure is
    // remembered too, and going back to an earlier address asks nothing.
    void fetchesEachAddressOnce() {
        FakeHost host;
        const QString good = QStringLiteral("https://cdn.example.com/good.png");
        const QString missing = QStringLiteral("https://cdn.example.com/missing.png");
        host.answers.insert(good, FakeHost::reply(200, "PNG-BYTES"));
        host.answers.insert(missing, FakeHost::reply(404, "not found"));
        AvatarImageCache cache;
        QCOMPARE(awaitSync(cache.resolve(host.send(), kBase, missing)), std::optional<QByteArray>());
        QCOMPARE(
            awaitSync(cache.resolve(host.send(), kBase, QStringLiteral(" ") + good + QStringLiteral(" "))),
            std::optional<QByteArray>("PNG-BYTES"));
        QCOMPARE(host.asked.size(), 2);
        QCOMPARE(host.asked.at(1).url.toString(), good); // stored under the trimmed form
        QCOMPARE(host.asked.at(1).method, QByteArray("GET"));
        QVERIFY(host.asked.at(1).headers.isEmpty()); // no token, no API headers
        QVERIFY(!host.asked.at(1).body);
        QCOMPARE(awaitSync(cache.resolve(host.send(), kBase, good)), std::optional<QByteArray>("PNG-BYTES"));
        QCOMPARE(awaitSync(cache.resolve(host.send(), kBase, missing)), std::optional<QByteArray>());
        QCOMPARE(host.asked.size(), 2);
        QCOMPARE(cache.cached(good), std::optional<std::optional<QByteArray>>(QByteArray("PNG-BYTES")));
    }

    void failures_data() {
        QTest::addColumn<int>("status"); // 0: the connection fails
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not found") << 404 << QByteArray("x");
        QTest::newRow("server error") << 500 << QByteArray("x");
        QTest::newRow("no content") << 204 << QByteArray();
        QTest::newRow("other success") << 203 << QByteArray("x");
        QTest::newRow("empty body") << 200 << QByteArray();
        QTest::newRow("connection refused") << 0 << QByteArray();
    }
    // Anything but a 200 with a body is none, remembered, never thrown.
    void failures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeHost host;
        const QString url = QStringLiteral("https://cdn.example.com/a.png");
        if (status)
            host.answers.insert(url, FakeHost::reply(status, body));
        AvatarImageCache cache;
        QCOMPARE(awaitSync(cache.resolve(host.send(), kBase, url)), std::optional<QByteArray>());
        QCOMPARE(cache.cached(url), std::optional<std::optional<QByteArray>>(std::optional<QByteArray>()));
        awaitSync(cache.resolve(host.send(), kBase, url));
        QCOMPARE(host.asked.size(), 1);
    }

    // A refused address is never sent anywhere; an empty one is not stored.
    void refusedAddressesAreNotFetched() {
        FakeHost host;
        AvatarImageCache cache;
        QCOMPARE(awaitSync(cache.resolve(host.send(), kBase, QStringLiteral("file:///etc/passwd"))),
                 std::optional<QByteArray>());
        QCOMPARE(awaitSync(cache.resolve(host.send(), kBase, QStringLiteral("   "))),
                 std::optional<QByteArray>());
        QVERIFY(host.asked.isEmpty());
        QVERIFY(!cache.cached(QString()));
    }

    // The request bounds the answer, so a huge "picture" is refused while it
    // arrives rather than read whole.
    void answerIsBounded() {
        FakeHost host;
        const QString url = QStringLiteral("https://cdn.example.com/a.png");
        host.answers.insert(url, FakeHost::reply(200, "x"));
        AvatarImageCache cache;
        awaitSync(cache.resolve(host.send(), kBase, url));
        QCOMPARE(host.asked.size(), 1);
        QVERIFY(host.asked.at(0).bodyLimit);
        QCOMPARE(host.asked.at(0).bodyLimit(HttpResponse{}), AvatarImageCache::kMaxAvatarBytes);
        QVERIFY(AvatarImageCache::kMaxAvatarBytes <= 8LL * 1024 * 1024);
    }

    // An answer over the bound (the client stops reading and throws) is a
    // remembered failure, like any other.
    void tooLargeAnswerIsAFailure() {
        const QString url = QStringLiteral("https://cdn.example.com/a.png");
        AvatarImageCache cache;
        AvatarImageCache::Send tooLarge = [](HttpRequest) -> QCoro::Task<HttpResponse> {
            throw ResponseTooLargeError(QStringLiteral("too large"));
            co_return HttpResponse{};
        };
        QCOMPARE(awaitSync(cache.resolve(tooLarge, kBase, url)), std::optional<QByteArray>());
        QCOMPARE(cache.cached(url), std::optional<std::optional<QByteArray>>(std::optional<QByteArray>()));
    }
};

QTEST_GUILESS_MAIN(AvatarCacheTest)
#include "tst_avatar_cache.moc"
