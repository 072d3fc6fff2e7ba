#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <utility>

struct evp_pkey_st;

// Secret key bytes that are wiped (OPENSSL_cleanse) when the holder lets go
// of them: on reset, assignment and destruction. The buffer is never shared
// with another QByteArray, so the bytes wiped are the only copy; a copy of
// the holder is a deep one and wipes its own. Callers see the bytes as a view.
//
// A key of the cipher's length also holds OpenSSL contexts already keyed
// with it, so that each body is not keyed afresh. Copies share them; the
// last holder to let go frees them, and OpenSSL wipes their key schedules
// as it does. They never outlive the last copy of the bytes.
class SessionKey {
public:
    SessionKey() = default;
    explicit SessionKey(QByteArrayView bytes);
    SessionKey(const SessionKey &other) : SessionKey(other.bytes(), other.m_contexts) {}
    SessionKey(SessionKey &&other) noexcept
        : m_bytes(std::exchange(other.m_bytes, {})), m_contexts(std::move(other.m_contexts)) {}
    SessionKey &operator=(const SessionKey &other);
    SessionKey &operator=(SessionKey &&other) noexcept;
    ~SessionKey() { reset(); }

    // A fresh key from the secure random source.
    static SessionKey random(int length);

    void reset() noexcept;
    QByteArrayView bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // In constant time for keys of one length.
    friend bool operator==(const SessionKey &a, const SessionKey &b);
    friend bool operator!=(const SessionKey &a, const SessionKey &b) { return !(a == b); }

    // Tests: called with each buffer just after it is wiped, before it is freed.
    using WipeObserver = void (*)(QByteArrayView wiped);
    static void setWipeObserverForTesting(WipeObserver observer);
    // Tests: how many sets of keyed contexts are alive in the process.
    static int liveContextsForTesting();

private:
    friend class SecureTransportCrypto;
    struct Contexts;
    SessionKey(QByteArrayView bytes, std::shared_ptr<Contexts> contexts);
    void makeContexts();

    QByteArray m_bytes;
    std::shared_ptr<Contexts> m_contexts;
};

// The transport's cryptography, on OpenSSL 3 EVP. Stateless but for the
// contexts a SessionKey holds; all operations throw CryptoFormatError /
// CipherAuthenticationError on bad input.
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
    // Keys are taken as views so that a SessionKey's bytes are never copied.
    static QByteArray encrypt(const QByteArray &plain, QByteArrayView key,
                              const QByteArray &additionalData = {});
    static QByteArray decrypt(const QByteArray &sealed, QByteArrayView key,
                              const QByteArray &additionalData = {});
    // Opens in the sealed buffer itself.
    static QByteArray decrypt(QByteArray &&sealed, QByteArrayView key, const QByteArray &additionalData = {});
    // The same with a held key: its keyed contexts are used when it has them.
    static QByteArray encrypt(const QByteArray &plain, const SessionKey &key,
                              const QByteArray &additionalData = {});
    static QByteArray decrypt(const QByteArray &sealed, const SessionKey &key,
                              const QByteArray &additionalData = {});
    static QByteArray decrypt(QByteArray &&sealed, const SessionKey &key,
                              const QByteArray &additionalData = {});

    // RSA-OAEP (SHA-256 digest and MGF1, empty label) of the session key.
    static QByteArray encryptSessionKey(QByteArrayView key, const QString &pem);

    // HMAC-SHA-256 over the envelope's signature input, as 64 lower-case hex digits.
    static QString signature(const QByteArray &sealedBody, const QString &deviceId, QByteArrayView key,
                             const QString &method, const QString &nonce, const QString &path,
                             const QString &sessionId, const QString &timestamp);
    static QString signature(const QByteArray &sealedBody, const QString &deviceId, const SessionKey &key,
                             const QString &method, const QString &nonce, const QString &path,
                             const QString &sessionId, const QString &timestamp);

    // SubjectPublicKeyInfo PEM holding an RSA key.
    static PublicKey _parsePublicKey(const QString &pem);

    // base64url without padding.
    static QString randomToken(int byteCount);
};
