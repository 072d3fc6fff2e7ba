/*
 * Serves media from memory, then from disk, then by the caller's fetch, and stores what it finds
 * on the way back. load answers memory hits itself and otherwise starts runLoad or joins one
 * already running for the same key; runLoad wraps readOrFetch and takes the flight off the list
 * when it ends. m_memory, m_recent and m_memoryBytes describe the same entries and must change
 * together, which remember, forget and clearMemory see to.
 */
#include "core/cache/ostrel_media_cache.h"

#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcMediaCache, "ostrel.cache")

OstrelMediaCache &OstrelMediaCache::instance() {
    static OstrelMediaCache cache(Options{});
    return cache;
}

OstrelMediaCache::OstrelMediaCache(Options options)
    : m_clock(options.clock ? options.clock
                            : MediaCacheClock([] { return std::chrono::system_clock::now(); })),
      m_memoryLimit(options.memoryLimitBytes),
      m_disk(options.directory.isEmpty() ? MediaDiskCache::defaultDirectory() : options.directory, m_clock,
             options.diskLimitBytes) {}

// A 64-bit FNV-1a hash written as a signed hexadecimal number. Changing the form would orphan the
// files already on disk. The padding goes in front of the minus sign: a hash with all bits set is
// -1 and gives fourteen zeros followed by "-1". A negative value with sixteen digits makes 17
// characters.
QString OstrelMediaCache::_stableKey(QStringView text) {
    // UTF-8, so that addresses differing only outside Latin-1 keep apart.
    const QByteArray bytes = text.toUtf8();
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<quint8>(byte);
        hash *= 0x100000001b3ULL;
    }
    const bool negative = static_cast<qint64>(hash) < 0;
    const quint64 magnitude = negative ? (~hash + 1) : hash;
    const QString digits = (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude, 16);
    return digits.rightJustified(16, QLatin1Char('0'));
}

QString OstrelMediaCache::_normalizeExtension(const QString &extension) {
    static const QRegularExpression pattern(QStringLiteral(R"(^\.[a-z0-9]{1,8}$)"));
    const QString normalized = extension.trimmed().toLower();
    // ".JPG" becomes ".jpg", while "jpg" without a dot becomes ".bin". No path separator can get
    // into the file name this way.
    return pattern.match(normalized).hasMatch() ? normalized : QStringLiteral(".bin");
}

QCoro::Task<OstrelCachedMedia> OstrelMediaCache::load(QString keyText, MediaFetch fetch, QString extension) {
    const QString key = _stableKey(keyText);
    if (const auto it = m_memory.find(key); it != m_memory.end()) {
        if (m_clock() - it->storedAt <= kTimeToLive) {
            // Moves the key to the front as the most recently used; splice keeps the stored
            // iterator valid. storedAt stays as it was, so frequent use does not extend an entry's
            // life.
            m_recent.splice(m_recent.begin(), m_recent, it->recent);
            // A copy: co_return of a non-const lvalue moves it out in this QCoro.
            const OstrelCachedMedia hit = it->media;
            co_return hit;
        }
        forget(key);
    }
    SharedTask<OstrelCachedMedia> task;
    if (const auto flight = m_inFlight.constFind(key); flight != m_inFlight.cend()) {
        task = flight->task; // joined: this caller's fetch and extension are not used
    } else {
        const quint64 serial = ++m_nextSerial;
        task = SharedTask<OstrelCachedMedia>::start(
            runLoad(key, std::move(fetch), _normalizeExtension(extension), serial));
        // The load may finish before start returns, and its endFlight has then already run.
        // Listing it now would leave a finished flight that nothing removes.
        if (!task.isDone())
            m_inFlight.insert(key, Flight{task, serial});
    }
    co_return co_await task;
}

QCoro::Task<OstrelCachedMedia> OstrelMediaCache::runLoad(QString key, MediaFetch fetch, QString extension,
                                                         quint64 serial) {
    try {
        OstrelCachedMedia media = co_await readOrFetch(key, std::move(fetch), std::move(extension));
        endFlight(key, serial);
        co_return media;
    } catch (...) {
        // A failed flight is taken off before the error reaches the callers, so a new load of the
        // key starts afresh instead of joining the failure.
        endFlight(key, serial);
        throw;
    }
}

QCoro::Task<OstrelCachedMedia> OstrelMediaCache::readOrFetch(QString key, MediaFetch fetch,
                                                             QString extension) {
    std::optional<PlatformMediaCacheEntry> entry;
    try {
        // Only a refused folder is tolerated here; other disk errors pass through and fail the
        // load without a fetch.
        entry = co_await m_disk.read(key);
    } catch (const MediaCacheFolderRefused &error) {
        // A folder we cannot trust is a miss, not a failure to show the media.
        qCWarning(lcMediaCache).noquote() << QStringLiteral("[media-cache] ") + error.message();
    }
    if (entry) {
        OstrelCachedMedia media{std::move(entry->bytes), entry->path};
        remember(key, media);
        co_return media;
    }
    if (!fetch)
        throw std::invalid_argument("media cache load without a fetch operation");
    QByteArray bytes = co_await fetch();
    if (bytes.isEmpty())
        throw MediaStateError(QStringLiteral("媒体内容为空"));

    // A failed write fails the load, the bytes fetched or not; a folder we
    // cannot trust only keeps them out of it.
    OstrelCachedMedia media{bytes, std::nullopt};
    try {
        const PlatformMediaCacheEntry written = co_await m_disk.write(key, bytes, extension);
        media.filePath = written.path;
    } catch (const MediaCacheFolderRefused &error) {
        qCWarning(lcMediaCache).noquote() << QStringLiteral("[media-cache] ") + error.message();
    }
    remember(key, media);
    co_return media;
}

void OstrelMediaCache::remember(const QString &key, const OstrelCachedMedia &media) {
    // Removing an earlier entry first keeps its size from being counted twice and its key from
    // standing in m_recent twice.
    forget(key);
    const qint64 size = media.bytes.size();
    if (size > m_memoryLimit)
        return; // larger than the whole budget: served once, kept on disk only
    m_recent.push_front(key);
    m_memory.insert(key, MemoryEntry{media, m_clock(), m_recent.begin()});
    m_memoryBytes += size;
    // Drops the least recently used entries from the back. The new one is at the front and fits
    // the limit by itself, so it remains.
    while (m_memoryBytes > m_memoryLimit && !m_recent.empty())
        forget(m_recent.back());
}

void OstrelMediaCache::forget(const QString &key) {
    const auto it = m_memory.find(key);
    if (it == m_memory.end())
        return;
    m_memoryBytes -= it->media.bytes.size();
    m_recent.erase(it->recent);
    m_memory.erase(it);
}

void OstrelMediaCache::endFlight(const QString &key, quint64 serial) {
    const auto it = m_inFlight.find(key);
    // After clearMemory a new flight may hold the same key. The serial keeps an older load that
    // ends later from removing it.
    if (it != m_inFlight.end() && it->serial == serial)
        m_inFlight.erase(it);
}

void OstrelMediaCache::clearMemory() {
    m_memory.clear();
    m_recent.clear();
    m_memoryBytes = 0;
    // Running loads are not stopped; they are merely no longer joined, and their callers wait on
    // task handles of their own.
    m_inFlight.clear();
}
