/*
 * Gets a Google ID token through a replaceable GoogleSignInFacility and turns the standard
 * exceptions it meets into GoogleSignInFailure. signInForIdToken() asks the facility for an
 * account and then for that account's token; a cancelled sign-in or a missing account gives an
 * empty result instead of a failure. A failure made here has a short summary, which what()
 * returns, and a longer details text with the error and the build configuration or account data.
 * The default constructor installs a facility whose signIn() throws.
 */
#include "core/auth/google_sign_in_service.h"

#include "base/config/build_config.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSysInfo>

#include <typeinfo>
#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace {

// This platform registers no Google sign-in facility.
class UnavailableGoogleSignIn final : public GoogleSignInFacility {
public:
    QCoro::Task<std::optional<GoogleSignInAccount>> signIn(GoogleSignInConfig) override {
        throw MissingPlatformImplementation(
            QStringLiteral("No implementation found for Google sign-in on this platform (%1)")
                .arg(QSysInfo::prettyProductName()));
        // Not reached, but a co_return makes this function a coroutine, so the exception above is
        // kept in the task and comes out when the task is awaited.
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> idToken(GoogleSignInAccount) override { co_return std::nullopt; }
};

QString typeName(const std::exception &error) {
    // std::exception is polymorphic, so typeid names the class of the object actually thrown, not
    // the base class of the reference.
    const char *mangled = typeid(error).name();
#if defined(__GNUG__)
    int status = 0;
    // The returned buffer is allocated with malloc, so it is copied into a QString and then
    // released with free. As an example, "St13runtime_error" becomes "std::runtime_error".
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        const QString name = QString::fromUtf8(demangled);
        std::free(demangled);
        return name;
    }
#endif
    // Reached when demangling fails or is not available; the name is then given as the compiler
    // supplies it.
    return QString::fromUtf8(mangled);
}

QString platformName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_IOS)
    return QStringLiteral("ios");
#else
    return QSysInfo::kernelType();
#endif
}

QString detailsText(const QVariant &details) {
    if (!details.isValid() || details.isNull())
        return QStringLiteral("(null)");
    // Maps and lists become compact JSON, so a map with a = 1 reads {"a":1}. Other values use
    // their string form or, when they have none, just their type name.
    if (details.typeId() == QMetaType::QVariantMap || details.typeId() == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(details).toJson(QJsonDocument::Compact));
    if (details.canConvert<QString>())
        return details.toString();
    return QString::fromLatin1(details.typeName());
}

// The error's text, then a blank line and the trace when there is one.
QString errorDetails(const std::exception &error, const QString &trace) {
    const QString text = QString::fromUtf8(error.what());
    return trace.isEmpty() ? text : text + QStringLiteral("\n\n") + trace;
}

} // namespace

// The base class is initialised first, so its text reads the code and message before they are
// moved into the members. Code "x" without a message gives "PlatformException(x, null)".
PlatformException::PlatformException(QString code, std::optional<QString> message, QVariant details,
                                     QString stacktrace)
    : std::runtime_error((QStringLiteral("PlatformException(") + code + QStringLiteral(", ") +
                          message.value_or(QStringLiteral("null")) + QLatin1Char(')'))
                             .toStdString()),
      m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details)),
      m_stacktrace(std::move(stacktrace)) {}

GoogleSignInFailure::GoogleSignInFailure(QString message, QString details, std::exception_ptr cause)
    : std::runtime_error(message.toStdString()), m_message(std::move(message)), m_details(std::move(details)),
      m_cause(std::move(cause)) {}

QString GoogleSignInFailure::debugDescription() const {
    // what() holds the message alone; the details are joined to it only here, after a blank line.
    return m_details.isEmpty() ? m_message : m_message + QStringLiteral("\n\n") + m_details;
}

QString GoogleSignInFailure::statusName(int status) {
    switch (status) {
    case 7:
        return QStringLiteral("NETWORK_ERROR");
    case 8:
        return QStringLiteral("INTERNAL_ERROR");
    case 10:
        return QStringLiteral("DEVELOPER_ERROR");
    case 12500:
        return QStringLiteral("SIGN_IN_FAILED");
    case 12501:
        return QStringLiteral("SIGN_IN_CANCELLED");
    case 12502:
        return QStringLiteral("SIGN_IN_CURRENTLY_IN_PROGRESS");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

std::optional<int> GoogleSignInFailure::_gmsStatusFromMessage(const std::optional<QString> &message) {
    if (!message)
        return std::nullopt;
    // Takes the first number after either marker: "ApiException: 10" gives 10 and
    // "statusCode=12500" gives 12500.
    static const QRegularExpression pattern(QStringLiteral(R"((?:ApiException:\s*|statusCode[=:\s]+)(\d+))"));
    const auto match = pattern.match(*message);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int status = match.captured(1).toInt(&ok);
    // Digits too large for an int, such as 99999999999, count as no status instead of being
    // reported as 0.
    return ok ? std::optional<int>(status) : std::nullopt;
}

GoogleSignInFailure GoogleSignInFailure::_fromPlatformException(const PlatformException &error) {
    return _fromPlatformException(error, GoogleSignInConfig::fromBuild());
}

QString GoogleSignInFailure::_summaryForPlatformException(const PlatformException &error,
                                                          const std::optional<int> &status) {
    // Dereferences the status, so it may be called only after checking that there is one.
    const auto statusText = [&] { return QStringLiteral("%1 (%2)").arg(*status).arg(statusName(*status)); };

    QString summary;
    // The order of these tests decides the text. A network_error code wins over any status, and
    // status 10 wins over the general sign_in_failed text, so code sign_in_failed with
    // "ApiException: 10" is reported as DEVELOPER_ERROR.
    if (error.code() == QLatin1String("network_error")) {
        summary = QStringLiteral("无法连接 Google 服务（网络错误）。请确认手机能访问 "
                                 "Google，国内网络通常需要开启代理/VPN 后再试。");
    } else if (status == 10) {
        summary = QStringLiteral("Google 登录失败：DEVELOPER_ERROR (10)。请检查 Android OAuth 客户端的包名与 "
                                 "SHA-1（Play 安装包需登记 Play App Signing 证书指纹）。");
    } else if (error.code() == QLatin1String("sign_in_failed")) {
        summary = QStringLiteral("Google 登录失败（sign_in_failed）。");
        // Status 12500 adds " gmsStatus=12500 (SIGN_IN_FAILED)." to the summary.
        if (status)
            summary += QStringLiteral(" gmsStatus=") + statusText() + QLatin1Char('.');
        summary += QStringLiteral("常见原因：Android OAuth 客户端未配置正确包名/SHA-1（Play 安装包需登记 "
                                  "Play App Signing 证书指纹）。");
    } else {
        summary = QStringLiteral("Google 登录失败：") + error.message().value_or(error.code());
    }
    return summary;
}

GoogleSignInFailure GoogleSignInFailure::_fromPlatformException(const PlatformException &error,
                                                                const GoogleSignInConfig &config) {
    // The status is read from the message text, so an error without a message has none, and its
    // gmsStatusCode line is left out below.
    const std::optional<int> status = _gmsStatusFromMessage(error.message());
    const auto statusText = [&] { return QStringLiteral("%1 (%2)").arg(*status).arg(statusName(*status)); };

    const QString summary = _summaryForPlatformException(error, status);

    QStringList lines;
    lines << QStringLiteral("summary: ") + summary << QStringLiteral("code: ") + error.code();
    if (status)
        lines << QStringLiteral("gmsStatusCode: ") + statusText();
    lines << QStringLiteral("message: ") + error.message().value_or(QStringLiteral("(null)"));
    lines << QStringLiteral("details: ") + detailsText(error.details());
    if (!error.stacktrace().isEmpty())
        lines << QStringLiteral("stacktrace:") << error.stacktrace();
    lines << QStringLiteral("package: ") + config.packageName
          << QStringLiteral("serverClientId: ") + config.serverClientId
          << QStringLiteral("androidDebugClientId: ") + config.androidDebugClientId
          << QStringLiteral("androidClientId: ") + config.androidClientId
          << QStringLiteral("androidPlayClientId: ") + config.androidPlayClientId
          << QStringLiteral("platform: ") + platformName();
    // make_exception_ptr stores a copy of the error, so the cause stays usable after the handler
    // that caught the original has ended.
    return GoogleSignInFailure(summary, lines.join(QLatin1Char('\n')), std::make_exception_ptr(error));
}

// The error is taken by value so that the coroutine frame owns it, however long the caller's
// object lives.
QCoro::Task<GoogleSignInFailure> GoogleSignInFailure::fromPlatformExceptionAsync(PlatformException error) {
    co_return _fromPlatformException(error);
}

GoogleSignInConfig GoogleSignInConfig::fromBuild() {
    GoogleSignInConfig config;
    config.serverClientId = QString::fromUtf8(ostrel::build::kGoogleServerClientId);
    // Domain "example.org" and application "demo" give "example.org.demo"; without a domain it is
    // just "demo". Both are read at the time of the call, so they must be set on the application
    // before a default service is created.
    config.packageName =
        QCoreApplication::organizationDomain().isEmpty()
            ? QCoreApplication::applicationName()
            : QCoreApplication::organizationDomain() + QLatin1Char('.') + QCoreApplication::applicationName();
    return config;
}

GoogleSignInService::GoogleSignInService()
    : GoogleSignInService(std::make_unique<UnavailableGoogleSignIn>(), GoogleSignInConfig::fromBuild()) {}

GoogleSignInService::GoogleSignInService(std::unique_ptr<GoogleSignInFacility> facility,
                                         GoogleSignInConfig config)
    : m_facility(std::move(facility)), m_config(std::move(config)) {}

GoogleSignInService::~GoogleSignInService() = default;

QCoro::Task<std::optional<QString>> GoogleSignInService::signInForIdToken() {
    std::optional<GoogleSignInAccount> account;
    try {
        account = co_await m_facility->signIn(m_config);
    } catch (const PlatformException &error) {
        // Cancelling is a normal outcome and ends with an empty result, so callers must tell it
        // apart from a thrown failure.
        if (error.code() == QLatin1String("sign_in_canceled"))
            co_return std::nullopt;
        throw GoogleSignInFailure::_fromPlatformException(error, m_config);
    } catch (const GoogleSignInFailure &) {
        // GoogleSignInFailure is itself a std::exception; without this handler the next one would
        // wrap it again and replace its summary.
        throw;
    } catch (const std::exception &error) {
        // The summary names the type of the exception, the details hold its text, and the original
        // is kept as the cause.
        throw GoogleSignInFailure(QStringLiteral("Google 登录异常：") + typeName(error),
                                  errorDetails(error, {}), std::current_exception());
    }
    if (!account)
        co_return std::nullopt;

    std::optional<QString> token;
    try {
        // The check above guarantees an account here, which the dereference needs.
        token = co_await m_facility->idToken(*account);
    } catch (const PlatformException &error) {
        // This step has no cancellation case: each PlatformException becomes a failure, whatever
        // its code.
        throw GoogleSignInFailure::_fromPlatformException(error, m_config);
    } catch (const GoogleSignInFailure &) {
        throw;
    } catch (const std::exception &error) {
        throw GoogleSignInFailure(QStringLiteral("获取 Google idToken 失败：") + typeName(error),
                                  errorDetails(error, {}), std::current_exception());
    }
    // An empty token is treated like a missing one, so a returned value is never an empty string.
    if (token && !token->isEmpty())
        co_return *token;
    const QStringList lines = {
        QStringLiteral("idToken is null or empty after reading the account's authentication"),
        QStringLiteral("email: ") + account->email,
        QStringLiteral("id: ") + account->id,
        QStringLiteral("serverClientId=") + m_config.serverClientId,
        QStringLiteral("androidClientId=") + m_config.androidClientId,
    };
    throw GoogleSignInFailure(
        QStringLiteral("Google 登录未返回 idToken。请确认已配置 Web Client ID（serverClientId）。"),
        lines.join(QLatin1Char('\n')));
}
