#pragma once

#include <QFontDatabase>
#include <QString>
#include <QStringList>

// The offscreen platform may not see the system's CJK fonts: they are added
// by hand. True when Simplified Chinese can be drawn.
inline bool ensureCjkFonts() {
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        for (const char *path : {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                 "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
}
