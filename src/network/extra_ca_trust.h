#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// CAs trusted in addition to the system's (a development CA).
//
// Qt loads the system's roots only while a configuration's CA list is left
// as it is: adding one CA to it makes that list the whole trust. So these
// CAs stay out of the configuration. A peer that the system's roots do not
// verify reports its errors, and those are ignored only when its chain,
// verified here against these CAs alone, is valid now, for a TLS server and
// for the host that was asked for.
class ExtraCaTrust {
public:
    ExtraCaTrust() = default;
    explicit ExtraCaTrust(QList<QSslCertificate> certificates);

    void add(const QList<QSslCertificate> &certificates);
    bool isEmpty() const { return m_certificates.isEmpty(); }
    const QList<QSslCertificate> &certificates() const { return m_certificates; }

    // `chain` is the peer's, its own certificate first; `host` as the URL
    // names it (a name or an IP address).
    bool verifies(const QList<QSslCertificate> &chain, const QString &host) const;

private:
    QList<QSslCertificate> m_certificates;
};
