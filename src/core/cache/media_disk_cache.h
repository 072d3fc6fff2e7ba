#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

// A file-system failure of the media cache.
class MediaCacheIoError : public std::runtime_error {
public:
    explicit MediaCacheIoError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The cache folder is not one this user alone controls; it is not used.
class MediaCacheFolderRefused : public MediaCacheIoError {
public:
    using MediaCacheIoError::MediaCacheIoError;
};

struct PlatformMediaCacheEntry {
    QByteArray bytes;
    QString path;
};

using MediaCacheClock = std::function<std::chrono::system_clock::time_point()>;

// The media cache's files: one per key, named key + extension, fresh for six
// hours from their last change, and together at most a byte bound (the
// oldest go first). The folder is the user's own (0700, files
// 0600); each write fills a new file named the cache file's name + ".tmp",
// then deletes the cache file and renames the new one to its name, so a link
// planted under either name is replaced, never followed.
class MediaDiskCache {
public:
    static constexpr std::chrono::hours kTimeToLive{6};
    static constexpr const char kDirectoryName[] = "ostrel_media_cache";
    // Large writes hand the event loop back between chunks.
    static constexpr qsizetype kWriteChunkBytes = 256 * 1024;
    static constexpr qint64 kDefaultLimitBytes = 1024LL * 1024 * 1024;

    explicit MediaDiskCache(QString directory, MediaCacheClock clock = {},
                            qint64 limitBytes = kDefaultLimitBytes);

    // "ostrel_media_cache" under the user's cache location.
    static QString defaultDirectory();

    // Why `path` cannot be one of our cache folders, empty when it can: it
    // must be a folder (not a link) of this user, under folders that no
    // other user can rename (owned by this user or root, not writable by
    // others unless sticky). Always empty where there are no POSIX owners.
    static QString folderProblem(const QString &path);

    const QString &directory() const { return m_directory; }
    void setClock(MediaCacheClock clock);

    // The first fresh, non-empty file of the key; stale files of it are deleted.
    QCoro::Task<std::optional<PlatformMediaCacheEntry>> read(QString key);
    // `extension` is already normalised (".jpg"). Then the oldest other files
    // go until the folder is within its bound; the new file stays even when
    // it alone is larger (a video is played from it).
    QCoro::Task<PlatformMediaCacheEntry> write(QString key, QByteArray bytes, QString extension);

    // Cache files being written (their temporary files are spared by the clean-up).
    const QSet<QString> &writesInProgress() const { return m_writing; }

private:
    QString ensureDirectory() const;
    void _cleanupExpired(const QString &directory);
    void trimToLimit(const QString &directory, const QString &keep);
    bool isFresh(const QDateTime &modified, std::chrono::system_clock::time_point now) const;

    QString m_directory;
    MediaCacheClock m_clock;
    qint64 m_limitBytes;
    QSet<QString> m_writing;
};

// Read and write of the disk layer of the app's media cache
// (OstrelMediaCache::instance), for code outside it. The cache's own load
// goes to its disk layer directly, since a cache made with other options (a
// test's folder and clock) has a layer of its own.
QCoro::Task<std::optional<PlatformMediaCacheEntry>> readMediaCache(QString key);
QCoro::Task<PlatformMediaCacheEntry> writeMediaCache(QString key, QByteArray bytes, QString extension);
