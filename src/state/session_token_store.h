#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Where the session token lives. The controller never puts it in the
// preferences file; tests inject an in-memory or file store.
class SessionTokenStore {
public:
    virtual ~SessionTokenStore() = default;
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    virtual QCoro::Task<> write(QString token) = 0;
    virtual QCoro::Task<> remove() = 0;
};

class MemorySessionTokenStore : public SessionTokenStore {
public:
    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> write(QString token) override;
    QCoro::Task<> remove() override;
    const std::optional<QString> &value() const { return m_value; }

private:
    std::optional<QString> m_value;
};

// A file only its owner may read or write (0600).
class FileSessionTokenStore : public SessionTokenStore {
public:
    explicit FileSessionTokenStore(QString path);
    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> write(QString token) override;
    QCoro::Task<> remove() override;
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// The OS credential store through QtKeychain; where none answers (a headless
// machine), the file store, announced by one log line.
class KeychainSessionTokenStore : public SessionTokenStore {
public:
    KeychainSessionTokenStore(QString service, QString key, QString fallbackPath);
    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> write(QString token) override;
    QCoro::Task<> remove() override;
    bool usesFallback() const { return m_useFallback; }

private:
    void switchToFallback(const QString &reason);

    QString m_service;
    QString m_key;
    FileSessionTokenStore m_fallback;
    bool m_useFallback = false;
};

// Whether a D-Bus session bus, through which the Linux credential stores are
// reached, can be had: an address is set, the per-user bus socket exists, or
// an X11 display lets D-Bus start one.
bool sessionBusReachable(const QProcessEnvironment &environment);

// The process's store: the keychain, with a 0600 file under AppDataLocation.
std::unique_ptr<SessionTokenStore> createDefaultSessionTokenStore();
