#pragma once

#include "dev_api.h"
#include "dev_certificates.h"
#include "dev_realtime.h"
#include "dev_service.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <chrono>

// The dev service as ostrel-devservice runs it: the API over the sample data,
// the realtime socket, and new sample items and system notifications for the
// sample user, pushed to its open connections now and then or on demand.
class DevServiceHost : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString samplePassword = QStringLiteral("ostrel-demo");
        // Zero: no pushes of its own, only pushFeedItem and
        // pushSystemNotification.
        std::chrono::milliseconds pushEvery{0};
        // False: application pings ({"type":"ping"}) get no pong, as from a
        // service that does not answer them.
        bool answerPings = true;
        // The two-step password Telegram logins ask for after the code;
        // empty: none.
        QString twoStepPassword;
        // The sample account starts without Telegram credentials, login
        // sessions and bots.
        bool emptySampleAccount = false;
    };

    DevServiceHost(DevCertificates certificates, Options options, QObject *parent = nullptr);

    bool listen(quint16 port = 0) { return m_service.listen(port); }
    QString baseUrl() const { return m_service.baseUrl(); }

    DevService &service() { return m_service; }
    DevApi &api() { return m_api; }
    DevRealtime &realtime() { return m_realtime; }

    // Each adds the record to the sample user's data first, as the service
    // does, then announces it; the message sent (empty without a sample user).
    QJsonObject pushFeedItem();
    QJsonObject pushSystemNotification();
    QJsonObject pushSupportMessage();

Q_SIGNALS:
    // One line for the console about what was pushed and to how many
    // connections.
    void pushed(const QString &line);

private:
    QJsonObject announce(const QJsonObject &message);

    DevService m_service;
    DevApi m_api;
    DevRealtime m_realtime;
    QTimer m_timer;
};
