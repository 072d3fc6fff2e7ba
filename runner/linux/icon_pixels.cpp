// Build-time tool: decodes the window icon once into the pixels the host
// shows (premultiplied ARGB32, after an 8-byte header of width and height),
// so that no start decodes the PNG. With "--as-decoded" the pixels stay
// ARGB32 as the PNG reader gives them, for pictures that are drawn scaled
// exactly as a decoded PNG was.
#include "core/media/image_pixels.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv) {
    const bool asDecoded = argc == 4 && qstrcmp(argv[1], "--as-decoded") == 0;
    if (argc != 3 && !asDecoded) {
        std::fprintf(stderr, "usage: %s [--as-decoded] <icon.png> <out.argb32>\n", argv[0]);
        return 2;
    }
    const char *in = argv[argc - 2];
    const char *outPath = argv[argc - 1];
    const QImage image =
        QImage(QString::fromLocal8Bit(in))
            .convertToFormat(asDecoded ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], in);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(outPath));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(imagePixelsData(image));
    return out.flush() ? 0 : 1;
}
