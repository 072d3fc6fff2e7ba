// A realtime frame through the client's frame opening and event parsing,
// with a fixed session key, so that sealed frames reach the inner message.
//
// Input: a control byte, then the data. Control bits 0-1 pick the form:
//   0  the data is the wire text as it came;
//   1  the data is the inner message, sealed for the frame's sequence;
//   2  as 1, then one byte of the seal is changed: refused;
//   3  as 1, sealed for the other direction (a reflected frame): refused.
// Bits 2-4: the sequence over the previous one (0 = a replay); bit 5: the
// standard Base64 alphabet with padding; bit 6: the sequence with a
// fraction ("7.5", read as 7); bit 7: no session yet.
#include "fuzz_entry.h"

#include "models/json_type_error.h"
#include "network/ostrel_realtime_client.h"
#include "network/ostrel_realtime_event.h"
#include "network/secure_transport_crypto.h"
#include "network/transport_errors.h"

#include <QJsonDocument>

namespace {

const SecureWebSocketSession &fixedSession() {
    static const SecureWebSocketSession session = [] {
        SecureWebSocketSession s;
        s.sessionId = QStringLiteral("fuzz-session");
        QByteArray key(SecureTransportCrypto::kKeyBytes, '\0');
        for (int i = 0; i < key.size(); ++i)
            key[i] = char(0x41 + i);
        s.key = SessionKey(key);
        return s;
    }();
    return session;
}

constexpr qint64 kPreviousSeq = 6;

bool isObjectWithTextType(const QByteArray &plain) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(plain, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue type = document.object().value(QLatin1String("type"));
    return type.isString() || type.isUndefined() || type.isNull();
}

} // namespace

const bool kFuzzNeedsGui = false;

void fuzzInput(const QByteArray &input) {
    if (input.isEmpty())
        return;
    const auto control = static_cast<unsigned char>(input.at(0));
    const QByteArray data = input.mid(1);
    const int form = control & 3;
    const qint64 seq = kPreviousSeq + ((control >> 2) & 7);
    const bool standardAlphabet = control & 0x20;
    const bool fractionSeq = control & 0x40;
    const bool noSession = control & 0x80;
    const SecureWebSocketSession &session = fixedSession();

    QString text;
    if (form == 0) {
        text = QString::fromUtf8(data);
    } else {
        const QLatin1StringView direction(form == 3 ? "app-to-server" : "server-to-app");
        QByteArray sealed = SecureTransportCrypto::encrypt(
            data, session.key.bytes(), SecureWebSocketSession::_frameAAD(session.sessionId, direction, seq));
        if (form == 2)
            sealed[qHash(data) % sealed.size()] ^= char(1u << (control % 8));
        const QString payload = QString::fromLatin1(
            standardAlphabet
                ? sealed.toBase64()
                : sealed.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const QString seqText =
            fractionSeq ? QString::number(seq) + QStringLiteral(".5") : QString::number(seq);
        text = QStringLiteral("{\"seq\":%1,\"payload\":\"%2\"}").arg(seqText, payload);
    }

    std::optional<OstrelRealtimeClient::OpenedFrame> frame;
    try {
        frame = OstrelRealtimeClient::openFrame(text, noSession ? nullptr : &session, kPreviousSeq);
    } catch (const TransportError &) {
    } catch (const JsonTypeError &) {
    }
    if (form != 0) {
        const bool fresh = seq > kPreviousSeq && !noSession;
        if (form == 2 || form == 3 || !fresh)
            fuzzCheck(!frame, "a tampered, reflected, replayed or sessionless frame was opened");
        else if (isObjectWithTextType(data))
            fuzzCheck(frame.has_value(), "a well sealed frame was refused");
    }
    if (!frame)
        return;
    fuzzCheck(frame->seq > kPreviousSeq, "a frame opened at a sequence not past the previous one");
    fuzzCheck(form == 0 || frame->seq == seq, "a frame opened at another sequence than it was sealed for");
    try {
        const std::optional<OstrelRealtimeEvent> event = OstrelRealtimeEvent::fromMessage(frame->message);
        if (event)
            fuzzCheck(event->type == frame->type && event->type != OstrelRealtimeEvent::kConnected,
                      "an event of another type than its message");
    } catch (const JsonTypeError &) {
    }
}
