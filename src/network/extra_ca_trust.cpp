#include "network/extra_ca_trust.h"

#include <QHostAddress>
#include <QUrl>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

struct X509Free {
    void operator()(X509 *cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// The OpenSSL backend's own X509 behind a certificate, shared: decoding the
// DER again would parse the key anew, which costs more than the check.
// Another backend has none, and nothing is trusted then.
X509Ptr toX509(const QSslCertificate &certificate) {
    auto *cert = static_cast<X509 *>(certificate.handle());
    if (!cert || X509_up_ref(cert) != 1)
        return nullptr;
    return X509Ptr(cert);
}

} // namespace

ExtraCaTrust::ExtraCaTrust(QList<QSslCertificate> certificates) : m_certificates(std::move(certificates)) {}

void ExtraCaTrust::add(const QList<QSslCertificate> &certificates) {
    m_certificates += certificates;
}

bool ExtraCaTrust::verifies(const QList<QSslCertificate> &chain, const QString &host) const {
    if (m_certificates.isEmpty() || chain.isEmpty() || host.isEmpty())
        return false;
    const std::unique_ptr<X509_STORE, void (*)(X509_STORE *)> store(X509_STORE_new(), X509_STORE_free);
    if (!store)
        return false;
    for (const QSslCertificate &ca : m_certificates) {
        const X509Ptr cert = toX509(ca);
        // The store takes its own reference.
        if (!cert || X509_STORE_add_cert(store.get(), cert.get()) != 1)
            return false;
    }
    const X509Ptr leaf = toX509(chain.first());
    const std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509) *)> untrusted(
        sk_X509_new_null(), [](STACK_OF(X509) * certs) { sk_X509_pop_free(certs, X509_free); });
    if (!leaf || !untrusted)
        return false;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        X509Ptr cert = toX509(chain.at(i));
        if (!cert || sk_X509_push(untrusted.get(), cert.get()) <= 0)
            return false;
        static_cast<void>(cert.release()); // the stack owns it now
    }
    const std::unique_ptr<X509_STORE_CTX, void (*)(X509_STORE_CTX *)> context(X509_STORE_CTX_new(),
                                                                              X509_STORE_CTX_free);
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return false;
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    // An IP address is matched against the certificate's addresses, a name
    // against its names (in their ASCII form, as certificates carry them).
    // An empty name would turn the check off, so it is refused first.
    bool named = false;
    if (!QHostAddress(host).isNull()) {
        named = X509_VERIFY_PARAM_set1_ip_asc(param, host.toLatin1().constData()) == 1;
    } else if (const QByteArray ace = QUrl::toAce(host); !ace.isEmpty()) {
        named = X509_VERIFY_PARAM_set1_host(param, ace.constData(), size_t(ace.size())) == 1;
    }
    return named && X509_verify_cert(context.get()) == 1;
}
