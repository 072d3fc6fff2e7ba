/*
 * Seals and opens message bodies with AES-256-GCM, signs them with HMAC-SHA-256, and wraps a
 * symmetric key for an RSA public key read from PEM, all through OpenSSL. A SessionKey owns its
 * byte buffer and, at the right length, contexts keyed once; copy assignment shares those contexts
 * but duplicates the buffer. The encrypt, decrypt and signature overloads taking a SessionKey use
 * its contexts and fall back to the raw-byte overloads, which key a context per call. Both routes
 * meet in sealWith, openWith and macWith, so the output format is the same either way. Failures
 * surface as exceptions, not as empty results.
 */
#include "network/secure_transport_crypto.h"

#include "network/transport_errors.h"

#include <QStringEncoder>
#include <QStringList>

#include <atomic>
#include <cstring>

#include <openssl/asn1.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

namespace {

// Takes the oldest entry of OpenSSL's error queue and drops the rest, so a later failure cannot
// report a leftover from this one. The fallback text is used when OpenSSL queued nothing.
QString openSslError(const char *fallback) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QString::fromLatin1(fallback);
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    return QString::fromLatin1(buffer);
}

[[noreturn]] void failInternal(const char *what) {
    throw CryptoFormatError(openSslError(what));
}

// Algorithms fetched once per process; fetching per call costs more than a
// small seal.
EVP_CIPHER *aesGcm() {
    static EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

EVP_MAC *hmac() {
    static EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

// A context with the digest already chosen, copied per key: choosing the
// digest by name each time costs more than signing a small request.
EVP_MAC_CTX *hmacPrototype() {
    static EVP_MAC_CTX *const prototype = [] {
        EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(hmac());
        // A writable array, because the parameter constructor takes a non-const char pointer; the
        // length 0 makes OpenSSL measure the string itself.
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        // On failure the prototype stays null for the rest of the process, so users of
        // hmacPrototype() test for null before they duplicate it.
        if (ctx && EVP_MAC_CTX_set_params(ctx, params) != 1) {
            EVP_MAC_CTX_free(ctx);
            ctx = nullptr;
        }
        return ctx;
    }();
    return prototype;
}

// Owns the context of a single call and frees it even when sealWith or openWith throws. The
// pointer may be null after a failed allocation; those two functions check for that.
struct CipherCtx {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// OpenSSL reads the AES key through a bare pointer and is never told its length, so a shorter key
// would make it read past the end of the buffer. This check must come before any such call.
void requireKey(QByteArrayView key) {
    if (key.size() != SecureTransportCrypto::kKeyBytes)
        throw CryptoFormatError(QStringLiteral("AES-256 key must be 32 bytes"));
}

const unsigned char *bytes(const QByteArray &data) {
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytes(QByteArray &data) {
    return reinterpret_cast<unsigned char *>(data.data());
}

const unsigned char *bytes(QByteArrayView data) {
    return reinterpret_cast<const unsigned char *>(data.data());
}

// Joins the base64 lines between the BEGIN and END markers and decodes them, so the lines "MIIB"
// and "IjAN" become "MIIBIjAN" first. The label after the dashes is not looked at, reading stops
// at the first END, and text with no markers is taken as bare base64. Trimming also removes the
// carriage return of CRLF files.
QByteArray derFromPem(const QString &pem) {
    QByteArray body;
    bool sawMarker = false;
    for (const QString &line : pem.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("-----"))) {
            sawMarker = true;
            if (trimmed.startsWith(QLatin1String("-----END")))
                break;
            continue;
        }
        if (sawMarker || !trimmed.isEmpty())
            body += trimmed.toLatin1();
    }
    // Strict decoding: a foreign character fails the parse instead of being skipped, which would
    // yield different DER bytes.
    auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw CryptoFormatError(QStringLiteral("Invalid PEM: the base64 body does not decode"));
    return decoded.decoded;
}

// Owns the stack and its elements. Pointers taken with sk_ASN1_TYPE_value borrow from it, so it
// must outlive them.
struct SequenceAny {
    ASN1_SEQUENCE_ANY *items = nullptr;
    ~SequenceAny() { sk_ASN1_TYPE_pop_free(items, ASN1_TYPE_free); }
};

// Parses one DER SEQUENCE into its elements. Returns false when the DER is a
// valid object that is not a SEQUENCE; throws when it does not parse at all.
bool parseSequence(const unsigned char *der, long length, SequenceAny &out) {
    const unsigned char *cursor = der;
    long contentLength = 0;
    int tag = 0;
    int tagClass = 0;
    const int info = ASN1_get_object(&cursor, &contentLength, &tag, &tagClass, length);
    // Bit 0x80 is how ASN1_get_object reports an error, including a declared length that runs past
    // the input.
    if (info & 0x80)
        throw CryptoFormatError(openSslError("ASN.1 parse error"));
    // A DER SEQUENCE starts with byte 0x30: universal class, constructed bit 0x20, tag 16. A SET,
    // 0x31, parses but returns false here.
    if (tag != V_ASN1_SEQUENCE || tagClass != V_ASN1_UNIVERSAL || !(info & V_ASN1_CONSTRUCTED))
        return false;
    // ASN1_get_object moved the cursor past the header, while the d2i call needs it back at the
    // tag byte.
    cursor = der;
    out.items = d2i_ASN1_SEQUENCE_ANY(nullptr, &cursor, length);
    if (!out.items)
        throw CryptoFormatError(openSslError("ASN.1 parse error"));
    return true;
}

struct Bignum {
    BIGNUM *bn = nullptr;
    ~Bignum() { BN_free(bn); }
};

std::atomic<SessionKey::WipeObserver> g_wipeObserver{nullptr};
// Counts Contexts objects between construction and destruction, so a test can tell whether
// dropping the last key freed them.
std::atomic<int> g_liveContexts{0};

} // namespace

// Contexts keyed once with a session key; used on the one thread of the
// transport, one body at a time.
struct SessionKey::Contexts {
    // Sealing and opening need a context each, because an EVP cipher context is set up for one
    // direction and would have to be keyed again to switch.
    EVP_CIPHER_CTX *seal = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX *open = EVP_CIPHER_CTX_new();
    EVP_MAC_CTX *mac = hmacPrototype() ? EVP_MAC_CTX_dup(hmacPrototype()) : nullptr;

    Contexts() { g_liveContexts.fetch_add(1); }
    ~Contexts() {
        // Freeing a context wipes the key schedule it holds.
        EVP_MAC_CTX_free(mac);
        EVP_CIPHER_CTX_free(open);
        EVP_CIPHER_CTX_free(seal);
        g_liveContexts.fetch_sub(1);
    }
    // A copied struct would free the same three OpenSSL contexts twice.
    Contexts(const Contexts &) = delete;
    Contexts &operator=(const Contexts &) = delete;
};

SessionKey::SessionKey(QByteArrayView bytes) {
    if (!bytes.isEmpty())
        m_bytes = QByteArray(bytes.data(), bytes.size()); // a buffer of its own
    // Must follow the copy of the bytes, since the contexts are keyed from m_bytes.
    makeContexts();
}

// Adopts contexts that exist already instead of keying new ones. They must have been keyed with
// these same bytes: nothing here compares them, and the crypto overloads use the contexts, not the
// bytes, when both are present.
SessionKey::SessionKey(QByteArrayView bytes, std::shared_ptr<Contexts> contexts)
    : m_contexts(std::move(contexts)) {
    if (!bytes.isEmpty())
        m_bytes = QByteArray(bytes.data(), bytes.size());
}

// Runs the key setup once for each of the three contexts, leaving out the nonce, which differs per
// body. A key of another length gets no contexts and is not an error here; the AES functions
// reject it later through requireKey.
void SessionKey::makeContexts() {
    if (m_bytes.size() != SecureTransportCrypto::kKeyBytes)
        return;
    auto contexts = std::make_shared<Contexts>();
    const auto *key = reinterpret_cast<const unsigned char *>(m_bytes.constData());
    if (!contexts->seal || !contexts->open || !contexts->mac ||
        EVP_EncryptInit_ex2(contexts->seal, aesGcm(), key, nullptr, nullptr) != 1 ||
        EVP_DecryptInit_ex2(contexts->open, aesGcm(), key, nullptr, nullptr) != 1 ||
        EVP_MAC_init(contexts->mac, key, size_t(m_bytes.size()), nullptr) != 1) {
        // Without them each body keys contexts of its own, as a view does.
        ERR_clear_error();
        return;
    }
    // Assigned only after all three are keyed, so a non-null m_contexts means each of them is
    // ready. The SessionKey overloads rely on this and test just the one pointer.
    m_contexts = std::move(contexts);
}

// Wipes the old key first, then makes a deep copy of the bytes. Sharing the buffer in Qt's usual
// way would let reset() on one key zero the other. The self-assignment test keeps reset() from
// erasing the source.
SessionKey &SessionKey::operator=(const SessionKey &other) {
    if (this != &other) {
        reset();
        if (!other.isEmpty())
            m_bytes = QByteArray(other.m_bytes.constData(), other.m_bytes.size());
        m_contexts = other.m_contexts;
    }
    return *this;
}

SessionKey &SessionKey::operator=(SessionKey &&other) noexcept {
    if (this != &other) {
        reset();
        // After reset() both members are empty, so the swaps leave the source empty and no second
        // copy of the key remains.
        m_bytes.swap(other.m_bytes);
        m_contexts.swap(other.m_contexts);
    }
    return *this;
}

SessionKey SessionKey::random(int length) {
    SessionKey key;
    key.m_bytes = QByteArray(length, Qt::Uninitialized);
    if (length > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(key.m_bytes.data()), length) != 1)
        failInternal("secure random source failed");
    // Comes after the random fill; contexts made earlier would be keyed with uninitialised bytes.
    key.makeContexts();
    return key;
}

int SessionKey::liveContextsForTesting() {
    return g_liveContexts.load();
}

void SessionKey::reset() noexcept {
    // Done before the early return, so the contexts go even when the byte buffer is empty.
    m_contexts.reset(); // the last holder frees them
    if (m_bytes.isEmpty())
        return;
    // The buffer is not shared (see the class), so data() does not detach.
    OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size()));
    // Called after the cleanse and before the buffer is released, so the observer sees the zeroed
    // bytes. An empty key does not trigger it.
    if (const WipeObserver observer = g_wipeObserver.load())
        observer(m_bytes);
    m_bytes = QByteArray();
}

// CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not show
// how many leading bytes match. It needs equal lengths, hence the size test first; two empty keys
// are equal.
bool operator==(const SessionKey &a, const SessionKey &b) {
    return a.size() == b.size() && (a.isEmpty() || CRYPTO_memcmp(a.m_bytes.constData(), b.m_bytes.constData(),
                                                                 size_t(a.size())) == 0);
}

void SessionKey::setWipeObserverForTesting(WipeObserver observer) {
    g_wipeObserver.store(observer);
}

void SecureTransportCrypto::PublicKeyDeleter::operator()(evp_pkey_st *key) const {
    EVP_PKEY_free(key);
}

QByteArray SecureTransportCrypto::randomBytes(int length) {
    QByteArray out(length, Qt::Uninitialized);
    if (length > 0 && RAND_bytes(bytes(out), length) != 1)
        failInternal("secure random source failed");
    return out;
}

// Base64 with the URL alphabet and no padding, so the token fits in a header or URL unescaped. 16
// bytes are 128 bits, at 6 bits a character 22 characters.
QString SecureTransportCrypto::randomToken(int byteCount) {
    return QString::fromLatin1(
        randomBytes(byteCount).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

namespace {

// Seals with `ctx`. Given a key, the context is keyed with it; without one,
// it was keyed before and only gets this body's nonce.
QByteArray sealWith(EVP_CIPHER_CTX *ctx, const unsigned char *key, const QByteArray &plain,
                    const QByteArray &additionalData) {
    using Crypto = SecureTransportCrypto;
    // Layout: nonce, cipher text, tag. GCM cipher text is as long as the plain text, so the size
    // is known up front, and an empty body still yields a nonce and a tag.
    QByteArray out(Crypto::kNonceBytes + plain.size() + Crypto::kTagBytes, Qt::Uninitialized);
    unsigned char *nonce = bytes(out);
    // Each body draws a new nonce. Reusing one under the same key breaks both the secrecy and the
    // authentication of GCM.
    if (RAND_bytes(nonce, Crypto::kNonceBytes) != 1)
        failInternal("secure random source failed");

    int written = 0;
    // Null cipher and key leave the key schedule in place; only the nonce is set and the message
    // state starts afresh.
    if (!ctx || EVP_EncryptInit_ex2(ctx, key ? aesGcm() : nullptr, key, nonce, nullptr) != 1)
        failInternal("AES-GCM init failed");
    // A null output pointer marks the input as additional data: authenticated but not encrypted.
    // It has to be fed before the text.
    if (!additionalData.isEmpty() &&
        EVP_EncryptUpdate(ctx, nullptr, &written, bytes(additionalData), int(additionalData.size())) != 1)
        failInternal("AES-GCM additional data failed");
    unsigned char *cipherText = nonce + Crypto::kNonceBytes;
    if (!plain.isEmpty() &&
        EVP_EncryptUpdate(ctx, cipherText, &written, bytes(plain), int(plain.size())) != 1)
        failInternal("AES-GCM encrypt failed");
    int tail = 0;
    if (EVP_EncryptFinal_ex(ctx, cipherText + plain.size(), &tail) != 1)
        failInternal("AES-GCM finish failed");
    // The tag exists only once the final call has run, so these two steps cannot be swapped.
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, Crypto::kTagBytes, cipherText + plain.size()) != 1)
        failInternal("AES-GCM tag failed");
    return out;
}

// Opens with `ctx`, keyed as in sealWith, in the sealed buffer itself: the
// plain text overwrites the cipher text, so a large answer costs no second
// buffer.
QByteArray openWith(EVP_CIPHER_CTX *ctx, const unsigned char *key, QByteArray &&sealed,
                    const QByteArray &additionalData) {
    using Crypto = SecureTransportCrypto;
    // Not negative, because the decrypt functions run requireSealed before they come here.
    const qsizetype plainLength = sealed.size() - Crypto::kNonceBytes - Crypto::kTagBytes;
    unsigned char *base = bytes(sealed); // detaches a shared buffer once
    unsigned char nonce[Crypto::kNonceBytes];
    unsigned char tag[Crypto::kTagBytes];
    std::memcpy(nonce, base, Crypto::kNonceBytes);
    std::memcpy(tag, base + Crypto::kNonceBytes + plainLength, Crypto::kTagBytes);
    unsigned char *text = base + Crypto::kNonceBytes;

    int written = 0;
    if (!ctx || EVP_DecryptInit_ex2(ctx, key ? aesGcm() : nullptr, key, nonce, nullptr) != 1)
        failInternal("AES-GCM init failed");
    if (!additionalData.isEmpty() &&
        EVP_DecryptUpdate(ctx, nullptr, &written, bytes(additionalData), int(additionalData.size())) != 1)
        failInternal("AES-GCM additional data failed");
    // Input and output are the same address, which GCM permits because each byte is replaced in
    // place.
    if (plainLength > 0 && EVP_DecryptUpdate(ctx, text, &written, text, int(plainLength)) != 1)
        failInternal("AES-GCM decrypt failed");
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, Crypto::kTagBytes, tag) != 1)
        failInternal("AES-GCM tag failed");
    int tail = 0;
    // The tag is compared here, so until this succeeds the text in the buffer is unverified and
    // must not be used. A wrong key, other additional data or a changed byte all end in this
    // branch. The sealed bytes are already overwritten, so the same buffer cannot be tried again
    // with another key.
    if (EVP_DecryptFinal_ex(ctx, text + plainLength, &tail) != 1) {
        // Clears the queue so that the next openSslError() does not report this mismatch as its
        // own cause.
        ERR_clear_error();
        throw CipherAuthenticationError(QStringLiteral("AES-GCM authentication failed"));
    }
    // The tag is cut first, while offsets still count from the start of the buffer; then the nonce
    // is dropped from the front.
    sealed.truncate(Crypto::kNonceBytes + plainLength);
    sealed.remove(0, Crypto::kNonceBytes); // moves the start, no copy
    return std::move(sealed);
}

// A body of exactly nonce plus tag passes: it is a sealed empty text. Anything shorter would give
// openWith a negative length.
void requireSealed(const QByteArray &sealed) {
    if (sealed.size() < SecureTransportCrypto::kNonceBytes + SecureTransportCrypto::kTagBytes)
        throw CryptoFormatError(QStringLiteral("AES-GCM payload is too short"));
}

// HMAC-SHA-256 over several pieces without joining them first: a large body
// is never copied just to be signed. Given a key, `ctx` is keyed with it;
// without one, it was keyed before and starts again.
QByteArray macWith(EVP_MAC_CTX *ctx, const QByteArrayView *key,
                   std::initializer_list<QByteArrayView> pieces) {
    QByteArray out(32, Qt::Uninitialized);
    size_t outLength = 0;
    // Init without a key restarts the computation under the key already set. It is needed for
    // every body, since the context still carries the finished state of the one before.
    bool ok = key ? EVP_MAC_init(ctx, bytes(*key), size_t(key->size()), nullptr) == 1
                  : EVP_MAC_init(ctx, nullptr, 0, nullptr) == 1;
    for (QByteArrayView piece : pieces) {
        ok = ok && EVP_MAC_update(ctx, reinterpret_cast<const unsigned char *>(piece.data()),
                                  size_t(piece.size())) == 1;
    }
    ok = ok && EVP_MAC_final(ctx, bytes(out), &outLength, size_t(out.size())) == 1;
    if (!ok || outLength != 32)
        failInternal("HMAC failed");
    return out;
}

QByteArray hmacPieces(QByteArrayView key, std::initializer_list<QByteArrayView> pieces) {
    EVP_MAC_CTX *ctx = hmacPrototype() ? EVP_MAC_CTX_dup(hmacPrototype()) : nullptr;
    if (!ctx)
        failInternal("HMAC init failed");
    // Frees the duplicated context even when macWith throws.
    const std::unique_ptr<EVP_MAC_CTX, void (*)(EVP_MAC_CTX *)> owner(ctx, EVP_MAC_CTX_free);
    return macWith(ctx, &key, pieces);
}

// method, path, session id, device id, time stamp, nonce, each ending in a
// NUL byte; the sealed body follows them.
QByteArray signatureHeader(const QString &method, const QString &path, const QString &sessionId,
                           const QString &deviceId, const QString &timestamp, const QString &nonce) {
    const QString *parts[] = {&method, &path, &sessionId, &deviceId, &timestamp, &nonce};
    qsizetype capacity = 0;
    for (const QString *part : parts)
        capacity += part->size() * 3 + 1; // UTF-8 needs at most 3 bytes per UTF-16 unit
    // Allocates for the worst case once and trims afterwards. "GET" reserves 3 * 3 + 1 = 10 bytes
    // and uses 4. A surrogate pair takes 4 bytes of the 6 reserved for its two units.
    QByteArray header(capacity, Qt::Uninitialized);
    char *cursor = header.data();
    QStringEncoder utf8(QStringEncoder::Utf8);
    for (const QString *part : parts) {
        cursor = utf8.appendToBuffer(cursor, *part);
        *cursor++ = '\0';
    }
    header.truncate(cursor - header.constData());
    return header;
}

} // namespace

QByteArray SecureTransportCrypto::encrypt(const QByteArray &plain, QByteArrayView key,
                                          const QByteArray &additionalData) {
    requireKey(key);
    CipherCtx c;
    return sealWith(c.ctx, bytes(key), plain, additionalData);
}

QByteArray SecureTransportCrypto::encrypt(const QByteArray &plain, const SessionKey &key,
                                          const QByteArray &additionalData) {
    requireKey(key.bytes());
    // No contexts means keying failed for an otherwise valid key; the raw-byte overload then gives
    // output of the same format, only slower.
    if (!key.m_contexts)
        return encrypt(plain, key.bytes(), additionalData);
    return sealWith(key.m_contexts->seal, nullptr, plain, additionalData);
}

QByteArray SecureTransportCrypto::decrypt(const QByteArray &sealed, QByteArrayView key,
                                          const QByteArray &additionalData) {
    // The temporary shares the caller's buffer until openWith writes to it and detaches, so the
    // caller's sealed bytes stay intact.
    return decrypt(QByteArray(sealed), key, additionalData);
}

QByteArray SecureTransportCrypto::decrypt(QByteArray &&sealed, QByteArrayView key,
                                          const QByteArray &additionalData) {
    requireSealed(sealed);
    requireKey(key);
    CipherCtx c;
    return openWith(c.ctx, bytes(key), std::move(sealed), additionalData);
}

QByteArray SecureTransportCrypto::decrypt(const QByteArray &sealed, const SessionKey &key,
                                          const QByteArray &additionalData) {
    return decrypt(QByteArray(sealed), key, additionalData);
}

QByteArray SecureTransportCrypto::decrypt(QByteArray &&sealed, const SessionKey &key,
                                          const QByteArray &additionalData) {
    // Contexts exist only for a key of the right length, so the length check is needed only on the
    // fallback, which makes it itself.
    if (!key.m_contexts)
        return decrypt(std::move(sealed), key.bytes(), additionalData);
    requireSealed(sealed);
    return openWith(key.m_contexts->open, nullptr, std::move(sealed), additionalData);
}

// Returns 64 lower-case hex digits over the header fields and the sealed body, not the plain text.
// The parameters are not in signing order, and swapped strings would still compile. For method
// GET, path /a, session s, device d, time stamp 1 and nonce n, the header is 4 + 3 + 2 + 2 + 2 + 2
// = 15 bytes, followed by the body.
QString SecureTransportCrypto::signature(const QByteArray &sealedBody, const QString &deviceId,
                                         QByteArrayView key, const QString &method, const QString &nonce,
                                         const QString &path, const QString &sessionId,
                                         const QString &timestamp) {
    const QByteArray header = signatureHeader(method, path, sessionId, deviceId, timestamp, nonce);
    return QString::fromLatin1(hmacPieces(key, {header, sealedBody}).toHex());
}

QString SecureTransportCrypto::signature(const QByteArray &sealedBody, const QString &deviceId,
                                         const SessionKey &key, const QString &method, const QString &nonce,
                                         const QString &path, const QString &sessionId,
                                         const QString &timestamp) {
    if (!key.m_contexts)
        return signature(sealedBody, deviceId, key.bytes(), method, nonce, path, sessionId, timestamp);
    const QByteArray header = signatureHeader(method, path, sessionId, deviceId, timestamp, nonce);
    return QString::fromLatin1(macWith(key.m_contexts->mac, nullptr, {header, sealedBody}).toHex());
}

// Unwraps a SubjectPublicKeyInfo: an outer SEQUENCE whose second element is a BIT STRING, which in
// turn holds a SEQUENCE of modulus and exponent. The key is then rebuilt from those two numbers
// alone.
SecureTransportCrypto::PublicKey SecureTransportCrypto::_parsePublicKey(const QString &pem) {
    const QByteArray der = derFromPem(pem);

    SequenceAny outer;
    if (!parseSequence(bytes(der), long(der.size()), outer) || sk_ASN1_TYPE_num(outer.items) < 2)
        throw CryptoFormatError(QStringLiteral("Invalid RSA public key"));

    // The algorithm identifier (first element) is not examined.
    const ASN1_TYPE *payload = sk_ASN1_TYPE_value(outer.items, 1);
    // A bare PKCS#1 key, whose outer SEQUENCE holds the modulus and exponent directly, fails here
    // because its second element is an INTEGER. The type is tested before the union member is
    // read.
    if (ASN1_TYPE_get(payload) != V_ASN1_BIT_STRING || ASN1_STRING_length(payload->value.bit_string) <= 0)
        throw CryptoFormatError(QStringLiteral("Invalid RSA public key payload"));

    const ASN1_BIT_STRING *bits = payload->value.bit_string;
    SequenceAny params;
    bool isSequence = false;
    try {
        isSequence = parseSequence(ASN1_STRING_get0_data(bits), ASN1_STRING_length(bits), params);
    } catch (const CryptoFormatError &) {
        // Bytes that do not parse are treated like a wrong shape, so both give the same message
        // below.
        isSequence = false;
    }
    if (!isSequence || sk_ASN1_TYPE_num(params.items) != 2)
        throw CryptoFormatError(QStringLiteral("Invalid RSA key parameters"));

    const ASN1_TYPE *modulus = sk_ASN1_TYPE_value(params.items, 0);
    const ASN1_TYPE *exponent = sk_ASN1_TYPE_value(params.items, 1);
    if (ASN1_TYPE_get(modulus) != V_ASN1_INTEGER || ASN1_TYPE_get(exponent) != V_ASN1_INTEGER)
        throw CryptoFormatError(QStringLiteral("Invalid RSA integer parameters"));

    Bignum n, e;
    n.bn = ASN1_INTEGER_to_BN(modulus->value.integer, nullptr);
    e.bn = ASN1_INTEGER_to_BN(exponent->value.integer, nullptr);
    if (!n.bn || !e.bn)
        throw CryptoFormatError(QStringLiteral("Invalid RSA integer parameters"));

    // The builder keeps only references to n and e until OSSL_PARAM_BLD_to_param copies them, so
    // both must live at least that long.
    OSSL_PARAM_BLD *builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM *keyParams = nullptr;
    if (builder && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, n.bn) == 1 &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, e.bn) == 1)
        keyParams = OSSL_PARAM_BLD_to_param(builder);
    OSSL_PARAM_BLD_free(builder);

    EVP_PKEY *key = nullptr;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    const bool ok = keyParams && ctx && EVP_PKEY_fromdata_init(ctx) == 1 &&
                    EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, keyParams) == 1;
    // Released before the result is checked, so the throw below leaks neither; both free functions
    // accept null.
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(keyParams);
    if (!ok)
        throw CryptoFormatError(openSslError("Invalid RSA integer parameters"));
    return PublicKey(key);
}

// Encrypts the key with RSA-OAEP, using SHA-256 for the label hash and for MGF1; the decrypting
// side must use the same pair. With a 2048-bit modulus the output is 256 bytes and the input may
// be at most 256 - 2 * 32 - 2 = 190 bytes, so a 32-byte key fits.
QByteArray SecureTransportCrypto::encryptSessionKey(QByteArrayView key, const QString &pem) {
    PublicKey publicKey = _parsePublicKey(pem);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, publicKey.get(), nullptr);
    size_t length = 0;
    QByteArray out;
    bool ok = ctx && EVP_PKEY_encrypt_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) == 1 &&
              EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha256()) == 1 &&
              EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha256()) == 1 &&
              EVP_PKEY_encrypt(ctx, nullptr, &length, bytes(key), size_t(key.size())) == 1;
    if (ok) {
        // The call with a null output only reported the largest possible size. The second call
        // writes the data and sets the actual length, to which the buffer is then cut.
        out.resize(qsizetype(length));
        ok = EVP_PKEY_encrypt(ctx, bytes(out), &length, bytes(key), size_t(key.size())) == 1;
        out.resize(qsizetype(length));
    }
    EVP_PKEY_CTX_free(ctx);
    if (!ok)
        failInternal("RSA-OAEP encryption failed");
    return out;
}
