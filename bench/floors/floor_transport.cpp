// The transport floor: what sealing, signing and opening a body costs at
// the least with OpenSSL's EVP interface. The contexts are prepared once
// (cipher and key, HMAC digest and key) and only restarted per body; each
// body still gets a fresh nonce, as a sealed body must. Signs the same
// header pieces as the transport, then the sealed body. Prints the best of
// five rounds' seconds per body for 1 KiB, 64 KiB and 1 MiB.
#include <QByteArray>
#include <QCoreApplication>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNonce = 12;
constexpr int kTag = 16;
volatile unsigned char g_sink;

unsigned char *bytes(QByteArray &data) {
    return reinterpret_cast<unsigned char *>(data.data());
}

const unsigned char *bytes(const QByteArray &data) {
    return reinterpret_cast<const unsigned char *>(data.constData());
}

class Floor {
public:
    explicit Floor(qsizetype size) : m_sealed(kNonce + size + kTag, '\0') {
        RAND_bytes(m_key, sizeof m_key);
        for (const char *part :
             {"POST", "/api/v1/ostrel/subscriptions?page=2&page_size=20", "6f1d0c4e9b2a47d8a1c3e5f7092b4d6e",
              "q0T3bX8yVn1kLm4pR7sW2uZa", "1797358382", "Jk2mN5pQ8rT1vX4yZ7aB0cDe"}) {
            m_header += part;
            m_header += '\0';
        }
        m_cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
        m_seal = EVP_CIPHER_CTX_new();
        m_open = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex2(m_seal, m_cipher, m_key, nullptr, nullptr);
        EVP_DecryptInit_ex2(m_open, m_cipher, m_key, nullptr, nullptr);
        m_mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        m_sign = EVP_MAC_CTX_new(m_mac);
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        EVP_MAC_init(m_sign, m_key, sizeof m_key, params);
    }
    ~Floor() {
        EVP_MAC_CTX_free(m_sign);
        EVP_MAC_free(m_mac);
        EVP_CIPHER_CTX_free(m_open);
        EVP_CIPHER_CTX_free(m_seal);
        EVP_CIPHER_free(m_cipher);
    }
    Floor(const Floor &) = delete;
    Floor &operator=(const Floor &) = delete;

    void run(const QByteArray &plain) {
        unsigned char *nonce = bytes(m_sealed);
        unsigned char *text = nonce + kNonce;
        unsigned char *tag = text + plain.size();
        int n = 0;
        RAND_bytes(nonce, kNonce);
        EVP_EncryptInit_ex2(m_seal, nullptr, nullptr, nonce, nullptr);
        EVP_EncryptUpdate(m_seal, text, &n, bytes(plain), int(plain.size()));
        EVP_EncryptFinal_ex(m_seal, tag, &n);
        EVP_CIPHER_CTX_ctrl(m_seal, EVP_CTRL_GCM_GET_TAG, kTag, tag);

        // A null key restarts the context with the key it was given.
        size_t length = 0;
        EVP_MAC_init(m_sign, nullptr, 0, nullptr);
        EVP_MAC_update(m_sign, bytes(m_header), size_t(m_header.size()));
        EVP_MAC_update(m_sign, bytes(m_sealed), size_t(m_sealed.size()));
        EVP_MAC_final(m_sign, m_digest, &length, sizeof m_digest);

        // Opened in place, as the sealed body is not needed after.
        EVP_DecryptInit_ex2(m_open, nullptr, nullptr, nonce, nullptr);
        EVP_DecryptUpdate(m_open, text, &n, text, int(plain.size()));
        EVP_CIPHER_CTX_ctrl(m_open, EVP_CTRL_GCM_SET_TAG, kTag, tag);
        g_sink = static_cast<unsigned char>(EVP_DecryptFinal_ex(m_open, text + n, &n) + m_digest[0]);
    }

private:
    unsigned char m_key[32];
    unsigned char m_digest[32];
    QByteArray m_header;
    QByteArray m_sealed;
    EVP_CIPHER *m_cipher = nullptr;
    EVP_CIPHER_CTX *m_seal = nullptr;
    EVP_CIPHER_CTX *m_open = nullptr;
    EVP_MAC *m_mac = nullptr;
    EVP_MAC_CTX *m_sign = nullptr;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    struct Case {
        int bytes;
        int iterations;
    };
    for (const Case c : {Case{1024, 20000}, Case{65536, 1000}, Case{1 << 20, 60}}) {
        QByteArray plain(c.bytes, Qt::Uninitialized);
        RAND_bytes(bytes(plain), c.bytes);
        Floor floor(plain.size());
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            const auto start = Clock::now();
            for (int i = 0; i < c.iterations; ++i)
                floor.run(plain);
            const std::chrono::duration<double> spent = Clock::now() - start;
            best = std::min(best, spent.count() / c.iterations);
        }
        std::printf("bytes=%d seconds_per_body=%.9g\n", c.bytes, best);
    }
    return 0;
}
