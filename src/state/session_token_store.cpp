/*
 * Stores two values, the session token and the user record kept beside it, in memory, in files or
 * in the OS credential store. The keychain variant holds a file store as its fallback. It asks the
 * keychain first, and a failure other than a missing entry moves it to the file for the rest of
 * the object's life. While the keychain still works, the file is consulted for entries the
 * keychain lacks and cleared after each successful write.
 */
#include "state/session_token_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcSessionTokenStore, "ostrel.state.token")

QCoro::Task<std::optional<QString>> MemorySessionTokenStore::read(Entry entry) {
    // A copy: QCoro's return_value moves from a non-const lvalue, which
    // would leave the stored token empty after the first read.
    co_return std::optional<QString>(slot(entry));
}
QCoro::Task<> MemorySessionTokenStore::write(Entry entry, QString value) {
    slot(entry) = std::move(value);
    co_return;
}
QCoro::Task<> MemorySessionTokenStore::remove(Entry entry) {
    // An absent value differs from an empty one: after this, `read` gives nullopt, not an empty
    // string.
    slot(entry).reset();
    co_return;
}

FileSessionTokenStore::FileSessionTokenStore(QString path) : m_path(std::move(path)) {}

QString FileSessionTokenStore::path(Entry entry) const {
    // With `m_path` ending in "session_token", the user record goes to "session_token.user" in the
    // same directory.
    return entry == Entry::token ? m_path : m_path + QStringLiteral(".user");
}

QCoro::Task<std::optional<QString>> FileSessionTokenStore::read(Entry entry) {
    QFile file(path(entry));
    // A file that cannot be opened reads as no value, while an existing empty file gives an empty
    // string.
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    co_return QString::fromUtf8(file.readAll());
}

QCoro::Task<> FileSessionTokenStore::write(Entry entry, QString value) {
    const QString target = path(entry);
    // QSaveFile does not create missing directories, so the parent must exist before `open`.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The bytes go to a temporary file that replaces the target on `commit`, so a failed write
    // leaves the previous value in place. `commit` also reports an earlier failed `write`, which
    // is why that result is not checked separately.
    QSaveFile file(target);
    // Restrict before any byte is written.
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("session token file cannot be written");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(value.toUtf8());
    if (!file.commit())
        throw std::runtime_error("session token file cannot be written");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    co_return;
}

QCoro::Task<> FileSessionTokenStore::remove(Entry entry) {
    QFile::remove(path(entry));
    co_return;
}

KeychainSessionTokenStore::KeychainSessionTokenStore(QString service, QString key, QString fallbackPath)
    : m_service(std::move(service)), m_key(std::move(key)), m_fallback(std::move(fallbackPath)) {
#if defined(Q_OS_LINUX)
    // Asking without a bus would only load the secret-service library to fail.
    if (!sessionBusReachable(QProcessEnvironment::systemEnvironment()))
        switchToFallback(QStringLiteral("no D-Bus session bus"));
#endif
}

bool sessionBusReachable(const QProcessEnvironment &environment) {
    if (!environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).isEmpty() ||
        !environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return true;
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    // For example, /run/user/1000 is probed as /run/user/1000/bus. The empty check matters because
    // an empty QDir means the working directory.
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

// One-way: nothing sets the flag back, and the early return keeps the log to one line.
void KeychainSessionTokenStore::switchToFallback(const QString &reason) {
    if (m_useFallback)
        return;
    m_useFallback = true;
    qCInfo(lcSessionTokenStore).noquote() << "[session-token] no credential store (" << reason
                                          << "); using a user-only file at" << m_fallback.path();
}

namespace {
// Takes ownership of a heap-allocated `job`. Auto-delete must be off, or the job would delete
// itself after finishing, while `error()` is still to be read and `owner` deletes it too.
template <typename Job> QCoro::Task<QKeychain::Error> runJob(Job *job) {
    job->setAutoDelete(false);
    std::unique_ptr<Job> owner(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error();
}
} // namespace

QString KeychainSessionTokenStore::keyOf(Entry entry) const {
    return entry == Entry::token ? m_key : m_key + QStringLiteral("_user");
}

QCoro::Task<std::optional<QString>> KeychainSessionTokenStore::read(Entry entry) {
    if (!m_useFallback) {
        // Not run through `runJob`, which destroys the job before returning: the text and error
        // string are needed after it finishes.
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        job->setKey(keyOf(entry));
        job->setAutoDelete(false);
        std::unique_ptr<QKeychain::ReadPasswordJob> owner(job);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() == QKeychain::NoError)
            co_return job->textData();
        if (job->error() == QKeychain::EntryNotFound) {
            // A value written while the store was missing may sit in the file.
            co_return co_await m_fallback.read(entry);
        }
        switchToFallback(job->errorString());
    }
    co_return co_await m_fallback.read(entry);
}

QCoro::Task<> KeychainSessionTokenStore::write(Entry entry, QString value) {
    if (!m_useFallback) {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        job->setKey(keyOf(entry));
        job->setTextData(value);
        if (co_await runJob(job) == QKeychain::NoError) {
            // Drops any older file copy, which `read` would otherwise return once the keychain
            // entry is gone.
            co_await m_fallback.remove(entry);
            co_return;
        }
        switchToFallback(QStringLiteral("write failed"));
    }
    co_await m_fallback.write(entry, std::move(value));
}

QCoro::Task<> KeychainSessionTokenStore::remove(Entry entry) {
    if (!m_useFallback) {
        auto *job = new QKeychain::DeletePasswordJob(m_service);
        job->setKey(keyOf(entry));
        const auto error = co_await runJob(job);
        // An entry that was never there counts as deleted and keeps the keychain in use.
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
            switchToFallback(QStringLiteral("delete failed"));
    }
    // Runs whatever the keychain answered, since `read` also looks in the file.
    co_await m_fallback.remove(entry);
}

std::unique_ptr<SessionTokenStore> createDefaultSessionTokenStore() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return std::make_unique<KeychainSessionTokenStore>(QStringLiteral("ostrel"),
                                                       QStringLiteral("quenda_ostrel_token"),
                                                       QDir(dir).filePath(QStringLiteral("session_token")));
}
