/*
 * Outgoing calls end in an exception, while incoming ones go to the handler if set.
 */
#include "core/auth/method_channel.h"

MethodChannel::MethodChannel(QString name, QObject *parent) : QObject(parent), m_name(std::move(name)) {}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) {
    throw MissingPluginException(
        QStringLiteral("MissingPluginException(No implementation found for method %1 on channel %2)")
            .arg(method, m_name));
    // This co_return makes the function a coroutine, so the exception reaches whoever awaits the
    // task.
    co_return QVariant();
}

QVariant MethodChannel::deliverCall(const QString &method, const QVariant &arguments) {
    if (!m_handler)
        return {};
    return m_handler(method, arguments);
}
