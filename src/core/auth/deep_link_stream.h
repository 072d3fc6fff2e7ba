#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// Addresses that the operating system hands to the running program (links of
// the "corvella" scheme and, where routed, the HTTPS login hosts). The host
// feeds it; listeners subscribe to its signals.
class DeepLinkStream : public QObject {
    Q_OBJECT
public:
    explicit DeepLinkStream(QObject *parent = nullptr);

    // The process-wide stream the host feeds.
    static DeepLinkStream *instance();

    void deliver(const QUrl &link);
    // A link as text (a command-line argument); one that does not parse is
    // reported as a stream error.
    void deliverText(const QString &text);
    void reportError(const QString &error);

Q_SIGNALS:
    void linkReceived(const QUrl &link);
    void linkError(const QString &error);
};
