#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

// The application's download caches as one: the size shown in the settings
// and the clearing behind "清理缓存". Only our own folders under the cache
// roots are ever measured or emptied: a link, or a folder of another user,
// in place of one is left alone.
class AppDiskCache {
public:
    // The folder of the network-image download cache (avatars, pictures).
    static constexpr const char kNetworkImageDirectoryName[] = "ostrel_image_cache";
    // The support chat's attachment image cache; also its store key.
    static constexpr const char kSupportAttachmentDirectoryName[] = "supportTicketAttachmentImages";

    // "ostrel_media_cache", the network-image folder, "supportTicketAttachmentImages".
    static QStringList directoryNames();
    // The user's own cache location; never a shared temporary folder.
    static QStringList cacheRoots();
    // The given roots, cleaned, without empty or repeated ones.
    static QStringList cacheRoots(const QStringList &candidates);

    // "1.50 KB" and the like, up to GB.
    static QString formatBytes(qint64 bytes);

    // A download cache that keeps state besides its files (an index); emptied
    // by clear() before the files go. Failures are ignored.
    using StoreClearer = std::function<QCoro::Task<>()>;
    static void registerStore(QString key, StoreClearer clearer);

    // The media cache's memory, decoded images, the registered stores, then the files.
    static QCoro::Task<> clear();
    static QCoro::Task<> clear(QStringList roots);
};

// Bytes in the three download caches under every root.
QCoro::Task<qint64> measureAppDiskCacheBytes();
QCoro::Task<qint64> measureAppDiskCacheBytes(QStringList roots);

// Empties the three folders under every root; the folders themselves stay.
QCoro::Task<> clearAppDiskCacheFiles();
QCoro::Task<> clearAppDiskCacheFiles(QStringList roots);
