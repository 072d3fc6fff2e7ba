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

    // How the server certificate differs from the usual one (tests of trust).
    struct ServerOptions {
        QByteArray subjectAltNames = "IP:127.0.0.1,DNS:localhost";
        long notBeforeSeconds = -3600; // from now
        long notAfterSeconds = 60L * 60 * 24 * 30;
        // Signed by an intermediate CA that the CA signed; the server
        // certificate's PEM then holds both, its own first.
        bool viaIntermediate = false;
    };

    static DevCertificates generate();
    static DevCertificates generate(const ServerOptions &options);

    // ca.pem, server.pem, server.key, service_private.pem, service_public.pem
    bool saveTo(const QString &directory, QString *error = nullptr) const;
    static bool loadFrom(const QString &directory, DevCertificates *out, QString *error = nullptr);
};
