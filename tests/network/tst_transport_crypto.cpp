// Crypto primitives and diagnostics of the secure transport, without a network.
#include "await_sync.h"
#include "base/config/preferences_store.h"
#include "dev_certificates.h"
#include "network/secure_transport.h"
#include "network/secure_transport_crypto.h"
#include "network/transport_errors.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {

// The tests check sealing, signing, session key wrapping, public key parsing and log masking, each
// against a value worked out independently where one can be had: fixed bytes, the openssl command
// line, or a direct OpenSSL private key operation. The helpers here build repeatable inputs, among
// them hand-assembled DER structures that break in one chosen place. Slots ending in _data supply
// the rows for the slot of the same name. The tests share only the certificates made at the start,
// so they do not depend on each other's order.
QByteArray patternBytes(int size) {
    QByteArray out(size, Qt::Uninitialized);
    // 31 is odd, so the low byte runs through all 256 values before it repeats: 7, 38, 69 and so
    // on. A shifted or swapped block therefore shows up in a comparison.
    for (int i = 0; i < size; ++i)
        out[i] = char(i * 31 + 7);
    return out;
}

// JSON written with ' for ", so that fragments cut mid-string stay readable.
QByteArray json(const char *text) {
    // Each ' is turned into a quote, so the text passed in cannot contain an apostrophe of its
    // own.
    return QByteArray(text).replace('\'', '"');
}

QByteArray fixedKey() {
    // 32 bytes, the key length of AES-256. Each call builds a new array, so changing one result
    // does not affect the next.
    return QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
}

// DER helpers for hand-made SubjectPublicKeyInfo shapes.
QByteArray der(char tag, const QByteArray &content) {
    QByteArray out(1, tag);
    const int n = int(content.size());
    // DER lengths below 128 take one byte. Longer ones start with a byte giving the number of
    // length bytes that follow: 200 becomes 81 c8, and 300 becomes 82 01 2c. Two length bytes are
    // the most written here, so content must stay within 65535 bytes.
    if (n < 0x80) {
        out += char(n);
    } else if (n < 0x100) {
        out += char(0x81);
        out += char(n);
    } else {
        out += char(0x82);
        out += char(n >> 8);
        out += char(n & 0xff);
    }
    return out + content;
}

QString pem(const QByteArray &derBytes) {
    // The base64 goes out as one line between the markers, without wrapping.
    return QStringLiteral("-----BEGIN PUBLIC KEY-----\n") + QString::fromLatin1(derBytes.toBase64()) +
           QStringLiteral("\n-----END PUBLIC KEY-----\n");
}

QByteArray rsaPrivateDecrypt(const QByteArray &privatePem, const QByteArray &block) {
    // The BIO reads straight from the array's memory without copying it. Once the key is parsed it
    // no longer needs the BIO, which can be freed at once.
    BIO *bio = BIO_new_mem_buf(privatePem.constData(), int(privatePem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
    QByteArray out(512, '\0');
    // On the way in this is the room in the buffer, on the way out the length of the plain text.
    // 512 bytes are enough for keys up to 4096 bits.
    size_t length = size_t(out.size());
    // The padding settings are only accepted after the decrypt operation is initialised, and the
    // chain stops at the first step that fails. Hash and mask function are both set to SHA-256,
    // since OpenSSL would otherwise use SHA-1 and the block would not open.
    const bool ok = EVP_PKEY_decrypt_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) == 1 &&
                    EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha256()) == 1 &&
                    EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha256()) == 1 &&
                    EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char *>(out.data()), &length,
                                     reinterpret_cast<const unsigned char *>(block.constData()),
                                     size_t(block.size())) == 1;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    // A failure gives an empty array, which cannot equal the 32-byte key the caller compares it
    // with.
    return ok ? out.left(qsizetype(length)) : QByteArray();
}

} // namespace

class TransportCryptoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before the tests, so the key generation is paid for a single
    // time.
    void initTestCase() { m_certificates = DevCertificates::generate(); }

    void sealOpenRoundTrip_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("aad");
        QTest::newRow("empty") << 0 << QByteArray();
        QTest::newRow("one byte") << 1 << QByteArray();
        QTest::newRow("1 KiB") << 1024 << QByteArray();
        // The literal is split before the 5 because "\05" would be read as one octal escape and
        // not as a NUL followed by a digit.
        static constexpr char kAad[] = "sid\0app-to-server\0"
                                       "5"; // with its inner NULs
        // The explicit size keeps the inner NULs, where the plain constructor would stop at the
        // first one. The 1 taken off is the literal's own terminator.
        QTest::newRow("64 KiB with aad") << 65536 << QByteArray(kAad, sizeof kAad - 1);
        QTest::newRow("aad only") << 0 << QByteArray("header");
    }
    void sealOpenRoundTrip() {
        QFETCH(int, size);
        QFETCH(QByteArray, aad);
        const QByteArray plain = patternBytes(size);
        const QByteArray sealed = SecureTransportCrypto::encrypt(plain, fixedKey(), aad);
        // GCM does not pad, so the sealed form is longer by exactly the 12-byte nonce and the
        // 16-byte tag; an empty body seals to 28 bytes.
        QCOMPARE(sealed.size(), size + 28);
        QCOMPARE(SecureTransportCrypto::decrypt(sealed, fixedKey(), aad), plain);
        // Opening a shared buffer must leave the caller's copy sealed.
        QCOMPARE(SecureTransportCrypto::decrypt(sealed, fixedKey(), aad), plain);
        QByteArray owned = sealed;
        // Detaching gives `owned` a buffer nobody else holds, so the moved-in call covers the
        // unshared case, the opposite of the two calls above.
        owned.detach();
        QCOMPARE(SecureTransportCrypto::decrypt(std::move(owned), fixedKey(), aad), plain);
        // A fresh nonce every time.
        QVERIFY(SecureTransportCrypto::encrypt(plain, fixedKey(), aad).left(12) != sealed.left(12));

        // A held key seals and opens with its keyed contexts, body after
        // body, exactly as the bytes do.
        const SessionKey held(fixedKey());
        QCOMPARE(SecureTransportCrypto::decrypt(sealed, held, aad), plain);
        // Several rounds on the same key show that one sealing leaves nothing behind that would
        // change the next. Bytes and held key are mixed on purpose: what one form seals the other
        // must open.
        for (int round = 0; round < 3; ++round) {
            const QByteArray again = SecureTransportCrypto::encrypt(plain, held, aad);
            QCOMPARE(again.size(), size + 28);
            QVERIFY(again.left(12) != sealed.left(12));
            QCOMPARE(SecureTransportCrypto::decrypt(again, fixedKey(), aad), plain);
            // The temporary is an rvalue, yet its buffer is still shared with `again`.
            QCOMPARE(SecureTransportCrypto::decrypt(QByteArray(again), held, aad), plain);
        }
    }

    // A failed open leaves a held key's contexts fit for the next body.
    void heldKeyWorksOnAfterAFailure() {
        const SessionKey held(fixedKey());
        const QByteArray plain = patternBytes(100);
        const QByteArray aad("sid");
        QByteArray tampered = SecureTransportCrypto::encrypt(plain, held, aad);
        // The last byte belongs to the tag, so the cipher text itself is left intact.
        tampered[tampered.size() - 1] = char(tampered.at(tampered.size() - 1) ^ 1);
        QVERIFY_THROWS_EXCEPTION(CipherAuthenticationError,
                                 SecureTransportCrypto::decrypt(tampered, held, aad));
        const QByteArray sealed = SecureTransportCrypto::encrypt(plain, held, aad);
        // Here the payload is untouched and only the additional data differs, so the failure comes
        // from another input of the tag.
        QVERIFY_THROWS_EXCEPTION(CipherAuthenticationError,
                                 SecureTransportCrypto::decrypt(sealed, held, QByteArray("other")));
        // 27 bytes is one short of nonce plus tag, so this is refused for its form and not for its
        // tag.
        QVERIFY_THROWS_EXCEPTION(CryptoFormatError, SecureTransportCrypto::decrypt(sealed.left(27), held));
        // The same payload that was just refused under other additional data must open now, after
        // three failures on this key. The line below repeats the check without additional data.
        QCOMPARE(SecureTransportCrypto::decrypt(sealed, held, aad), plain);
        QCOMPARE(SecureTransportCrypto::decrypt(SecureTransportCrypto::encrypt(plain, held), held), plain);
    }

    // The keyed contexts are shared by copies and go with the last holder,
    // so no key schedule outlives the key's bytes.
    void keyedContextsGoWithTheLastHolder() {
        // The counter is not tied to one key, so the test compares with its starting value and not
        // with zero.
        const int before = SessionKey::liveContextsForTesting();
        {
            SessionKey key(fixedKey());
            QCOMPARE(SessionKey::liveContextsForTesting(), before + 1);
            SessionKey copy = key;
            SessionKey moved = std::move(copy);
            SessionKey assigned;
            assigned = moved;
            QCOMPARE(SessionKey::liveContextsForTesting(), before + 1);
            // After these two resets `assigned` is the only holder left, as `copy` was emptied by
            // the move. The count must therefore stay up until the assignment below.
            key.reset();
            moved.reset();
            QCOMPARE(SessionKey::liveContextsForTesting(), before + 1);
            assigned = SessionKey();
            QCOMPARE(SessionKey::liveContextsForTesting(), before);

            // Only a key of the cipher's length is keyed into contexts.
            const SessionKey shortKey(QByteArray(16, 'k'));
            QCOMPARE(SessionKey::liveContextsForTesting(), before);
            QVERIFY_THROWS_EXCEPTION(CryptoFormatError, SecureTransportCrypto::encrypt("x", shortKey));
            // HMAC takes keys of any length, so a key too short for the cipher must still sign,
            // with the same result as its plain bytes.
            QCOMPARE(
                SecureTransportCrypto::signature({}, "d", shortKey, "GET", "n", "/", "s", "1"),
                SecureTransportCrypto::signature({}, "d", QByteArray(16, 'k'), "GET", "n", "/", "s", "1"));
            // A key made by random() is of full length and is counted too; the end of the scope
            // has to bring the count back down.
            const SessionKey fresh = SessionKey::random(SecureTransportCrypto::kKeyBytes);
            QCOMPARE(SessionKey::liveContextsForTesting(), before + 1);
        }
        QCOMPARE(SessionKey::liveContextsForTesting(), before);
    }

    // Any one bit changed anywhere in the nonce, cipher text, tag, additional
    // data or key fails authentication.
    void everyTamperedBitFails() {
        const QByteArray aad("sid\0server-to-app\0"
                             "7",
                             20);
        const QByteArray plain = patternBytes(100);
        const QByteArray sealed = SecureTransportCrypto::encrypt(plain, fixedKey(), aad);
        QCOMPARE(SecureTransportCrypto::decrypt(sealed, fixedKey(), aad), plain);
        const auto region = [&](qsizetype at) {
            // With 100 bytes of plain text the payload has 128: bytes 0 to 11 are the nonce, 12 to
            // 111 the cipher text and 112 to 127 the tag.
            if (at < SecureTransportCrypto::kNonceBytes)
                return "nonce";
            return at < sealed.size() - SecureTransportCrypto::kTagBytes ? "cipher text" : "tag";
        };
        // Which of the three inputs is changed, and where.
        const auto check = [&](int which, qsizetype at, int bit) {
            // Fresh copies for each call, so exactly one bit differs from the good inputs and
            // changes do not pile up.
            QByteArray changed[] = {sealed, aad, fixedKey()};
            changed[which][at] = char(changed[which][at] ^ (1 << bit));
            try {
                SecureTransportCrypto::decrypt(changed[0], changed[2], changed[1]);
            } catch (const CipherAuthenticationError &) {
                return true;
            }
            qWarning("opened with bit %d of %s byte %lld changed", bit,
                     which == 0   ? region(at)
                     : which == 1 ? "additional data"
                                  : "key",
                     qlonglong(at));
            return false;
        };
        // 128, 20 and 32 bytes, which makes 180 times 8, or 1440, attempts to open.
        const qsizetype sizes[] = {sealed.size(), aad.size(), fixedKey().size()};
        for (int which = 0; which < 3; ++which) {
            for (qsizetype at = 0; at < sizes[which]; ++at) {
                for (int bit = 0; bit < 8; ++bit)
                    QVERIFY(check(which, at, bit));
            }
        }
    }

    // Every shorter form of a sealed payload, cut at its end or its start, is
    // refused: below nonce and tag as malformed, from there by its tag.
    void everyTruncationFails() {
        const QByteArray sealed = SecureTransportCrypto::encrypt(patternBytes(100), fixedKey());
        const qsizetype smallest = SecureTransportCrypto::kNonceBytes + SecureTransportCrypto::kTagBytes;
        // The length stops one short of the full payload, at 127 of 128 bytes, because the whole
        // payload would open.
        for (qsizetype length = 0; length < sealed.size(); ++length) {
            for (const QByteArray &cut : {sealed.left(length), sealed.right(length)}) {
                // The split lies at 28: a cut of 27 bytes has no room for nonce and tag, while one
                // of 28 can be taken apart, with an empty cipher text, and gets as far as the tag
                // check.
                if (length < smallest)
                    QVERIFY_THROWS_EXCEPTION(CryptoFormatError,
                                             SecureTransportCrypto::decrypt(cut, fixedKey()));
                else
                    QVERIFY_THROWS_EXCEPTION(CipherAuthenticationError,
                                             SecureTransportCrypto::decrypt(cut, fixedKey()));
            }
        }
    }

    // The holder's bytes are its own: copies are deep, and every buffer it
    // lets go of is zeroed in place first.
    void sessionKeyWipesEachBufferItLetsGo() {
        // Static because the observer lambda captures nothing and can only reach such variables.
        // They outlive a call of this test, hence the clearing below.
        static QList<QByteArray> wiped; // each wiped buffer as it was just after the wipe
        static QList<const char *> wipedAt;
        wiped.clear();
        wipedAt.clear();
        SessionKey::setWipeObserverForTesting([](QByteArrayView bytes) {
            // The bytes are copied out during the callback, since the buffer may be gone
            // afterwards. The address is kept only for comparison and is not read through later.
            wiped.append(bytes.toByteArray());
            wipedAt.append(bytes.data());
        });
        const QByteArray source = fixedKey();
        {
            SessionKey key(source);
            const char *at = key.bytes().data();
            QVERIFY(at != source.constData()); // not shared with the caller's array
            QVERIFY(key.bytes() == source);

            SessionKey copy = key;
            QVERIFY(copy.bytes().data() != at);
            QVERIFY(copy == key);
            const char *copyAt = copy.bytes().data();
            SessionKey moved = std::move(copy);
            QVERIFY(copy.isEmpty());
            QVERIFY(moved.bytes().data() == copyAt); // the buffer moved, no second one
            // Up to here there has been one copy and one move, and neither lets go of a buffer, so
            // nothing may have been wiped yet.
            QVERIFY(wipedAt.isEmpty());

            // Assignment lets go of the old bytes; the emptied temporary has none.
            moved = SessionKey(QByteArray(32, 'n'));
            QVERIFY(wipedAt == QList<const char *>{copyAt});
            key.reset();
            QVERIFY(key.isEmpty());
            // The order matters too: first the buffer replaced by the assignment, then the one
            // given up by reset().
            QVERIFY(wipedAt == (QList<const char *>{copyAt, at}));
        }
        // The observer stays in place until the scope has closed; taken out earlier, it would miss
        // the wipe done by the destructor.
        SessionKey::setWipeObserverForTesting(nullptr);
        QCOMPARE(wipedAt.size(), 3); // `moved` at the end of its scope
        // The comparison covers the length as well, so a wipe that reached only part of the 32
        // bytes would fail.
        for (const QByteArray &bytes : std::as_const(wiped))
            QCOMPARE(bytes, QByteArray(32, '\0'));
        QCOMPARE(source, fixedKey()); // the caller's copy is not the holder's to wipe
    }

    void shortPayloadIsAFormatError() {
        // A plain try block is used because the message is checked too, not just the type. QFAIL
        // ends the test if nothing is thrown.
        try {
            SecureTransportCrypto::decrypt(QByteArray(27, 'x'), fixedKey());
            QFAIL("no error");
        } catch (const CryptoFormatError &error) {
            QCOMPARE(error.message(), QStringLiteral("AES-GCM payload is too short"));
        }
        // 28 bytes is the smallest payload: it parses and then fails its tag.
        QVERIFY_THROWS_EXCEPTION(CipherAuthenticationError,
                                 SecureTransportCrypto::decrypt(QByteArray(28, 'x'), fixedKey()));
    }

    // A published AES-256-GCM vector (zero key, zero 96-bit IV, one zero block),
    // so the layout nonce||ciphertext||tag is checked against an outside source.
    void opensKnownGcmVector() {
        // 12 bytes of nonce, 16 of cipher text and 16 of tag, 44 in all, which open to 16 bytes. A
        // round trip alone would not notice a changed order of the parts, as both directions would
        // change together.
        const QByteArray sealed = QByteArray(12, '\0') +
                                  QByteArray::fromHex("cea7403d4d606b6e074ec5d3baf39d18") +
                                  QByteArray::fromHex("d0d1c8a799996bf0265b98b5d48ab919");
        QCOMPARE(SecureTransportCrypto::decrypt(sealed, QByteArray(32, '\0')), QByteArray(16, '\0'));
        QCOMPARE(SecureTransportCrypto::decrypt(sealed, SessionKey(QByteArray(32, '\0'))),
                 QByteArray(16, '\0'));
    }

    void signatureMatchesOpenSslCommandLine_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("GET with query") << "GET"
                                        << "/api/v1/ostrel/feed?page=2&page_size=20" << QByteArray();
        QTest::newRow("GET without query") << "GET"
                                           << "/api/v1/ostrel/me" << QByteArray();
        QTest::newRow("POST with sealed body") << "POST"
                                               << "/api/v1/ostrel/subscriptions" << patternBytes(300);
        // The path is signed in its percent-encoded form, as given. The body starts with a NUL, so
        // its length is passed explicitly.
        QTest::newRow("non-ASCII path") << "DELETE"
                                        << "/api/v1/ostrel/feed/%E4%B8%AD" << QByteArray("\x00\x01", 2);
    }
    void signatureMatchesOpenSslCommandLine() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        // Without the tool there is nothing to compare with, so the rows are skipped and not
        // failed.
        if (openssl.isEmpty())
            QSKIP("openssl command line not installed");
        const QString session = QStringLiteral("sess-42");
        const QString device = QStringLiteral("dev_AbC-123");
        const QString stamp = QStringLiteral("1765000000");
        const QString nonce = QStringLiteral("nOnCe-xyz_0123456789abcd");

        QTemporaryDir dir;
        QFile input(dir.filePath(QStringLiteral("input.bin")));
        QVERIFY(input.open(QIODevice::WriteOnly));
        // This order is the signed layout. The NUL after each part keeps the borders fixed:
        // without it "ab" and "c" would give the same input as "a" and "bc".
        for (const QString &part : {method, path, session, device, stamp, nonce}) {
            input.write(part.toUtf8());
            input.write(QByteArray(1, '\0'));
        }
        // The body comes last and has no NUL after it, since nothing follows that it would have to
        // be told apart from.
        input.write(body);
        // Closing writes out what is still buffered; openssl reads the file by name and would
        // otherwise see it incomplete.
        input.close();

        QProcess process;
        process.start(openssl, {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-mac"),
                                QStringLiteral("HMAC"), QStringLiteral("-macopt"),
                                QStringLiteral("hexkey:") + QString::fromLatin1(fixedKey().toHex()),
                                input.fileName()});
        QVERIFY(process.waitForFinished(10000));
        // The digest is the last field after a space; what stands before it, such as the file
        // name, is dropped.
        const QString expected =
            QString::fromLatin1(process.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), -1);
        // SHA-256 gives 32 bytes, or 64 hex digits. This catches an openssl call that printed
        // nothing or something else before its output is used as the expected value.
        QCOMPARE(expected.size(), 64);

        // The arguments are not in the order in which they are signed, and most share one type, so
        // the compiler would not notice two of them swapped.
        const QString actual =
            SecureTransportCrypto::signature(body, device, fixedKey(), method, nonce, path, session, stamp);
        QCOMPARE(actual, expected);
        // A held key's keyed context starts again for each signature.
        const SessionKey held(fixedKey());
        // The second round would differ if the context still held input from the first.
        for (int round = 0; round < 2; ++round)
            QCOMPARE(
                SecureTransportCrypto::signature(body, device, held, method, nonce, path, session, stamp),
                expected);
    }

    void sessionKeyDecryptsWithServicePrivateKey() {
        const QByteArray key = SecureTransportCrypto::randomBytes(32);
        const QByteArray block = SecureTransportCrypto::encryptSessionKey(
            key, QString::fromLatin1(m_certificates.servicePublicKeyPem));
        QCOMPARE(block.size(), 256); // one block as long as the 2048-bit modulus
        // Opened with OpenSSL directly and not with the tested code, so this also pins down the
        // padding and both hashes that the other side must use.
        QCOMPARE(rsaPrivateDecrypt(m_certificates.servicePrivateKeyPem, block), key);
    }

    void publicKeyStructureErrors_data() {
        QTest::addColumn<QString>("pemText");
        QTest::addColumn<QString>("message");
        // The tags used in these rows are 0x30 for a sequence, 0x02 for an integer, 0x03 for a bit
        // string, 0x04 for an octet string, 0x05 for null and 0x06 for an object identifier.
        const QByteArray algorithm =
            der(0x30, der(0x06, QByteArray::fromHex("2a864886f70d010101")) + der(0x05, {}));
        // DER integers are signed, so a value whose first byte has its top bit set needs the 00 in
        // front to stay positive.
        const QByteArray integer = der(0x02, QByteArray::fromHex("00c3"));
        const QByteArray rsaParams = der(0x30, integer + der(0x02, QByteArray::fromHex("010001")));
        // The rows go deeper step by step: each is well formed up to the point it breaks, so the
        // expected message shows which check was reached.
        QTest::newRow("not a sequence") << pem(integer) << "Invalid RSA public key";
        QTest::newRow("one element") << pem(der(0x30, algorithm)) << "Invalid RSA public key";
        QTest::newRow("second not a bit string")
            << pem(der(0x30, algorithm + der(0x04, rsaParams))) << "Invalid RSA public key payload";
        // The first byte of a bit string tells how many bits of its last byte are unused. Here
        // that byte stands alone, with no key behind it.
        QTest::newRow("bit string without content")
            << pem(der(0x30, algorithm + der(0x03, QByteArray(1, 0)))) << "Invalid RSA public key payload";
        QTest::newRow("three parameters")
            << pem(der(0x30,
                       algorithm + der(0x03, QByteArray(1, '\0') + der(0x30, integer + integer + integer))))
            << "Invalid RSA key parameters";
        // The wrapping is right, but it holds a bare integer where the sequence of modulus and
        // exponent belongs.
        QTest::newRow("parameters not a sequence")
            << pem(der(0x30, algorithm + der(0x03, QByteArray(1, '\0') + integer)))
            << "Invalid RSA key parameters";
        QTest::newRow("exponent not an integer")
            << pem(der(0x30,
                       algorithm + der(0x03, QByteArray(1, '\0') + der(0x30, integer + der(0x04, "x")))))
            << "Invalid RSA integer parameters";
    }
    void publicKeyStructureErrors() {
        QFETCH(QString, pemText);
        QFETCH(QString, message);
        // Several rows share an exception type and differ only in the text, so the message has to
        // be compared.
        try {
            SecureTransportCrypto::_parsePublicKey(pemText);
            QFAIL("parsed");
        } catch (const CryptoFormatError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    // Two stages of decoding fail here: the first text is not base64 at all, while the second
    // decodes to a header that announces 65535 bytes with none following. Both must surface as the
    // same error type as a wrong structure.
    void undecodablePemFailsWithParserError() {
        QVERIFY_THROWS_EXCEPTION(CryptoFormatError, SecureTransportCrypto::_parsePublicKey(
                                                        QStringLiteral("-----BEGIN PUBLIC KEY-----\n"
                                                                       "!!!!\n-----END PUBLIC KEY-----")));
        // Valid base64 whose DER is cut short.
        QVERIFY_THROWS_EXCEPTION(
            CryptoFormatError, SecureTransportCrypto::_parsePublicKey(pem(QByteArray::fromHex("3082ffff"))));
    }

    void bodyPreview_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // Two bodies of 30 bytes on either side of the switch from text to binary: three control
        // bytes bring the hex form, two still count as text. The hex form gives the full length
        // but shows only the first 24 bytes.
        QByteArray three(30, 'a');
        three[2] = three[10] = three[20] = '\x01';
        QByteArray two(30, 'a');
        two[2] = two[10] = '\x01';
        QTest::newRow("empty") << QByteArray() << "<empty>";
        QTest::newRow("three control bytes is binary") << three
                                                       << "<binary bytes=30 head=61 61 01 61 61 61 61 61 61 "
                                                          "61 01 61 61 61 61 61 61 61 61 61 01 61 61 61>";
        QTest::newRow("two control bytes is text") << two << "aa?aaaaaaa?aaaaaaaaaaaaaaaaaaa";
        // Tab, line feed and carriage return pass through unchanged; the other control byte
        // becomes a question mark.
        QTest::newRow("tabs and newlines are text") << QByteArray("a\tb\nc\rd\x0b") << "a\tb\nc\rd?";
        QTest::newRow("malformed UTF-8") << QByteArray("ok\xff") << "ok?";
        QTest::newRow("session id and token masked")
            << QByteArray(R"({"session_id":"s3cr3t","expires_at":5,"access_token":"t0k"})")
            << R"({"session_id":"***","expires_at":5,"access_token":"***"})";
        // The mask replaces only the value. Line breaks, indents and the blank before the colon
        // must come out as they went in.
        QTest::newRow("blanks between tokens kept")
            << QByteArray("{\n  \"a\": [1, 2],\n  \"password\" : \"p w\"\n}")
            << "{\n  \"a\": [1, 2],\n  \"password\" : \"***\"\n}";
        // Identifiers keep their first and last character, so "abcdef" shows as a***f. A secret
        // key hides its whole value, even if that is a list or an object with harmless-looking
        // names inside.
        QTest::newRow("nested secrets and identifiers")
            << QByteArray(
                   R"({"user":{"email":"demo@ostrel.dev","tokens":["t1",{"x":"t2"}]},"device_id":"abcdef",)"
                   R"("refresh_token":{"v":"r"},"n":1})")
            << R"({"user":{"email":"d***v","tokens":"***"},"device_id":"a***f","refresh_token":"***","n":1})";
        QTest::newRow("escaped key and value")
            << QByteArray(R"({"access\u005ftoken":"abc","email":"\u0041b.c@d"})")
            << R"({"access\u005ftoken":"***","email":"A***d"})";
        // Numbers and null are replaced by a quoted mask too, so the preview does not tell what
        // type the secret had.
        QTest::newRow("secret number and null")
            << QByteArray(R"({"code":123456,"password":null})") << R"({"code":"***","password":"***"})";
        QTest::newRow("list root") << QByteArray(R"([{"password":"p"},2])") << R"([{"password":"***"},2])";
        QTest::newRow("malformed JSON still masked")
            << QByteArray(R"({"id_token":"abc" "x":1,,})")
            << R"({"id_token":"***" "***":"***",,})"; // all up to the comma taken for its value
        QTest::newRow("long text cut at 400")
            << QByteArray(450, 'x')
            << QString(400, QLatin1Char('x')) + QStringLiteral("...<truncated 50 chars>");
    }
    void bodyPreview() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(SecureTransport::_bodyPreview(bytes), expected);
    }

    // A long body is masked whole, then cut to its first 400 code points; the
    // note counts the code points cut off. A secret that the cut passes
    // through is masked whole, never shown in part.
    void previewOfALongBodyIsCut_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("cutOff");
        // Each of these characters takes 3 bytes in UTF-8, so the body has 1350 bytes; counting
        // bytes would give another cut and another note.
        const QByteArray cjk = QString(450, QChar(0x4E2D)).toUtf8();
        QTest::newRow("code points, not bytes") << cjk << QString(400, QChar(0x4E2D)) << 50;
        // The raw secret starts 3 code points before the cut; its mask ends on it.
        const QByteArray head = json("{'note':'") + QByteArray(369, 'n') + json("','refresh_token':'");
        const QByteArray tail = json(",'pad':'") + QByteArray(50, 'y') + json("'}");
        const QByteArray secretAcross = head + QByteArray(100, 'Z') + json("'") + tail;
        // The last character of `head` is the quote that opens the value; it is dropped because
        // the mask brings its own quotes. That leaves 396 characters, so the three stars fill
        // places 397 to 399 counted from 0, and the closing quote is the first character cut off.
        const QString masked =
            QString::fromLatin1(head.chopped(1)) + QStringLiteral("\"***\"") + QString::fromLatin1(tail);
        // 396 characters, 5 of mask and 60 of tail make 461, so the note must report 61. Counting
        // the raw body would give a larger number.
        QTest::newRow("secret across the cut")
            << secretAcross << masked.left(400) << int(masked.size() - 400);
        const QByteArray big(8 * 1024 * 1024, 'x');
        QTest::newRow("large body") << big << QString(400, QLatin1Char('x')) << int(big.size() - 400);
    }
    void previewOfALongBodyIsCut() {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        QFETCH(int, cutOff);
        const QString preview = SecureTransport::_bodyPreview(body);
        QCOMPARE(preview, shown + QStringLiteral("...<truncated %1 chars>").arg(cutOff));
        // Z occurs in these bodies only inside the raw secret, so a single one in the preview
        // means that part of it got through.
        QVERIFY(!preview.contains(QLatin1Char('Z')));
    }

    void safeHeaderMapShowsSecretsByLength() {
        const HttpHeaders headers{{"Accept", "application/json"},
                                  {"Authorization", "Bearer abcdef"},
                                  {"X-Session-Id", "0123456789"},
                                  {"x-nonce", "nnn"},
                                  {"X-Signature", QByteArray(64, 'f')},
                                  {"Set-Cookie", "a=b"},
                                  {"X-Device-Id", "device"},
                                  {"X-Timestamp", "17"}};
        // Names are matched without regard to case but printed as they came, and the order is
        // kept. For Authorization the length covers the whole value, scheme and blank included:
        // "Bearer abcdef" is 13.
        QCOMPARE(SecureTransport::_safeHeaderMap(headers),
                 QStringLiteral("{Accept: application/json, Authorization: len=13, X-Session-Id: len=10, "
                                "x-nonce: len=3, X-Signature: len=64, Set-Cookie: len=3, X-Device-Id: len=6, "
                                "X-Timestamp: 17}"));
    }

    void deviceIdIsMadeOnceAndKept() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("prefs.ini"));
        QString first;
        {
            // The inner scope ends the first store and its transport before the file is opened
            // again below, so the id can only come from the file.
            PreferencesStore prefs(ini);
            prefs.setString(SecureTransport::kDeviceIdKey, QString()); // an empty stored value is replaced
            SecureTransport transport(QStringLiteral("https://127.0.0.1:1"), nullptr, &prefs);
            first = awaitSync(transport.deviceID());
            // 24 characters of 6 bits each are 144 bits, or 18 bytes. As 18 is a multiple of 3,
            // base64 needs no = at the end.
            QCOMPARE(first.size(), 24);
            QVERIFY(!first.contains(QLatin1Char('=')));
            QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{24}$")).match(first).hasMatch());
            QCOMPARE(awaitSync(transport.deviceID()), first);
        }
        PreferencesStore reopened(ini); // a later run
        SecureTransport transport(QStringLiteral("https://127.0.0.1:1"), nullptr, &reopened);
        // A transport built anew must read the stored id and not make another one.
        QCOMPARE(awaitSync(transport.deviceID()), first);
    }

    void frameAdditionalDataLayout() {
        // The number goes in as decimal text, and NULs separate the three parts: 2 + 1 + 13 + 1 +
        // 2 gives the 19 bytes passed as length. "42" stands in a literal of its own so that \0
        // does not take in the 4 as an octal digit.
        QCOMPARE(
            SecureWebSocketSession::_frameAAD(QStringLiteral("s1"), QLatin1StringView("app-to-server"), 42),
            QByteArray("s1\0app-to-server\0"
                       "42",
                       19));
    }

private:
    // Set in initTestCase and read by the test that wraps a session key.
    DevCertificates m_certificates;
};

// A core application without a GUI is enough here. The .moc file has to be included after the
// class because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TransportCryptoTest)
#include "tst_transport_crypto.moc"
