#pragma once

#include <QByteArray>
#include <QString>

// Key material of the dev service, made fresh (never committed): a test CA,
// a TLS certificate for 127.0.0.1/localhost signed by it, and the service's
// RSA key pair for the key exchange. All PEM.
struct DevCertificates {
    QByteArray caCertificatePem;
    QByteArray serverCertificatePem;
    QByteArray serverKeyPem;
    QByteArray servicePrivateKeyPem;
    QByteArray servicePublicKeyPem; // SubjectPublicKeyInfo

    static DevCertificates generate();

    // ca.pem, server.pem, server.key, service_private.pem, service_public.pem
    bool saveTo(const QString &directory, QString *error = nullptr) const;
    static bool loadFrom(const QString &directory, DevCertificates *out, QString *error = nullptr);
};
