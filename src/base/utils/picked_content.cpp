/*
 * Sorts file contents into pictures and videos by the MIME type that Qt finds in the bytes alone.
 */
#include "base/utils/picked_content.h"

#include <QMimeDatabase>
#include <QMimeType>

namespace {

QMimeType contentType(const QByteArray &bytes) {
    static const QMimeDatabase database;
    return database.mimeTypeForData(bytes);
}

} // namespace

bool isPictureContent(const QByteArray &bytes) {
    const QMimeType type = contentType(bytes);
    // inherits() accepts the listed type itself and also types that the MIME database derives from
    // it.
    for (const char *picture :
         {"image/jpeg", "image/png", "image/gif", "image/bmp", "image/webp", "image/tiff"})
        if (type.inherits(QLatin1String(picture)))
            return true;
    return false;
}

bool isVideoContent(const QByteArray &bytes) {
    return contentType(bytes).name().startsWith(QLatin1String("video/"));
}
