#pragma once

#include <QString>

#include <stdexcept>

// Failures of the transport layer. The API client maps every one of them to
// its own error; they are separate types so that it can tell them apart.

class TransportError : public std::runtime_error {
public:
    explicit TransportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A failure the transport detected itself (refused exchange, bad answer...).
class SecureTransportException : public TransportError {
public:
    using TransportError::TransportError;
};

// No response head within the time limit.
class TransportTimeoutError : public TransportError {
public:
    using TransportError::TransportError;
};

// The HTTP client could not complete the request (refused, reset, TLS, DNS).
class HttpClientError : public TransportError {
public:
    using TransportError::TransportError;
};

// An answer larger than its bound, refused before more of it is read.
class ResponseTooLargeError : public TransportError {
public:
    // `takenIn`: the body bytes read and buffered when it was refused.
    explicit ResponseTooLargeError(const QString &message, qint64 takenIn = 0)
        : TransportError(message), m_takenIn(takenIn) {}
    qint64 takenIn() const noexcept { return m_takenIn; }

private:
    qint64 m_takenIn;
};

// Malformed input to a crypto operation (key format, short payload).
class CryptoFormatError : public TransportError {
public:
    using TransportError::TransportError;
};

// An AES-GCM tag that does not verify.
class CipherAuthenticationError : public TransportError {
public:
    using TransportError::TransportError;
};

// An application asset that is missing or unreadable.
class AssetError : public TransportError {
public:
    using TransportError::TransportError;
};
