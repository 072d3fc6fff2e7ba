// The dev service's customer-service side as strict as the service: a
// request sets only the fields it may (never an id or what the service
// derives), an upload past the service's limit is refused with 413, and the
// support pushes name their message and come to a second conversation and
// a second bot in turn.
#include "../state/state_fixture.h"

#include "dev_service_host.h"
#include "network/ostrel_api_exception.h"
#include "network/secure_transport.h"

#include <QJsonDocument>
#include <QSignalSpy>

namespace {

const QString kBots = QStringLiteral("/api/v1/channels/bots");

QJsonObject botById(DevApi &api, qint64 id) {
    QJsonObject found;
    api.editSupportSample([&](QList<QJsonObject> &bots, auto &, auto &) {
        for (const QJsonObject &bot : bots)
            if (bot.value(QLatin1String("id")).toInteger() == id)
                found = bot;
    });
    return found;
}

} // namespace

class TestSupportDevService : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();

    // One sealed request of the app's transport with any body.
    static HttpResponse send(StateRig &rig, const QString &token, const QByteArray &method,
                             const QString &path, const QJsonObject &body) {
        const HttpHeaders headers{{"Accept", "application/json"},
                                  {"Accept-Language", "zh"},
                                  {"X-App-Language", "zh"},
                                  {"Authorization", "Bearer " + token.toUtf8()}};
        return awaitSync(rig.client->transport().send(QJsonDocument(body).toJson(QJsonDocument::Compact),
                                                      headers, method, QUrl(rig.service->baseUrl() + path)));
    }

private Q_SLOTS:
    // Keys beyond a request's own are dropped: the id, the token mark and
    // the sign-in facts stay the service's.
    void requestsSetOnlyTheirFields() {
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        const QString token = rig.api->issueSampleToken();
        const QJsonObject before = rig.api->sampleUserRecord();

        const HttpResponse profile =
            send(rig, token, "PATCH", QStringLiteral("/api/v1/ostrel/me/profile"),
                 {{QStringLiteral("display_name"), QStringLiteral("小明")},
                  {QStringLiteral("id"), 424242},
                  {QStringLiteral("login_email"), QStringLiteral("taken@ostrel.dev")},
                  {QStringLiteral("email_login_enabled"), true}});
        QCOMPARE(profile.status, 200);
        const QJsonObject user = rig.api->sampleUserRecord();
        QCOMPARE(user.value(QLatin1String("display_name")).toString(), QStringLiteral("小明"));
        QCOMPARE(user.value(QLatin1String("id")), before.value(QLatin1String("id")));
        QCOMPARE(user.value(QLatin1String("login_email")), before.value(QLatin1String("login_email")));
        QCOMPARE(user.value(QLatin1String("email_login_enabled")),
                 before.value(QLatin1String("email_login_enabled")));

        const HttpResponse created = send(rig, token, "POST", kBots,
                                          {{QStringLiteral("name"), QStringLiteral("新客服")},
                                           {QStringLiteral("bot_token"), QStringLiteral("123:abc")},
                                           {QStringLiteral("status"), QStringLiteral("active")},
                                           {QStringLiteral("support_enabled"), true},
                                           {QStringLiteral("welcome_text"), QString()},
                                           {QStringLiteral("id"), 7},
                                           {QStringLiteral("has_bot_token"), false},
                                           {QStringLiteral("owner"), QStringLiteral("someone")}});
        QCOMPARE(created.status, 200);
        const qint64 id =
            QJsonDocument::fromJson(created.body).object().value(QLatin1String("id")).toInteger();
        QVERIFY(id != 7);
        QJsonObject bot = botById(*rig.api, id);
        QCOMPARE(bot.value(QLatin1String("name")).toString(), QStringLiteral("新客服"));
        QCOMPARE(bot.value(QLatin1String("has_bot_token")).toBool(), true);
        QVERIFY(!bot.contains(QLatin1String("owner")));
        QVERIFY(!bot.contains(QLatin1String("bot_token")));

        const HttpResponse updated = send(rig, token, "PATCH", kBots + QStringLiteral("/%1").arg(id),
                                          {{QStringLiteral("name"), QStringLiteral("改名")},
                                           {QStringLiteral("status"), QStringLiteral("disabled")},
                                           {QStringLiteral("support_enabled"), false},
                                           {QStringLiteral("welcome_text"), QString()},
                                           {QStringLiteral("id"), 8},
                                           {QStringLiteral("has_bot_token"), false}});
        QCOMPARE(updated.status, 200);
        bot = botById(*rig.api, id);
        QCOMPARE(bot.value(QLatin1String("name")).toString(), QStringLiteral("改名"));
        QCOMPARE(bot.value(QLatin1String("status")).toString(), QStringLiteral("disabled"));
        QCOMPARE(bot.value(QLatin1String("id")).toInteger(), id);
        QCOMPARE(bot.value(QLatin1String("has_bot_token")).toBool(), true);
    }

    // One byte past 50 MiB is refused as the service's front end does (413,
    // no body), which the client reports with its generic text. (50 MiB
    // itself goes up: the chat's upload test.)
    void uploadLimit() {
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        const QString token = rig.api->issueSampleToken();
        QString message;
        try {
            awaitSync(rig.client->uploadChannelMedia(token, QByteArray(DevApi::kUploadLimitBytes + 1, 'x'),
                                                     QStringLiteral("big.bin"), {}),
                      std::chrono::seconds(120));
        } catch (const OstrelApiException &error) {
            message = error.message();
        }
        QCOMPARE(message, QStringLiteral("请求失败，请稍后重试。"));
        QVERIFY(rig.api->uploads().isEmpty());
    }

    // Each support push is announced with its message's id; the second
    // comes to a second conversation, the fourth to a second bot.
    void supportPushesNameTheirMessage() {
        DevServiceHost host(m_certificates, {});
        QSignalSpy lines(&host, &DevServiceHost::pushed);
        QList<QJsonObject> pushes;
        for (int i = 0; i < 4; ++i)
            pushes.append(host.pushSupportMessage());
        QCOMPARE(lines.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const qint64 messageId = pushes.at(i).value(QLatin1String("message_id")).toInteger();
            QVERIFY(messageId > 0);
            QVERIFY2(lines.at(i).at(0).toString().startsWith(
                         QStringLiteral("[dev-service] pushed support_message id=%1 ").arg(messageId)),
                     qPrintable(lines.at(i).at(0).toString()));
        }
        const auto field = [&pushes](int i, const char *key) {
            return pushes.at(i).value(QLatin1String(key)).toInteger();
        };
        QCOMPARE(field(1, "bot_id"), field(0, "bot_id"));
        QVERIFY(field(1, "conversation_id") != field(0, "conversation_id"));
        QVERIFY(field(3, "bot_id") != field(0, "bot_id"));
    }
};

QTEST_MAIN(TestSupportDevService)
#include "tst_support_dev_service.moc"
