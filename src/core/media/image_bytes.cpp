/*
 * Decodes PNG and JPEG bytes with the reader their signature names, and leaves other or refused
 * bytes to QImage::fromData.
 */
#include "core/media/image_bytes.h"

#include <QBuffer>
#include <QImageReader>

QImage decodeImageBytes(const QByteArray &bytes) {
    const char *format = bytes.startsWith("\x89PNG\r\n\x1a\n") ? "png"
                         : bytes.startsWith("\xff\xd8\xff")    ? "jpeg"
                                                               : nullptr;
    if (format) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        // With detection left on, a failed read would go on to probe other plugins.
        reader.setAutoDetectImageFormat(false);
        if (QImage image = reader.read(); !image.isNull())
            return image;
    }
    return QImage::fromData(bytes);
}
