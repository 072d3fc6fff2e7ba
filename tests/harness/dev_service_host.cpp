/*
 * Adds sample records to the API's data and announces them over the realtime socket, on demand or
 * on a timer. Each push method takes the message the API returns for the new record and hands it
 * to announce(), which sends it to the sample user's connections and emits a console line.
 */
#include "dev_service_host.h"

DevServiceHost::DevServiceHost(DevCertificates certificates, Options options, QObject *parent)
    : QObject(parent), m_service(std::move(certificates)), m_api(&m_service, options.samplePassword),
      m_realtime(&m_service) {
    m_realtime.setAnswerPings(options.answerPings);
    m_api.setTwoStepPassword(options.twoStepPassword);
    if (options.emptySampleAccount) {
        m_api.setEmptySampleAccount(true);
        m_api.reset();
    }
    // Zero must leave the timer stopped, since a zero-interval QTimer fires on every pass of the
    // event loop.
    if (options.pushEvery.count() > 0) {
        m_timer.setInterval(options.pushEvery);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            pushFeedItem();
            pushSystemNotification();
            pushSupportMessage();
        });
        m_timer.start();
    }
}

QJsonObject DevServiceHost::pushFeedItem() {
    return announce(m_api.addSampleFeedItem());
}

QJsonObject DevServiceHost::pushSystemNotification() {
    return announce(m_api.addSampleSystemNotification());
}

QJsonObject DevServiceHost::pushSupportMessage() {
    return announce(m_api.addSampleSupportMessage());
}

QJsonObject DevServiceHost::announce(const QJsonObject &message) {
    // An empty message goes to no connection, yet the console line is still emitted.
    if (message.isEmpty()) {
        Q_EMIT pushed(QStringLiteral("[dev-service] nothing pushed: the sample account is gone"));
        return message;
    }
    // Only the sample user's connections hear of its data.
    const int sent =
        m_realtime.pushTo([this](const QString &token) { return m_api.isSampleUserToken(token); }, message);
    const QString type = message.value(QLatin1String("type")).toString();
    // Fallback key for types not matched below; it affects only the console line, where a missing
    // key prints id=0.
    QLatin1String idKey("notification_id");
    if (type == QLatin1String("feed_updated"))
        idKey = QLatin1String("item_id");
    else if (type == QLatin1String("support_message"))
        idKey = QLatin1String("message_id");
    const qint64 id = message.value(idKey).toInteger();
    Q_EMIT pushed(
        QStringLiteral("[dev-service] pushed %1 id=%2 to %3 connection(s)").arg(type).arg(id).arg(sent));
    return message;
}
