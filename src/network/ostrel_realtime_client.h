#pragma once

#include "network/ostrel_realtime_event.h"
#include "network/secure_transport.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// Keeps one sealed WebSocket open to the service while started and turns its
// frames into events. Shares the API client's transport, so the handshake is
// signed with the current transport session and frames use its key.
class OstrelRealtimeClient : public QObject {
    Q_OBJECT
public:
    struct Timings {
        std::chrono::milliseconds handshakeTimeout{20000};
        std::chrono::milliseconds pingInterval{20000};
        std::chrono::milliseconds reconnectDelay{3000};
        // How long a closing socket may take before it is cut.
        std::chrono::milliseconds closeGrace{2000};
        // An open connection on which no frame at all (a pong included)
        // arrives for this long is taken for dead and reconnected; zero:
        // twice the ping interval.
        std::chrono::milliseconds silenceLimit{0};
    };

    static inline const QString kRealtimePath = QStringLiteral("/api/v1/ostrel/realtime/ws");

    OstrelRealtimeClient(QString baseUrl, SecureTransport *transport, QObject *parent = nullptr);
    OstrelRealtimeClient(QString baseUrl, SecureTransport *transport, Timings timings,
                         QObject *parent = nullptr);
    ~OstrelRealtimeClient() override;

    SecureTransport *transport() const { return m_transport; }

    // (Re)connects with this session token; a blank token changes nothing.
    void start(const QString &token);
    // Ends the connection, any attempt and any pending reconnect. The
    // transport session is left alone.
    void stop();
    // stop, then closes the event source; the client is not used afterwards.
    QCoro::Task<> dispose();

    static QUrl _webSocketURI(const QString &baseUrl);

    // One text frame of the service opened with the connection's session:
    // its sequence number and inner message. Throws for a frame that must
    // end the connection (not JSON, stale sequence, bad seal, no type).
    struct OpenedFrame {
        qint64 seq = 0;
        QJsonObject message;
        QString type;
    };
    static OpenedFrame openFrame(const QString &text, const SecureWebSocketSession *session,
                                 qint64 previousSeq);

    // State, for the controller's diagnostics and for tests.
    bool isStopped() const { return m_stopped; }
    bool isConnected() const { return m_channel != nullptr && m_session.has_value(); }
    bool hasPendingReconnect() const { return m_reconnectTimer != nullptr; }
    bool hasPingTimer() const { return m_pingTimer != nullptr; }
    bool isDisposed() const { return m_disposed; }
    qint64 sentSeq() const { return m_sentSeq; }
    qint64 receivedSeq() const { return m_receivedSeq; }
    const Timings &timings() const { return m_timings; }
    std::chrono::milliseconds silenceLimit() const;

Q_SIGNALS:
    // The broadcast event source: every listener sees every event.
    void events(const OstrelRealtimeEvent &event);
    // The event source was closed by dispose.
    void eventsClosed();

private:
    QCoro::Task<> _connect(quint64 generation);
    void _scheduleReconnect();
    // The periodic ping: the application message and a WebSocket ping.
    void ping();
    void _send(const QJsonObject &message);
    void _onWireMessage(const QString &text);
    void dropConnection(); // forgets channel, listener, ping and session
    void closeSocket(QWebSocket *socket);
    void cancelTimers();
    void onSilence();
    void emitEvent(const OstrelRealtimeEvent &event);
    bool current(quint64 generation) const { return !m_stopped && generation == m_generation; }

    QString m_baseUrl;
    SecureTransport *m_transport;
    Timings m_timings;

    QPointer<QWebSocket> m_channel;
    QPointer<QWebSocket> m_pendingSocket; // the socket of the attempt in flight
    QTimer *m_reconnectTimer = nullptr;
    QTimer *m_pingTimer = nullptr;
    // Restarted by every frame of the open connection. A member, not a
    // child: it lives exactly as long as the client.
    QTimer m_silenceTimer;
    bool m_stopped = true;
    bool m_handshakeInvalidated = false;
    bool m_disposed = false;
    qint64 m_sentSeq = 0;
    qint64 m_receivedSeq = 0;
    std::optional<SecureWebSocketSession> m_session;
    QString m_token;
    // Each start (and stop) opens a new generation; an attempt of an older
    // one keeps nothing of what it opened.
    quint64 m_generation = 0;
};
