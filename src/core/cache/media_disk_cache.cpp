/*
 * Keeps media files in one private folder, with a time limit per file and a size limit for the
 * whole. Both read and write first go through ensureDirectory, which creates the folder if needed
 * and throws when folderProblem objects to it. write then deletes expired files, fills a temporary
 * file, moves it to its final name and trims the folder. Writing can suspend between chunks, so
 * m_writing records the temporary names in use and _cleanupExpired consults it.
 */
#include "core/cache/media_disk_cache.h"

#include "core/cache/ostrel_media_cache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cerrno>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::chrono::system_clock::time_point systemNow() {
    return std::chrono::system_clock::now();
}

// Both clocks count from the Unix epoch, so the milliseconds carry over without an offset.
std::chrono::system_clock::time_point toTimePoint(const QDateTime &time) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

// Regular files only: a link in the folder is neither served nor followed.
const QDir::Filters kFiles =
    QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks;

// The file a write fills before it takes the cache file's name.
bool isTemporaryPath(const QString &path) {
    return path.endsWith(QLatin1String(".tmp"));
}

#if defined(Q_OS_UNIX)
// Checks the folders above the given one, from its parent up to the root, and returns the first
// objection or an empty string. Whoever can change one of them could swap the cache folder for
// another. A parent with mode 1777 passes because its sticky bit keeps users from renaming each
// other's entries; the same folder with mode 0777 is refused.
QString ancestorProblem(const QString &folder) {
    // The canonical path has its links resolved, so the climb checks the real folders and not the
    // places where links to them lie.
    QString current = QFileInfo(QFileInfo(folder).absolutePath()).canonicalFilePath();
    if (current.isEmpty())
        return QStringLiteral("its parent cannot be resolved");
    const uid_t me = ::geteuid();
    while (true) {
        struct stat st {};
        if (::stat(QFile::encodeName(current).constData(), &st) != 0)
            return QStringLiteral("%1 cannot be read").arg(current);
        if (st.st_uid != me && st.st_uid != 0)
            return QStringLiteral("%1 belongs to another user").arg(current);
        // Group-writable is left alone: per-user groups make it common.
        if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
            return QStringLiteral("%1 can be changed by other users").arg(current);
        // The root folder is its own parent, which ends the climb.
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current)
            return {};
        current = parent;
    }
}
#endif

} // namespace

MediaDiskCache::MediaDiskCache(QString directory, MediaCacheClock clock, qint64 limitBytes)
    : m_directory(std::move(directory)), m_clock(clock ? std::move(clock) : MediaCacheClock(systemNow)),
      m_limitBytes(limitBytes) {}

QString MediaDiskCache::defaultDirectory() {
    const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // No cache location: no disk cache (ensureDirectory refuses an empty path).
    if (root.isEmpty())
        return {};
    return QDir(root).filePath(QString::fromLatin1(kDirectoryName));
}

QString MediaDiskCache::folderProblem(const QString &path) {
    if (path.isEmpty())
        return QStringLiteral("there is no cache location");
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("%1 is a link").arg(path);
    if (!info.isDir())
        return QStringLiteral("%1 is not a folder").arg(path);
#if defined(Q_OS_UNIX)
    struct stat st {};
    // lstat describes the entry itself and not a link's target, so the type and owner tested here
    // are those of the name in question.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(path);
    return ancestorProblem(path);
#else
    return {};
#endif
}

void MediaDiskCache::setClock(MediaCacheClock clock) {
    m_clock = clock ? std::move(clock) : MediaCacheClock(systemNow);
}

QString MediaDiskCache::ensureDirectory() const {
    if (m_directory.isEmpty())
        throw MediaCacheFolderRefused(QStringLiteral("no cache location for the media cache"));
    // A link with a missing target does not count as existing, so links are excluded first; they
    // go on to folderProblem and are refused there instead of leading to an attempt to create the
    // folder.
    if (!QFileInfo(m_directory).isSymLink() && !QFileInfo::exists(m_directory)) {
        const QString parent = QFileInfo(m_directory).absolutePath();
        if (!QDir().mkpath(parent))
            throw MediaCacheIoError(QStringLiteral("cannot create %1").arg(parent));
#if defined(Q_OS_UNIX)
        // Made user-only from the start; someone else's folder of the name stays theirs.
        if (::mkdir(QFile::encodeName(m_directory).constData(), 0700) != 0 && errno != EEXIST)
            throw MediaCacheIoError(
                QStringLiteral("cannot create the media cache directory %1").arg(m_directory));
#else
        if (!QDir().mkdir(m_directory) && !QFileInfo(m_directory).isDir())
            throw MediaCacheIoError(
                QStringLiteral("cannot create the media cache directory %1").arg(m_directory));
#endif
    }
    // Also runs right after a successful creation, and covers the case where mkdir met an entry
    // that had appeared in the meantime (EEXIST).
    const QString problem = folderProblem(m_directory);
    if (!problem.isEmpty())
        throw MediaCacheFolderRefused(QStringLiteral("media cache folder refused: ") + problem);
#if defined(Q_OS_UNIX)
    // Our own folder from an older build may be readable by others.
    struct stat st {};
    // Any bit for group or others triggers the change: 0755 & 077 is 055, so the mode becomes
    // 0700, while a folder already at 0700 is left as it is. This comes after the ownership check,
    // since chmod needs the owner.
    if (::stat(QFile::encodeName(m_directory).constData(), &st) == 0 && (st.st_mode & 077) &&
        ::chmod(QFile::encodeName(m_directory).constData(), 0700) != 0)
        throw MediaCacheIoError(QStringLiteral("cannot make %1 user-only").arg(m_directory));
#endif
    return m_directory;
}

bool MediaDiskCache::isFresh(const QDateTime &modified, std::chrono::system_clock::time_point now) const {
    // A file exactly six hours old is still fresh. One dated in the future has a negative age and
    // counts as fresh too.
    return now - toTimePoint(modified) <= kTimeToLive;
}

QCoro::Task<std::optional<PlatformMediaCacheEntry>> MediaDiskCache::read(QString key) {
    const QDir directory(ensureDirectory());
    // Listed at once and by name, so the choice among several files is stable.
    const QFileInfoList files = directory.entryInfoList(kFiles, QDir::Name);
    // The dot ends the key, so "ab" finds "ab.jpg" but not "abc.jpg". A temporary file such as
    // "ab.jpg.tmp" matches as well and has to be ruled out separately.
    const QString prefix = key + QLatin1Char('.');
    const auto now = m_clock();
    for (const QFileInfo &info : files) {
        const QString name = info.fileName();
        if (!name.startsWith(prefix) || isTemporaryPath(info.filePath()))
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
        // An empty file counts as no hit, and the search goes on with the next file of the key.
        if (!bytes.isEmpty())
            co_return PlatformMediaCacheEntry{std::move(bytes), info.absoluteFilePath()};
    }
    co_return std::nullopt;
}

// Deletes expired files, and temporary files that no current write of this object owns, whatever
// their age. This is how the remains of a failed or interrupted write disappear at a later one.
void MediaDiskCache::_cleanupExpired(const QString &directory) {
    const auto now = m_clock();
    const QFileInfoList files = QDir(directory).entryInfoList(kFiles, QDir::NoSort);
    for (const QFileInfo &info : files) {
        const QString path = info.absoluteFilePath();
        // A write still running keeps its temporary file.
        const bool leftover = isTemporaryPath(path) && !m_writing.contains(path);
        if (leftover || !isFresh(info.lastModified(), now))
            QFile::remove(path); // a single file that cannot go is skipped
    }
}

// Deletes files from the oldest change on until the total fits. With a limit of 100 bytes, files
// of 50 (oldest) and 40 and a new one of 30 make 120; removing the first leaves 70 and the loop
// stops. `keep` counts towards the total but is passed over, and must be an absolute path to
// match.
void MediaDiskCache::trimToLimit(const QString &directory, const QString &keep) {
    QFileInfoList files;
    qint64 total = 0;
    for (const QFileInfo &info : QDir(directory).entryInfoList(kFiles, QDir::NoSort)) {
        if (isTemporaryPath(info.filePath()))
            continue;
        files << info;
        total += info.size();
    }
    if (total <= m_limitBytes)
        return;
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    for (const QFileInfo &info : std::as_const(files)) {
        if (total <= m_limitBytes)
            break;
        if (info.absoluteFilePath() == keep)
            continue;
        if (QFile::remove(info.absoluteFilePath())) // one that cannot go is skipped
            total -= info.size();
    }
}

QCoro::Task<PlatformMediaCacheEntry> MediaDiskCache::write(QString key, QByteArray bytes, QString extension) {
    const QString directory = ensureDirectory();
    _cleanupExpired(directory);

    // The extension has to bring its own dot, or read would not find the file by its "key."
    // prefix.
    const QString finalPath = QFileInfo(QDir(directory).filePath(key + extension)).absoluteFilePath();
    const QString temporaryPath = finalPath + QStringLiteral(".tmp");
    m_writing.insert(temporaryPath);
    // Takes the name out of m_writing on return and on exceptions alike. It holds a plain pointer,
    // so the cache object must outlive its running writes.
    struct WriteGuard {
        MediaDiskCache *cache;
        QString path;
        ~WriteGuard() { cache->m_writing.remove(path); }
    } guard{this, temporaryPath};

    // Earlier content goes with the file itself: a file (or a link) at the
    // temporary name is removed and a new one made, never written through.
    if ((QFileInfo(temporaryPath).isSymLink() || QFileInfo::exists(temporaryPath)) &&
        !QFile::remove(temporaryPath))
        throw MediaCacheIoError(QStringLiteral("cannot replace %1").arg(temporaryPath));
    QFile file(temporaryPath);
    // NewOnly makes the open fail if something has taken the name since the removal above.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw MediaCacheIoError(QStringLiteral("cannot write %1: %2").arg(temporaryPath, file.errorString()));
    // Set before the first byte goes in, so the content is never in a file with wider permissions.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                             QFileDevice::WriteUser))
        throw MediaCacheIoError(QStringLiteral("cannot make %1 user-only").arg(temporaryPath));
    // 600 KiB go out as 256, 256 and 88 KiB, with a pause after the first two chunks and none
    // after the last.
    for (qsizetype offset = 0; offset < bytes.size(); offset += kWriteChunkBytes) {
        const qsizetype length = std::min(kWriteChunkBytes, bytes.size() - offset);
        if (file.write(bytes.constData() + offset, length) != length)
            throw MediaCacheIoError(
                QStringLiteral("cannot write %1: %2").arg(temporaryPath, file.errorString()));
        if (offset + length < bytes.size())
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    // On the disk before the write counts as done.
    if (!file.flush())
        throw MediaCacheIoError(QStringLiteral("cannot write %1: %2").arg(temporaryPath, file.errorString()));
#if defined(Q_OS_UNIX)
    // flush() only hands Qt's buffer to the system; fsync waits for the system to store it. It
    // comes before the rename, so the final name is not given to content that is still pending.
    if (::fsync(file.handle()) != 0)
        throw MediaCacheIoError(QStringLiteral("cannot write %1 to the disk").arg(temporaryPath));
#endif
    file.close();
    // QFile::rename does not overwrite, so the old file must go first. There is no co_await
    // between the two steps, so other coroutines on this thread do not run while the name is
    // absent.
    if ((QFileInfo(finalPath).isSymLink() || QFileInfo::exists(finalPath)) && !QFile::remove(finalPath))
        throw MediaCacheIoError(QStringLiteral("cannot delete %1").arg(finalPath));
    if (!QFile::rename(temporaryPath, finalPath))
        throw MediaCacheIoError(QStringLiteral("cannot rename %1 to %2").arg(temporaryPath, finalPath));
    trimToLimit(directory, finalPath);
    co_return PlatformMediaCacheEntry{std::move(bytes), finalPath};
}

QCoro::Task<std::optional<PlatformMediaCacheEntry>> readMediaCache(QString key) {
    return OstrelMediaCache::instance().disk().read(std::move(key));
}

// The key becomes part of the file name unchanged. To reach the files that load uses, pass the
// hashed form it works with, not the original text.
QCoro::Task<PlatformMediaCacheEntry> writeMediaCache(QString key, QByteArray bytes, QString extension) {
    return OstrelMediaCache::instance().disk().write(std::move(key), std::move(bytes), std::move(extension));
}
