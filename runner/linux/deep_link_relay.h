#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

// One running program per user: a second start hands its deep link to the
// first over a local socket and ends.
class DeepLinkRelay : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QString &link)>;

    // The socket lives in the user's runtime directory (XDG_RUNTIME_DIR).
    static QString socketPath();
    // The app scheme's link among the arguments, if any.
    static QString linkFromArguments(const QStringList &arguments);

    // Hands `link` to a running program. False when none is running.
    static bool handToRunningInstance(const QString &link, int timeoutMs = 1000);

    explicit DeepLinkRelay(Sink sink, QObject *parent = nullptr);
    // Starts taking links from later starts.
    bool listen();

private:
    Sink m_sink;
    QLocalServer m_server;
};
