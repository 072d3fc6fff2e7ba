#pragma once

#include "dev_service.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWebSocketServer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QSslSocket;
class QWebSocket;

// How a pushed realtime frame is spoiled.
struct DevFrameOptions {
    std::optional<qint64> seq; // default: one after the last one sent
    bool omitSeq = false;
    bool omitPayload = false;
    enum class Seal { Proper, WrongDirection, WrongSequence, BadTag } seal = Seal::Proper;
    enum class Encoding { UrlUnpadded, UrlPadded, Standard } encoding = Encoding::UrlUnpadded;
};

// The realtime half of the dev service: the socket at
// "/api/v1/ostrel/realtime/ws" behind the service's TLS. It checks the
// signed handshake and the bearer token, seals its frames under the
// handshake's session, answers pings, and lets a test push events, ask for a
// re-key, drop or refuse connections, or go silent.
class DevRealtime : public QObject {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/api/v1/ostrel/realtime/ws");

    // One upgrade request as the service saw it.
    struct Handshake {
        QString target;
        QString sessionId;
        QByteArray authorization;
        int status = 0;    // 101 when accepted
        QString rejection; // empty when the request was in order
    };
    // One frame the app sent.
    struct Frame {
        int connection = 0; // index of the accepted connection
        qint64 seq = 0;
        QString type;
        bool padded = false; // its payload carried "=" padding
        QString text;        // the frame as it came over the wire
    };
    using FrameOptions = DevFrameOptions;
    enum class Drop { Close, MidFrameClose, MidFrameAbort };

    explicit DevRealtime(DevService *service, QObject *parent = nullptr);
    ~DevRealtime() override;

    // Handshake behaviour.
    void refuseNext(int status, int count = 1);        // answer the next upgrades with this status
    void setSilent(bool silent) { m_silent = silent; } // hold upgrades without an answer
    void setHandshakeDelay(std::chrono::milliseconds delay) { m_handshakeDelay = delay; }
    void abortNextHandshake(int count = 1) { m_abortHandshakes += count; }
    // Application pings are answered with a sealed {"type":"pong"} unless
    // turned off; WebSocket ping control frames are always answered.
    void setAnswerPings(bool answer) { m_answerPings = answer; }
    bool answersPings() const { return m_answerPings; }
    // The connections open now go silent, as behind a lost NAT entry or a
    // frozen server: nothing more is read or sent on them (no pong of either
    // kind, no push) and they are not closed from this side. Later
    // connections work.
    void freezeOpenConnections();

    // Pushing to the newest open connection; false when there is none.
    bool push(const QJsonObject &message, const FrameOptions &options = {});
    // Pushing to every open connection whose bearer token `to` accepts, as
    // the service tells each of a user's connections; the number sent to.
    int pushTo(const std::function<bool(const QString &token)> &to, const QJsonObject &message);
    bool pushText(const QString &text);
    bool pushBinary(const QByteArray &bytes);
    bool requestRekey() {
        return push(QJsonObject{{QStringLiteral("type"), QStringLiteral("rekey_required")}});
    }
    // Ends every open connection; with MidFrame*, a sealed frame of `message`
    // is cut at `cutAt` (a fraction of its bytes) first.
    void dropAll(Drop how = Drop::Close, const QJsonObject &message = {}, double cutAt = 0.5);

    int openConnections() const { return int(m_open.size()); }
    int acceptedConnections() const { return m_accepted; }
    int heldHandshakes() const { return int(m_held.size()); }
    // Accepted handshakes still waiting out the handshake delay.
    int delayedHandshakes() const { return m_delayed; }
    const QList<Handshake> &handshakes() const { return m_handshakes; }
    const QList<Frame> &frames() const { return m_frames; }
    int invalidFrames() const { return m_invalidFrames; }
    int pongsSent() const { return m_pongs; }

Q_SIGNALS:
    void connectionOpened();
    void connectionClosed();
    void frameReceived();

private:
    struct Pending {
        QString sessionId;
        QByteArray key;
        QString token;
    };
    struct Connection {
        int index = 0;
        QString sessionId;
        QByteArray key;
        QString token;
        QPointer<QSslSocket> raw;
        qint64 sentSeq = 0;
        qint64 receivedSeq = 0;
        bool frozen = false;
    };

    void onUpgrade(QSslSocket *socket);
    void refuse(QSslSocket *socket, int status, const QString &reason);
    void accept(QSslSocket *socket, Pending pending);
    void onNewConnection();
    void onText(QWebSocket *socket, const QString &text);
    QString sealFrame(Connection &connection, const QJsonObject &message, const FrameOptions &options);
    QWebSocket *newest() const;

    DevService *m_service;
    QWebSocketServer m_server;
    QHash<quint16, Pending> m_pending; // by the client's port, between upgrade and acceptance
    QHash<quint16, QPointer<QSslSocket>> m_rawByPort;
    QHash<QWebSocket *, Connection> m_open;
    QList<QPointer<QSslSocket>> m_held;
    QSet<QString> m_nonces;
    std::deque<int> m_refusals;
    std::chrono::milliseconds m_handshakeDelay{0};
    QList<Handshake> m_handshakes;
    QList<Frame> m_frames;
    int m_abortHandshakes = 0;
    int m_accepted = 0;
    int m_delayed = 0;
    int m_invalidFrames = 0;
    int m_pongs = 0;
    bool m_silent = false;
    bool m_answerPings = true;
};
