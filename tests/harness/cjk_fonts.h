#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>

// The offscreen platform may not see the system's CJK fonts: they are added
// by hand. True when Simplified Chinese can be drawn.
inline bool ensureCjkFonts() {
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        for (const char *path : {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                 "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
}

// The families whose glyphs draw `text` in `font`, in order.
inline QStringList drawingFamilies(const QFont &font, const QString &text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns())
        families << run.rawFont().familyName();
    return families;
}
