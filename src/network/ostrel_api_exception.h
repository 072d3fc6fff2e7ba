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

    const QString &message() const noexcept { return m_message; }
    const std::optional<QString> &messageKey() const noexcept { return m_messageKey; }
    bool isUnauthorized() const noexcept { return m_isUnauthorized; }

private:
    QString m_message;
    std::optional<QString> m_messageKey;
    bool m_isUnauthorized;
};
