/*
 * Measures or empties the app's download cache folders under a list of root folders. _cacheRoots
 * and directoryNames supply the roots and folder names, ownDirectory turns such a pair into a
 * usable path or nothing, and _directorySize or emptyDirectory then works on that path.
 * AppDiskCache::clear drops the copies held in memory before it awaits the clearing of the files.
 * The folder walks have no suspension point, so they occupy the calling thread until they are
 * done.
 */
#include "core/cache/app_disk_cache.h"

#include "core/cache/media_disk_cache.h"
#include "core/cache/ostrel_media_cache.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QStandardPaths>

namespace {

// Our folder of that name under the root, or nothing; a link or someone
// else's folder in its place is not entered, so nothing outside our folders
// is reached.
std::optional<QString> ownDirectory(const QString &root, const QString &name) {
    const QFileInfo info(QDir(root).filePath(name));
    // exists() looks through a link and is false when the target is missing, so isSymLink() is
    // asked too; such a link is then turned down by folderProblem.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (!MediaDiskCache::folderProblem(info.absoluteFilePath()).isEmpty())
        return std::nullopt;
    return info.absoluteFilePath();
}

qint64 _directorySize(const QString &path) {
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        // QDir::Files also lists a link to a file, and size() would then be that of the target.
        if (info.isSymLink() || !info.isFile())
            continue;
        total += info.size();
    }
    return total;
}

void emptyDirectory(const QString &path) {
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link goes as a link; what it points to stays.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace

QStringList AppDiskCache::directoryNames() {
    return {QString::fromLatin1(MediaDiskCache::kDirectoryName),
            QString::fromLatin1(kNetworkImageDirectoryName),
            QString::fromLatin1(kSupportAttachmentDirectoryName)};
}

QStringList AppDiskCache::_cacheRoots(const QStringList &candidates) {
    QStringList roots;
    for (const QString &root : candidates) {
        // QDir takes an empty path as the working directory, so an empty root must not get
        // through.
        if (root.isEmpty())
            continue;
        // "/x/cache/" and "/x/cache" become one root here; otherwise the same folder would be
        // counted twice.
        const QString clean = QDir::cleanPath(root);
        if (!roots.contains(clean))
            roots << clean;
    }
    return roots;
}

QStringList AppDiskCache::_cacheRoots() {
    return _cacheRoots(QStringList{QStandardPaths::writableLocation(QStandardPaths::CacheLocation)});
}

QString AppDiskCache::formatBytes(qint64 bytes) {
    static const char *const units[] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(std::max<qint64>(bytes, 0));
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    const int decimals = (unit == 0 || value >= 100) ? 0 : (value >= 10 ? 1 : 2);
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QCoro::Task<> AppDiskCache::clear() {
    return clear(_cacheRoots());
}

QCoro::Task<> AppDiskCache::clear(QStringList roots) {
    OstrelMediaCache::instance().clearMemory();
    // The pixmap cache belongs to GUI applications; under a plain QCoreApplication the cast gives
    // null and the call is left out.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QPixmapCache::clear();
    co_await clearAppDiskCacheFiles(std::move(roots));
}

QCoro::Task<qint64> measureAppDiskCacheBytes() {
    return measureAppDiskCacheBytes(AppDiskCache::_cacheRoots());
}

QCoro::Task<qint64> measureAppDiskCacheBytes(QStringList roots) {
    qint64 total = 0;
    for (const QString &root : std::as_const(roots)) {
        for (const QString &name : AppDiskCache::directoryNames()) {
            if (const auto directory = ownDirectory(root, name))
                total += _directorySize(*directory);
        }
    }
    co_return total;
}

QCoro::Task<> clearAppDiskCacheFiles() {
    return clearAppDiskCacheFiles(AppDiskCache::_cacheRoots());
}

QCoro::Task<> clearAppDiskCacheFiles(QStringList roots) {
    for (const QString &root : std::as_const(roots)) {
        for (const QString &name : AppDiskCache::directoryNames()) {
            if (const auto directory = ownDirectory(root, name))
                emptyDirectory(*directory);
        }
    }
    // Without this statement the body would hold no coroutine keyword and could not produce the
    // Task it returns.
    co_return;
}
