#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// The one error of every service operation.
class OstrelApiException : public std::runtime_error {
public:
    explicit OstrelApiException(const QString &message, std::optional<QString> messageKey = std::nullopt,
                                bool isUnauthorized = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_messageKey(std::move(messageKey)),
          m_isUnauthorized(isUnauthorized) {}

    // The service was not reached or did not answer in time: nothing was
    // refused, so nothing the caller holds is known to be invalid.
    static OstrelApiException unanswered(const QString &message) {
        OstrelApiException error(message);
        error.m_isUnanswered = true;
        return error;
    }

    const QString &message() const noexcept { return m_message; }
    const std::optional<QString> &messageKey() const noexcept { return m_messageKey; }
    bool isUnauthorized() const noexcept { return m_isUnauthorized; }
    bool isUnanswered() const noexcept { return m_isUnanswered; }

private:
    QString m_message;
    std::optional<QString> m_messageKey;
    bool m_isUnauthorized;
    bool m_isUnanswered = false;
};
