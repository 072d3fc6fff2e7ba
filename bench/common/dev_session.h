#pragma once
// The dev service a benchmark runs its programs against, and a home holding
// the stored session of its signed-in sample user, as a returning user's.
#include "base/config/build_config.h"
#include "network/ostrel_api_client.h"
#include "network/secure_transport.h"
#include "network/secure_transport_crypto.h"
#include "state/session_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

namespace bench {

class DevSession {
public:
    // Starts the service with a sample feed of `feedItems` and signs in.
    bool start(int feedItems) {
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
                                  QStringLiteral("--sample-feed"), QString::number(feedItems)});
        QByteArray said;
        while (!said.contains("listening") && m_service.waitForReadyRead(30000))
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
    QString token() const { return m_token; }
    QString baseUrl() const { return m_baseUrl; }
    // The dev service's CA, which the program trusts as well.
    QString caFile() const {
        return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."))
            .filePath(QStringLiteral("devkeys/ca.pem"));
    }
    // The program a user starts: the host, which loads data/app.so.
    QString program() const { return m_program; }

    // A home holding the stored session of the signed-in user, for this
    // service address, with the guide already seen; `environment` set to it.
    bool prepareHome(const QTemporaryDir &home, QProcessEnvironment &environment) const {
        const QString data = home.filePath(QStringLiteral("data"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        // No session bus: the stored session is the program's own user-only file.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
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

    ~DevSession() {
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

} // namespace bench
