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

QCoro::Task<std::optional<QString>> MemorySessionTokenStore::read() {
    // A copy: QCoro's return_value moves from a non-const lvalue, which
    // would leave the stored token empty after the first read.
    co_return std::optional<QString>(m_value);
}
QCoro::Task<> MemorySessionTokenStore::write(QString token) {
    m_value = std::move(token);
    co_return;
}
QCoro::Task<> MemorySessionTokenStore::remove() {
    m_value.reset();
    co_return;
}

FileSessionTokenStore::FileSessionTokenStore(QString path) : m_path(std::move(path)) {}

QCoro::Task<std::optional<QString>> FileSessionTokenStore::read() {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    co_return QString::fromUtf8(file.readAll());
}

QCoro::Task<> FileSessionTokenStore::write(QString token) {
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    // Restrict before any byte is written.
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("session token file cannot be written");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(token.toUtf8());
    if (!file.commit())
        throw std::runtime_error("session token file cannot be written");
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    co_return;
}

QCoro::Task<> FileSessionTokenStore::remove() {
    QFile::remove(m_path);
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
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

void KeychainSessionTokenStore::switchToFallback(const QString &reason) {
    if (m_useFallback)
        return;
    m_useFallback = true;
    qCInfo(lcSessionTokenStore).noquote() << "[session-token] no credential store (" << reason
                                          << "); using a user-only file at" << m_fallback.path();
}

namespace {
template <typename Job> QCoro::Task<QKeychain::Error> runJob(Job *job) {
    job->setAutoDelete(false);
    std::unique_ptr<Job> owner(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error();
}
} // namespace

QCoro::Task<std::optional<QString>> KeychainSessionTokenStore::read() {
    if (!m_useFallback) {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        job->setKey(m_key);
        job->setAutoDelete(false);
        std::unique_ptr<QKeychain::ReadPasswordJob> owner(job);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() == QKeychain::NoError)
            co_return job->textData();
        if (job->error() == QKeychain::EntryNotFound) {
            // A token written while the store was missing may sit in the file.
            co_return co_await m_fallback.read();
        }
        switchToFallback(job->errorString());
    }
    co_return co_await m_fallback.read();
}

QCoro::Task<> KeychainSessionTokenStore::write(QString token) {
    if (!m_useFallback) {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        job->setKey(m_key);
        job->setTextData(token);
        if (co_await runJob(job) == QKeychain::NoError) {
            co_await m_fallback.remove();
            co_return;
        }
        switchToFallback(QStringLiteral("write failed"));
    }
    co_await m_fallback.write(std::move(token));
}

QCoro::Task<> KeychainSessionTokenStore::remove() {
    if (!m_useFallback) {
        auto *job = new QKeychain::DeletePasswordJob(m_service);
        job->setKey(m_key);
        const auto error = co_await runJob(job);
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
            switchToFallback(QStringLiteral("delete failed"));
    }
    co_await m_fallback.remove();
}

std::unique_ptr<SessionTokenStore> createDefaultSessionTokenStore() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return std::make_unique<KeychainSessionTokenStore>(QStringLiteral("ostrel"),
                                                       QStringLiteral("quenda_ostrel_token"),
                                                       QDir(dir).filePath(QStringLiteral("session_token")));
}
