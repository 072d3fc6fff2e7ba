#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>

// A call on a channel that no native code answers.
class MissingPluginException : public std::runtime_error {
public:
    explicit MissingPluginException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A named channel to native code. This platform has no native side for the
// application's channels, so outgoing calls fail as unimplemented; a platform
// that has one overrides invokeMethod and feeds incoming calls to deliverCall.
class MethodChannel : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QVariant(const QString &method, const QVariant &arguments)>;

    explicit MethodChannel(QString name, QObject *parent = nullptr);

    const QString &name() const { return m_name; }

    virtual QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {});

    void setMethodCallHandler(Handler handler) { m_handler = std::move(handler); }

    // A call from the native side; answered with nothing when no handler is set.
    QVariant deliverCall(const QString &method, const QVariant &arguments = {});

private:
    QString m_name;
    Handler m_handler;
};
