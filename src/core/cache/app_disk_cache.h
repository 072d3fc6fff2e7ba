#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

// The application's download caches as one: the size shown in the settings
// and the clearing behind "清理缓存". Only our own folders under the cache
// roots are ever measured or emptied: a link, or a folder of another user,
// in place of one is left alone.
class AppDiskCache {
public:
    // The folder of the network-image download cache (avatars, pictures).
    static constexpr const char kNetworkImageDirectoryName[] = "ostrel_image_cache";
    // The support chat's attachment image cache.
    static constexpr const char kSupportAttachmentDirectoryName[] = "supportTicketAttachmentImages";

    // "ostrel_media_cache", the network-image folder, "supportTicketAttachmentImages".
    static QStringList directoryNames();
    // The user's own cache location; never a shared temporary folder.
    static QStringList _cacheRoots();
    // The given roots, cleaned, without empty or repeated ones.
    static QStringList _cacheRoots(const QStringList &candidates);

    // "1.50 KB" and the like, up to GB.
    static QString formatBytes(qint64 bytes);

    // The media cache's memory, decoded images, then the files.
    static QCoro::Task<> clear();
    static QCoro::Task<> clear(QStringList roots);
};

// Bytes in the three download caches under every root.
QCoro::Task<qint64> measureAppDiskCacheBytes();
QCoro::Task<qint64> measureAppDiskCacheBytes(QStringList roots);

// Empties the three folders under every root; the folders themselves stay.
QCoro::Task<> clearAppDiskCacheFiles();
QCoro::Task<> clearAppDiskCacheFiles(QStringList roots);
