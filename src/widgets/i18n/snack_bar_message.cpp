/*
 * Turns a message or a caught failure into text for a toast. Failures are first reduced to a
 * string, then _finish localises it and swaps in a generic text if it reads like a diagnostic. An
 * exception pointer is rethrown to learn its type, and localizeFailureAsText gives the generic
 * text for the listed types without reading their contents.
 */
#include "widgets/i18n/snack_bar_message.h"

#include "core/auth/google_sign_in_service.h"
#include "core/auth/method_channel.h"
#include "core/auth/telegram_login_service.h"
#include "network/ostrel_api_exception.h"
#include "network/transport_errors.h"
#include "widgets/i18n/widget_l10n.h"

#include <QStringList>

namespace {

QString _finish(const QWidget *context, const QString &raw) {
    const QString text = localizeAppMessage(context, raw);
    // Both forms are tested, since a diagnostic may show up only before or only after localising.
    if (!looksLikeDeveloperMessage(raw) && !looksLikeDeveloperMessage(text))
        return text;
    return l10n(context, QStringLiteral("操作失败，请稍后重试。"));
}

} // namespace

bool looksLikeDeveloperMessage(const QString &text) {
    // Entries must be lower case, as they are sought in lowered text: "Handshake failed" matches
    // "handshake".
    static const QStringList words{
        "exception", "stack trace", "handshake",     "socketexception", "clientexception", "formatexception",
        "status=",   "body=",       "content_type=", "invalid json",    "https://",        "http://"};
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString lower = trimmed.toLower();
    for (const QString &word : words)
        if (lower.contains(word))
            return true;
    return false;
}

QString localizeSnackBarMessage(const QWidget *context, const QString &message) {
    return _finish(context, message);
}

QString localizeSnackBarMessage(const QWidget *context, const std::exception &error) {
    if (const auto *api = dynamic_cast<const OstrelApiException *>(&error)) {
        const std::optional<QString> &key = api->messageKey();
        // An absent or blank key, such as "  ", falls back to the exception's message.
        return _finish(context, key && !key->trimmed().isEmpty() ? *key : api->message());
    }
    return _finish(context, QString::fromUtf8(error.what()));
}

QString localizeFailureAsText(const QWidget *context, const std::exception_ptr &error) {
    const QString generic = l10n(context, QStringLiteral("操作失败，请稍后重试。"));
    // Handlers are tried in order, so the specific types stand before std::exception, which would
    // otherwise catch those derived from it and show their what(). A null pointer throws nothing
    // and reaches the last return.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const OstrelApiException &) {
        return generic;
    } catch (const TransportError &) {
        return generic;
    } catch (const GoogleSignInFailure &) {
        return generic;
    } catch (const PlatformException &) {
        return generic;
    } catch (const MissingPlatformImplementation &) {
        return generic;
    } catch (const MissingPluginException &) {
        return generic;
    } catch (const TelegramLoginFailure &) {
        return generic;
    } catch (const std::exception &e) {
        return _finish(context, QString::fromUtf8(e.what()));
    } catch (...) {
    }
    return generic;
}

QString localizeSnackBarMessage(const QWidget *context, const std::exception_ptr &error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // Caught by reference, the error keeps its dynamic type, so the overload called here can
        // still recognise an OstrelApiException.
        return localizeSnackBarMessage(context, e);
    } catch (...) {
    }
    return _finish(context, QString());
}
