/*
 * Carries a deep link from a second start of the program to the first through a local socket. The
 * sender writes the link as one UTF-8 line, and the receiver reads complete lines, checks the
 * scheme again and calls the sink. Both sides take the socket's path from socketPath(), so they
 * must resolve the same directory to meet.
 */
#include "deep_link_relay.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// Limit on a connection's unread bytes, newline included: 8192 pass, 8193 abort it.
constexpr qsizetype kMaxLinkBytes = 8192;

} // namespace

QString DeepLinkRelay::socketPath() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return QDir(runtime).filePath(QStringLiteral("ostrel-deep-link"));
}

QString DeepLinkRelay::linkFromArguments(const QStringList &arguments) {
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("corvella:"), Qt::CaseInsensitive))
            return argument;
    }
    return {};
}

bool DeepLinkRelay::handToRunningInstance(const QString &link, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The receiver acts only on complete lines, so the newline is part of the protocol.
    socket.write(link.toUtf8() + '\n');
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

DeepLinkRelay::DeepLinkRelay(Sink sink, QObject *parent) : QObject(parent), m_sink(std::move(sink)) {
    // Only this user may connect.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so take them until null.
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > kMaxLinkBytes) {
                    socket->abort();
                    return;
                }
                // A link may arrive in pieces; an unfinished line stays buffered until its newline
                // comes.
                while (socket->canReadLine()) {
                    const QString link = QString::fromUtf8(socket->readLine()).trimmed();
                    if (link.startsWith(QLatin1String("corvella:"), Qt::CaseInsensitive))
                        m_sink(link);
                }
            });
        }
    });
}

bool DeepLinkRelay::listen() {
    const QString path = socketPath();
    if (m_server.listen(path))
        return true;
    // A socket file left by a program that crashed: nobody answers on it.
    QLocalServer::removeServer(path);
    return m_server.listen(path);
}
