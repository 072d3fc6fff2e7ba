/*
 * Builds a small certificate set with OpenSSL: a root CA, a server certificate signed by it
 * directly or through an issuing CA, and a separate RSA key pair for the service. generate() works
 * from the root down, because each certificate needs its issuer's certificate and key, and keeps
 * only the PEM text. A failed check there throws std::runtime_error, while saveTo() and loadFrom()
 * return false and fill the optional error string. Those two share five file names, which must
 * change together.
 */
#include "dev_certificates.h"

#include <QDir>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace {

// The free function is a template argument, so the deleter needs no state. A null pointer is never
// passed to it, so a failed key generation can be held and then tested.
template <typename T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char *what) {
    if (!ok)
        throw std::runtime_error(what);
}

// The BIO owns the memory behind `data`; QByteArray copies it, so the result outlives the BIO that
// the callers free on return.
QByteArray bioBytes(BIO *bio) {
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(length));
}

// With a null cipher the PEM is not encrypted, so it loads without a passphrase.
QByteArray privateKeyPem(EVP_PKEY *key) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "write key");
    return bioBytes(bio.get());
}

QByteArray publicKeyPem(EVP_PKEY *key) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_PUBKEY(bio.get(), key) == 1, "write public key");
    return bioBytes(bio.get());
}

QByteArray certificatePem(X509 *cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), cert) == 1, "write certificate");
    return bioBytes(bio.get());
}

// The context supplies the keys behind "hash" and "keyid": the subject's public key must already
// be set, and an issuer must already carry its own key identifier.
void addExtension(X509 *cert, X509 *issuer, int nid, const char *value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // X509_add_ext stores a copy at the end (-1), so the extension is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A CA takes the options' validity only; a server certificate their names too.
Cert makeCertificate(EVP_PKEY *subjectKey, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey,
                     long serial, bool isCa, const DevCertificates::ServerOptions &options = {}) {
    Cert cert(X509_new());
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Both limits are offsets in seconds from now; a negative one lies in the past.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), options.notBeforeSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), options.notAfterSeconds);
    X509_set_pubkey(cert.get(), subjectKey);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName),
                               -1, -1, 0);
    // Without an issuer the certificate names itself, which makes it a self-signed root.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509 *issuerCert = issuer ? issuer : cert.get();
    if (isCa) {
        // No path length is given, so the root may have an issuing CA below it.
        addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
        // An issuing CA names its CA's key: every set's CA has the same name.
        if (issuer)
            addExtension(cert.get(), issuerCert, NID_authority_key_identifier, "keyid");
    } else {
        addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), issuerCert, NID_key_usage, "critical,digitalSignature,keyAgreement");
        addExtension(cert.get(), issuerCert, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), issuerCert, NID_subject_alt_name, options.subjectAltNames.constData());
        addExtension(cert.get(), issuerCert, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers every field and extension set above.
    // X509_sign returns the signature's size, or 0 on failure.
    check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "sign certificate");
    return cert;
}

bool writeFile(const QString &path, const QByteArray &data, bool secret, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Access is narrowed to the owner while the file is still empty, before the key is written.
    if (secret)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(data);
    return true;
}

bool readFile(const QString &path, QByteArray *out, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    *out = file.readAll();
    return true;
}

} // namespace

DevCertificates DevCertificates::generate() {
    return generate(ServerOptions());
}

// Only the server certificate receives `options`; the CAs keep the default validity.
DevCertificates DevCertificates::generate(const ServerOptions &options) {
    // EC keys keep TLS set-up fast; the service key must be RSA for OAEP.
    PKey caKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    PKey serverKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    PKey serviceKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)));
    check(caKey && serverKey && serviceKey, "key generation");

    Cert ca = makeCertificate(caKey.get(), "ostrel dev CA", nullptr, caKey.get(), 1, true);
    // Stays null for a direct chain, and `intermediate` with it; the steps below test that to pick
    // the issuer.
    PKey intermediateKey(options.viaIntermediate ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
                                                 : nullptr);
    Cert intermediate(
        options.viaIntermediate
            ? makeCertificate(intermediateKey.get(), "ostrel dev issuing CA", ca.get(), caKey.get(), 3, true)
            : nullptr);
    // With viaIntermediate set, the chain is root (serial 1), issuing CA (3), server (2);
    // otherwise the root signs the server certificate itself.
    Cert server = makeCertificate(serverKey.get(), "127.0.0.1", intermediate ? intermediate.get() : ca.get(),
                                  intermediate ? intermediateKey.get() : caKey.get(), 2, false, options);

    DevCertificates out;
    out.caCertificatePem = certificatePem(ca.get());
    out.serverCertificatePem = certificatePem(server.get());
    // The server's own certificate must come first, then its issuer, as TLS sends the chain. The
    // root is left out: clients get it from ca.pem.
    if (intermediate)
        out.serverCertificatePem += certificatePem(intermediate.get());
    out.serverKeyPem = privateKeyPem(serverKey.get());
    out.servicePrivateKeyPem = privateKeyPem(serviceKey.get());
    out.servicePublicKeyPem = publicKeyPem(serviceKey.get());
    return out;
}

// Writing stops at the first failure, so files written before it remain and `error` describes that
// one.
bool DevCertificates::saveTo(const QString &directory, QString *error) const {
    QDir().mkpath(directory);
    const QDir dir(directory);
    return writeFile(dir.filePath(QStringLiteral("ca.pem")), caCertificatePem, false, error) &&
           writeFile(dir.filePath(QStringLiteral("server.pem")), serverCertificatePem, false, error) &&
           writeFile(dir.filePath(QStringLiteral("server.key")), serverKeyPem, true, error) &&
           writeFile(dir.filePath(QStringLiteral("service_private.pem")), servicePrivateKeyPem, true,
                     error) &&
           writeFile(dir.filePath(QStringLiteral("service_public.pem")), servicePublicKeyPem, false, error);
}

// Fields are filled in order up to the first unreadable file, so after a false return `out` may
// hold part of a set.
bool DevCertificates::loadFrom(const QString &directory, DevCertificates *out, QString *error) {
    const QDir dir(directory);
    return readFile(dir.filePath(QStringLiteral("ca.pem")), &out->caCertificatePem, error) &&
           readFile(dir.filePath(QStringLiteral("server.pem")), &out->serverCertificatePem, error) &&
           readFile(dir.filePath(QStringLiteral("server.key")), &out->serverKeyPem, error) &&
           readFile(dir.filePath(QStringLiteral("service_private.pem")), &out->servicePrivateKeyPem, error) &&
           readFile(dir.filePath(QStringLiteral("service_public.pem")), &out->servicePublicKeyPem, error);
}
