#pragma once
// Pictures decoded at build time (runner/linux/icon_pixels.cpp), so that no
// start decodes a PNG: the width and the height as little-endian 32 bits,
// then the rows of 4-byte pixels. Header-only, so that the build tool and
// the host need no part of the app.
#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <cstring>

// The pixels of `image`, a picture of a 4-byte format.
inline QByteArray imagePixelsData(const QImage &image) {
    QByteArray out;
    const quint32 header[2] = {qToLittleEndian(quint32(image.width())),
                               qToLittleEndian(quint32(image.height()))};
    out.append(reinterpret_cast<const char *>(header), sizeof header);
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char *>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    return out;
}

// The picture in `data`, taken as `format` (the one it was written in), or
// a null image when `data` is not exactly one such picture.
inline QImage imageFromPixelsData(const QByteArray &data, QImage::Format format) {
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    quint32 size[2] = {};
    if (data.size() < qsizetype(sizeof size))
        return {};
    std::memcpy(size, bytes, sizeof size);
    const int width = int(qFromLittleEndian(size[0]));
    const int height = int(qFromLittleEndian(size[1]));
    if (width <= 0 || height <= 0 || data.size() != qsizetype(sizeof size) + qsizetype(width) * height * 4)
        return {};
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bytes + sizeof size + qsizetype(y) * width * 4, size_t(width) * 4);
    return image;
}
