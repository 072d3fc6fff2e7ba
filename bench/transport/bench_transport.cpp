// Seal + sign + open through the transport's crypto, beside the floor of the
// same work (bench/floors/floor_transport: its own program, OpenSSL's EVP
// contexts prepared once): one AES-256-GCM seal, one HMAC-SHA-256 over the
// signature input and the sealed body, one AES-256-GCM open.
#include "common/bench_common.h"
#include "network/secure_transport_crypto.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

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

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    struct Case {
        const char *name;
        int bytes;
        int iterations;
        double target; // share of the floor's speed; 0: printed, not a goal
    };
    const Case cases[] = {
        {"1 KiB", 1024, 20000, 0.50}, {"64 KiB", 65536, 1000, 0.0}, {"1 MiB", 1 << 20, 60, 0.85}};
    // Held as the transport holds a session key.
    const SessionKey key = SessionKey::random(SecureTransportCrypto::kKeyBytes);
    // Floor and transport take turns three times, then the floor once more,
    // so that load on the machine hits both alike; each side's best counts.
    std::vector<double> floorTimes(std::size(cases), 1e9);
    std::vector<double> transportTimes(std::size(cases), 1e9);
    const auto runFloorOnce = [&] {
        const std::optional<QByteArray> out = bench::runFloor(QStringLiteral("floor_transport"));
        if (!out)
            return false;
        for (const QByteArray &line : out->split('\n')) {
            const auto bytes = bench::field(line, "bytes");
            const auto seconds = bench::field(line, "seconds_per_body");
            for (size_t i = 0; i < std::size(cases); ++i)
                if (bytes && seconds && int(*bytes) == cases[i].bytes)
                    floorTimes[i] = std::min(floorTimes[i], *seconds);
        }
        return true;
    };
    for (int turn = 0; turn < 3; ++turn) {
        if (!runFloorOnce())
            return 2;
        for (size_t i = 0; i < std::size(cases); ++i) {
            const QByteArray plain = SecureTransportCrypto::randomBytes(cases[i].bytes);
            transportTimes[i] =
                std::min(transportTimes[i],
                         bestSecondsPerOp(
                             [&] {
                                 // As a request and its answer go: seal and sign the body, then open
                                 // the sealed bytes the way an answer is opened (in its own buffer).
                                 QByteArray sealed = SecureTransportCrypto::encrypt(plain, key);
                                 const QString signature = SecureTransportCrypto::signature(
                                     sealed, kDevice, key, kMethod, kNonce, kPath, kSession, kStamp);
                                 const QByteArray opened =
                                     SecureTransportCrypto::decrypt(std::move(sealed), key);
                                 g_sink = static_cast<unsigned char>(opened.size() + signature.size());
                             },
                             cases[i].iterations));
        }
    }
    if (!runFloorOnce())
        return 2;
    std::printf("%-8s %14s %14s %8s\n", "body", "transport MB/s", "floor MB/s", "share");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const double mb = cases[i].bytes / 1e6;
        std::printf("%-8s %14.1f %14.1f %7.1f%%\n", cases[i].name, mb / transportTimes[i], mb / floorTimes[i],
                    floorTimes[i] / transportTimes[i] * 100);
    }
    bench::Goals goals;
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].target <= 0)
            continue;
        const QByteArray what =
            QByteArray("transport at ") + cases[i].name + ", share of the prepared EVP floor";
        goals.judge(what.constData(), floorTimes[i] / transportTimes[i] * 100, cases[i].target * 100, " %",
                    true);
    }
    return goals.exitCode();
}
