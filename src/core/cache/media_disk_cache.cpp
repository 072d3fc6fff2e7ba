#include "core/cache/media_disk_cache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QCoro/QCoroTimer>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

std::chrono::system_clock::time_point systemNow() {
    return std::chrono::system_clock::now();
}

std::chrono::system_clock::time_point toTimePoint(const QDateTime &time) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

const QDir::Filters kFiles = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

} // namespace

MediaDiskCache::MediaDiskCache(QString directory, MediaCacheClock clock)
    : m_directory(std::move(directory)), m_clock(clock ? std::move(clock) : MediaCacheClock(systemNow)) {}

MediaDiskCache &MediaDiskCache::shared() {
    static MediaDiskCache cache(defaultDirectory());
    return cache;
}

QString MediaDiskCache::defaultDirectory() {
    QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (temp.isEmpty())
        temp = QDir::tempPath();
    return QDir(temp).filePath(QString::fromLatin1(kDirectoryName));
}

void MediaDiskCache::setClock(MediaCacheClock clock) {
    m_clock = clock ? std::move(clock) : MediaCacheClock(systemNow);
}

QString MediaDiskCache::ensureDirectory() const {
    if (!QDir().mkpath(m_directory))
        throw MediaCacheIoError(
            QStringLiteral("cannot create the media cache directory %1").arg(m_directory));
    return m_directory;
}

bool MediaDiskCache::isFresh(const QDateTime &modified, std::chrono::system_clock::time_point now) const {
    return now - toTimePoint(modified) <= kTimeToLive;
}

QCoro::Task<std::optional<PlatformMediaCacheEntry>> MediaDiskCache::read(QString key) {
    const QDir directory(ensureDirectory());
    // Listed at once and by name, so the choice among several files is stable.
    const QFileInfoList files = directory.entryInfoList(kFiles, QDir::Name);
    const QString prefix = key + QLatin1Char('.');
    const auto now = m_clock();
    for (const QFileInfo &info : files) {
        const QString name = info.fileName();
        if (!name.startsWith(prefix) || name.endsWith(QLatin1String(".tmp")))
            continue;
        if (!isFresh(info.lastModified(), now)) {
            if (!QFile::remove(info.filePath()))
                throw MediaCacheIoError(
                    QStringLiteral("cannot delete the stale cache file %1").arg(info.filePath()));
            continue;
        }
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            throw MediaCacheIoError(
                QStringLiteral("cannot read %1: %2").arg(info.filePath(), file.errorString()));
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw MediaCacheIoError(
                QStringLiteral("cannot read %1: %2").arg(info.filePath(), file.errorString()));
        if (!bytes.isEmpty())
            co_return PlatformMediaCacheEntry{std::move(bytes), info.absoluteFilePath()};
    }
    co_return std::nullopt;
}

void MediaDiskCache::cleanupExpired(const QString &directory) {
    const auto now = m_clock();
    const QFileInfoList files = QDir(directory).entryInfoList(kFiles, QDir::NoSort);
    for (const QFileInfo &info : files) {
        const QString path = info.absoluteFilePath();
        // Leftovers of interrupted writes go; a write still running keeps its file.
        const bool leftover = path.endsWith(QLatin1String(".tmp")) && !m_writing.contains(path);
        if (leftover || !isFresh(info.lastModified(), now))
            QFile::remove(path); // a single file that cannot go is skipped
    }
}

QCoro::Task<PlatformMediaCacheEntry> MediaDiskCache::write(QString key, QByteArray bytes, QString extension) {
    const QString directory = ensureDirectory();
    cleanupExpired(directory);

    const QString finalPath = QFileInfo(QDir(directory).filePath(key + extension)).absoluteFilePath();
    const QString tempPath = finalPath + QStringLiteral(".tmp");
    m_writing.insert(tempPath);
    struct WriteGuard {
        MediaDiskCache *cache;
        QString path;
        bool done = false;
        ~WriteGuard() {
            cache->m_writing.remove(path);
            if (!done)
                QFile::remove(path);
        }
    } guard{this, tempPath};

    QFile file(tempPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw MediaCacheIoError(QStringLiteral("cannot write %1: %2").arg(tempPath, file.errorString()));
    for (qsizetype offset = 0; offset < bytes.size(); offset += kWriteChunkBytes) {
        const qsizetype length = std::min(kWriteChunkBytes, bytes.size() - offset);
        if (file.write(bytes.constData() + offset, length) != length)
            throw MediaCacheIoError(QStringLiteral("cannot write %1: %2").arg(tempPath, file.errorString()));
        if (offset + length < bytes.size())
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    if (!file.flush())
        throw MediaCacheIoError(QStringLiteral("cannot write %1: %2").arg(tempPath, file.errorString()));
#if defined(Q_OS_UNIX)
    if (::fsync(file.handle()) != 0)
        throw MediaCacheIoError(QStringLiteral("cannot flush %1 to the disk").arg(tempPath));
#endif
    file.close();

    if (QFile::exists(finalPath) && !QFile::remove(finalPath))
        throw MediaCacheIoError(QStringLiteral("cannot replace %1").arg(finalPath));
    if (!QFile::rename(tempPath, finalPath))
        throw MediaCacheIoError(QStringLiteral("cannot rename %1 to %2").arg(tempPath, finalPath));
    guard.done = true;
    co_return PlatformMediaCacheEntry{std::move(bytes), finalPath};
}

QCoro::Task<std::optional<PlatformMediaCacheEntry>> readMediaCache(QString key) {
    return MediaDiskCache::shared().read(std::move(key));
}

QCoro::Task<PlatformMediaCacheEntry> writeMediaCache(QString key, QByteArray bytes, QString extension) {
    return MediaDiskCache::shared().write(std::move(key), std::move(bytes), std::move(extension));
}
