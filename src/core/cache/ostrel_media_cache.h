#pragma once

#include "base/utils/shared_task.h"
#include "core/cache/media_disk_cache.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <list>
#include <optional>
#include <stdexcept>

// What a load hands back: the bytes (never empty) and, when the disk write
// worked, the cache file holding the same bytes.
struct OstrelCachedMedia {
    QByteArray bytes;
    std::optional<QString> filePath;
};

// Fetches the bytes of one medium (the controller's feed-media fetch, or a
// plain HTTP GET; see http_media_fetch.h).
using MediaFetch = std::function<QCoro::Task<QByteArray>()>;

// The fetch yielded no bytes.
class MediaStateError : public std::runtime_error {
public:
    explicit MediaStateError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The process's media cache: six hours in memory and on disk, loads of one
// key joined into one. Memory is bounded by bytes, least recently used out;
// the disk by bytes too, oldest file out.
class OstrelMediaCache {
public:
    static constexpr std::chrono::hours kTimeToLive{6};
    static constexpr qint64 kDefaultMemoryLimitBytes = 128LL * 1024 * 1024;

    struct Options {
        QString directory;     // MediaDiskCache::defaultDirectory() when empty
        MediaCacheClock clock; // the system clock when empty
        qint64 memoryLimitBytes = kDefaultMemoryLimitBytes;
        qint64 diskLimitBytes = MediaDiskCache::kDefaultLimitBytes;
    };

    static OstrelMediaCache &instance();

    explicit OstrelMediaCache(Options options);
    OstrelMediaCache(const OstrelMediaCache &) = delete;
    OstrelMediaCache &operator=(const OstrelMediaCache &) = delete;

    // `keyText` names the content (the media address); `extension` only names
    // a newly written file. Fails with the fetch's error, a disk read error or
    // MediaStateError for empty content; a failed disk write keeps the bytes
    // in memory only, and a refused cache folder counts as a miss.
    QCoro::Task<OstrelCachedMedia> load(QString keyText, MediaFetch fetch, QString extension);

    void clearMemory();

    qint64 memoryBytes() const { return m_memoryBytes; }
    qsizetype memoryEntryCount() const { return m_memory.size(); }
    bool holdsInMemory(const QString &keyText) const { return m_memory.contains(_stableKey(keyText)); }
    bool isLoading(const QString &keyText) const { return m_inFlight.contains(_stableKey(keyText)); }
    MediaDiskCache &disk() { return m_disk; }

    // 64-bit FNV-1a over the UTF-8 bytes, written as a signed hexadecimal
    // number padded on the left with "0" to 16 characters.
    static QString _stableKey(QStringView text);
    // ".jpg" from " .JPG "; ".bin" for anything not a dot and 1 to 8 of a-z0-9.
    static QString _normalizeExtension(const QString &extension);

private:
    struct MemoryEntry {
        OstrelCachedMedia media;
        std::chrono::system_clock::time_point storedAt;
        std::list<QString>::iterator recent;
    };
    struct Flight {
        SharedTask<OstrelCachedMedia> task;
        quint64 serial = 0;
    };

    QCoro::Task<OstrelCachedMedia> runLoad(QString key, MediaFetch fetch, QString extension, quint64 serial);
    QCoro::Task<OstrelCachedMedia> readOrFetch(QString key, MediaFetch fetch, QString extension);
    void remember(const QString &key, const OstrelCachedMedia &media);
    void forget(const QString &key);
    void endFlight(const QString &key, quint64 serial);

    MediaCacheClock m_clock;
    qint64 m_memoryLimit;
    MediaDiskCache m_disk;
    QHash<QString, MemoryEntry> m_memory;
    std::list<QString> m_recent; // most recently used first
    qint64 m_memoryBytes = 0;
    QHash<QString, Flight> m_inFlight;
    quint64 m_nextSerial = 0;
};
