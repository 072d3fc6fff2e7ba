#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct evp_pkey_st;

// The transport's cryptography, on OpenSSL 3 EVP. Stateless; all operations
// throw CryptoFormatError / CipherAuthenticationError on bad input.
class SecureTransportCrypto {
public:
    static constexpr int kNonceBytes = 12;
    static constexpr int kTagBytes = 16;
    static constexpr int kKeyBytes = 32;

    struct PublicKeyDeleter {
        void operator()(evp_pkey_st *key) const;
    };
    using PublicKey = std::unique_ptr<evp_pkey_st, PublicKeyDeleter>;

    // Cryptographically secure random bytes.
    static QByteArray randomBytes(int length);

    // nonce(12) || ciphertext || tag(16), AES-256-GCM under a 32-byte key.
    static QByteArray encrypt(const QByteArray &plain, const QByteArray &key,
                              const QByteArray &additionalData = {});
    static QByteArray decrypt(const QByteArray &sealed, const QByteArray &key,
                              const QByteArray &additionalData = {});
    // Opens in the sealed buffer itself.
    static QByteArray decrypt(QByteArray &&sealed, const QByteArray &key,
                              const QByteArray &additionalData = {});

    // RSA-OAEP (SHA-256 digest and MGF1, empty label) of the session key.
    static QByteArray encryptSessionKey(const QByteArray &key, const QString &pem);

    // HMAC-SHA-256 over the envelope's signature input, as 64 lower-case hex digits.
    static QString signature(const QByteArray &sealedBody, const QString &deviceId, const QByteArray &key,
                             const QString &method, const QString &nonce, const QString &path,
                             const QString &sessionId, const QString &timestamp);

    // HMAC-SHA-256 of raw bytes.
    static QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);

    // SubjectPublicKeyInfo PEM holding an RSA key.
    static PublicKey parsePublicKey(const QString &pem);

    // base64url without padding.
    static QString randomToken(int byteCount);
};
