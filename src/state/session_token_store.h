#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Where the session token lives, and beside it the last known user record
// of its session (a start without a network still knows who is signed in).
// The controller never puts either in the preferences file; tests inject an
// in-memory or file store.
class SessionTokenStore {
public:
    enum class Entry { token, user };

    virtual ~SessionTokenStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(Entry entry) = 0;
    virtual QCoro::Task<> write(Entry entry, QString value) = 0;
    virtual QCoro::Task<> remove(Entry entry) = 0;

    // The token.
    QCoro::Task<std::optional<QString>> read() { return read(Entry::token); }
    QCoro::Task<> write(QString token) { return write(Entry::token, std::move(token)); }
    QCoro::Task<> remove() { return remove(Entry::token); }
};

class MemorySessionTokenStore : public SessionTokenStore {
public:
    using SessionTokenStore::read;
    using SessionTokenStore::remove;
    using SessionTokenStore::write;
    QCoro::Task<std::optional<QString>> read(Entry entry) override;
    QCoro::Task<> write(Entry entry, QString value) override;
    QCoro::Task<> remove(Entry entry) override;
    const std::optional<QString> &value() const { return m_value; }
    const std::optional<QString> &user() const { return m_user; }

private:
    std::optional<QString> &slot(Entry entry) { return entry == Entry::token ? m_value : m_user; }

    std::optional<QString> m_value;
    std::optional<QString> m_user;
};

// Files only their owner may read or write (0600): the token at `path`, the
// user record beside it at `path` + ".user".
class FileSessionTokenStore : public SessionTokenStore {
public:
    using SessionTokenStore::read;
    using SessionTokenStore::remove;
    using SessionTokenStore::write;
    explicit FileSessionTokenStore(QString path);
    QCoro::Task<std::optional<QString>> read(Entry entry) override;
    QCoro::Task<> write(Entry entry, QString value) override;
    QCoro::Task<> remove(Entry entry) override;
    const QString &path() const { return m_path; }
    QString path(Entry entry) const;

private:
    QString m_path;
};

// The OS credential store through QtKeychain; where none answers (a headless
// machine), the file store, announced by one log line.
// The user record goes under `key` + "_user".
class KeychainSessionTokenStore : public SessionTokenStore {
public:
    using SessionTokenStore::read;
    using SessionTokenStore::remove;
    using SessionTokenStore::write;
    KeychainSessionTokenStore(QString service, QString key, QString fallbackPath);
    QCoro::Task<std::optional<QString>> read(Entry entry) override;
    QCoro::Task<> write(Entry entry, QString value) override;
    QCoro::Task<> remove(Entry entry) override;
    bool usesFallback() const { return m_useFallback; }

private:
    void switchToFallback(const QString &reason);
    QString keyOf(Entry entry) const;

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
