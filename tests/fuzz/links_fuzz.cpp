// A link the system hands to the program (the command line, the OS) through
// the deep-link stream and the Telegram sign-in's redirect reading: the
// redirect test, the state check, the code or error it carries, and the
// masked form the log gets.
//
// Input: lines. The first is the state the sign-in sent (blank: a fixed
// one), the second the Android login hosts (comma-separated), the rest the
// link's text.
#include "fuzz_entry.h"

#include "core/auth/deep_link_stream.h"
#include "core/auth/method_channel.h"
#include "core/auth/telegram_login_service.h"
#include "network/http_client.h"

#include <QUrl>

namespace {

QString takeLine(QString &rest) {
    const qsizetype end = rest.indexOf(QLatin1Char('\n'));
    const QString line = end < 0 ? rest : rest.left(end);
    rest = end < 0 ? QString() : rest.mid(end + 1);
    return line;
}

// A piece "name=value" of an encoded query, or of a fragment read as one
// (where a leading "?" is left out, as the sign-in reads it), as written.
bool hasPiece(const QString &encoded, const QString &piece, bool fragment) {
    QString text = encoded;
    if (fragment && text.startsWith(QLatin1Char('?')))
        text.remove(0, 1);
    return text.split(QLatin1Char('&')).contains(piece);
}

void checkLink(const QUrl &link, const QString &state, const QStringList &androidHosts) {
    fuzzCheck(link.isValid() && !link.scheme().isEmpty(), "the stream passed a link that does not parse");

    // The sign-in service needs a client, which starts Qt's TLS set-up on a
    // worker; waited for once, so that a short run does not end during it.
    static HttpClient client;
    static const bool tlsReady = (client.sslConfiguration(), true);
    Q_UNUSED(tlsReady);
    static MethodChannel channel(QStringLiteral("fuzz"));
    DeepLinkStream unused;
    TelegramLoginService::Options options;
    options.androidHosts = androidHosts;
    options.httpClient = &client;
    options.links = &unused;
    options.channel = &channel;
    options.openUrl = [](const QUrl &) { return false; };
    const TelegramLoginService service(options);
    service._isLoginRedirect(link);

    using Kind = TelegramLoginService::RedirectAnswer::Kind;
    const TelegramLoginService::RedirectAnswer answer = TelegramLoginService::readRedirect(link, state);
    const QString returned = TelegramLoginService::_queryValue(link, QStringLiteral("state"));
    if (answer.kind == Kind::code) {
        fuzzCheck(returned == state, "a code taken with another state");
        fuzzCheck(!answer.text.isEmpty() && answer.text == answer.text.trimmed(),
                  "an empty or untrimmed code");
    }
    fuzzCheck(answer.kind != Kind::failed || !answer.text.isEmpty(), "a failure without a message");

    // A code written plainly in the link never reaches the log as it is.
    const QString masked = TelegramLoginService::maskedForLog(link);
    const qsizetype hash = masked.indexOf(QLatin1Char('#'));
    const QString maskedFragment = hash < 0 ? QString() : masked.mid(hash + 1);
    const QString beforeFragment = hash < 0 ? masked : masked.left(hash);
    const qsizetype question = beforeFragment.indexOf(QLatin1Char('?'));
    const QString maskedQuery = question < 0 ? QString() : beforeFragment.mid(question + 1);
    const QString code = TelegramLoginService::_queryValue(link, QStringLiteral("code"));
    if (!code.isEmpty()) {
        const QString piece = QStringLiteral("code=") + code;
        if (hasPiece(link.query(QUrl::FullyEncoded), piece, false))
            fuzzCheck(!hasPiece(maskedQuery, piece, false), "the code logged in the query");
        if (hasPiece(link.fragment(QUrl::FullyEncoded), piece, true))
            fuzzCheck(!hasPiece(maskedFragment, piece, true), "the code logged in the fragment");
    }
    TelegramLoginService::isSafeToOpen(link);
}

} // namespace

const bool kFuzzNeedsGui = false;

void fuzzInput(const QByteArray &input) {
    QString rest = QString::fromUtf8(input);
    QString state = takeLine(rest).trimmed();
    if (state.isEmpty())
        state = QStringLiteral("s7Kq2Lw0bXc");
    const QStringList androidHosts = takeLine(rest).split(QLatin1Char(','), Qt::SkipEmptyParts);

    DeepLinkStream stream;
    std::exception_ptr failure;
    QObject::connect(&stream, &DeepLinkStream::linkReceived, [&](const QUrl &link) {
        try {
            checkLink(link, state, androidHosts);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    stream.deliverText(rest);
    if (failure)
        std::rethrow_exception(failure);
}
