// Seal + sign + open through the transport's crypto, beside the floor of the
// same work done with raw EVP calls on the same buffers: one AES-256-GCM seal,
// one HMAC-SHA-256 over the signature input and one AES-256-GCM open.
#include "network/secure_transport_crypto.h"

#include <QByteArray>
#include <QString>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

const QString kMethod = QStringLiteral("POST");
const QString kPath = QStringLiteral("/api/v1/ostrel/subscriptions?page=2&page_size=20");
const QString kSession = QStringLiteral("6f1d0c4e9b2a47d8a1c3e5f7092b4d6e");
const QString kDevice = QStringLiteral("q0T3bX8yVn1kLm4pR7sW2uZa");
const QString kStamp = QStringLiteral("1797358382");
const QString kNonce = QStringLiteral("Jk2mN5pQ8rT1vX4yZ7aB0cDe");

volatile unsigned char g_sink;

double bestSecondsPerOp(const std::function<void()> &op, int iterations) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < iterations; ++i)
            op();
        const std::chrono::duration<double> spent = Clock::now() - start;
        best = std::min(best, spent.count() / iterations);
    }
    return best;
}

struct RawFloor {
    EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    unsigned char key[32];
    unsigned char iv[12];
    QByteArray sealed;
    QByteArray opened;
    QByteArray signatureInput;
    unsigned char tag[16];
    unsigned char digest[32];

    explicit RawFloor(const QByteArray &plain) {
        RAND_bytes(key, sizeof key);
        RAND_bytes(iv, sizeof iv);
        sealed.resize(plain.size());
        opened.resize(plain.size());
        for (const QString *part : {&kMethod, &kPath, &kSession, &kDevice, &kStamp, &kNonce}) {
            signatureInput += part->toUtf8();
            signatureInput += '\0';
        }
    }
    ~RawFloor() {
        EVP_CIPHER_free(cipher);
        EVP_MAC_free(mac);
    }

    void run(const QByteArray &plain) {
        int n = 0;
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex2(ctx, cipher, key, iv, nullptr);
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(sealed.data()), &n,
                          reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
        EVP_EncryptFinal_ex(ctx, tag, &n);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
        EVP_CIPHER_CTX_free(ctx);

        char sha[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha, 0),
                                     OSSL_PARAM_construct_end()};
        EVP_MAC_CTX *mctx = EVP_MAC_CTX_new(mac);
        size_t len = 0;
        EVP_MAC_init(mctx, key, sizeof key, params);
        EVP_MAC_update(mctx, reinterpret_cast<const unsigned char *>(signatureInput.constData()),
                       size_t(signatureInput.size()));
        EVP_MAC_update(mctx, reinterpret_cast<const unsigned char *>(sealed.constData()),
                       size_t(sealed.size()));
        EVP_MAC_final(mctx, digest, &len, sizeof digest);
        EVP_MAC_CTX_free(mctx);

        ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex2(ctx, cipher, key, iv, nullptr);
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(opened.data()), &n,
                          reinterpret_cast<const unsigned char *>(sealed.constData()), int(sealed.size()));
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag);
        g_sink = static_cast<unsigned char>(EVP_DecryptFinal_ex(ctx, tag, &n));
        EVP_CIPHER_CTX_free(ctx);
    }
};

} // namespace

int main() {
    struct Case {
        const char *name;
        int bytes;
        int iterations;
        double target;
    };
    const Case cases[] = {
        {"1 KiB", 1024, 20000, 0.50}, {"64 KiB", 65536, 1000, 0.0}, {"1 MiB", 1 << 20, 60, 0.85}};
    const QByteArray key = SecureTransportCrypto::randomBytes(32);
    bool allMet = true;
    std::printf("%-8s %14s %14s %8s %s\n", "body", "transport MB/s", "floor MB/s", "ratio", "target");
    for (const Case &c : cases) {
        const QByteArray plain = SecureTransportCrypto::randomBytes(c.bytes);
        RawFloor floor(plain);
        const double floorTime = bestSecondsPerOp([&] { floor.run(plain); }, c.iterations);
        const double transportTime = bestSecondsPerOp(
            [&] {
                // As a request and its answer go: seal and sign the body, then open
                // the sealed bytes the way an answer is opened (in its own buffer).
                QByteArray sealed = SecureTransportCrypto::encrypt(plain, key);
                const QString signature = SecureTransportCrypto::signature(sealed, kDevice, key, kMethod,
                                                                           kNonce, kPath, kSession, kStamp);
                const QByteArray opened = SecureTransportCrypto::decrypt(std::move(sealed), key);
                g_sink = static_cast<unsigned char>(opened.size() + signature.size());
            },
            c.iterations);
        const double ratio = floorTime / transportTime;
        const double mb = c.bytes / 1e6;
        const bool met = ratio >= c.target;
        allMet = allMet && met;
        char target[32] = "-";
        if (c.target > 0)
            std::snprintf(target, sizeof target, ">= %.0f%% %s", c.target * 100, met ? "met" : "MISSED");
        std::printf("%-8s %14.1f %14.1f %7.1f%% %s\n", c.name, mb / transportTime, mb / floorTime,
                    ratio * 100, target);
    }
    return allMet ? 0 : 1;
}
