/*
 * Tests the drawing of the application's glyphs by rendering them and examining the pixels, mostly
 * their alpha. The helpers turn a pixmap into a 32-bit image, measure what is painted in it and
 * count the pixels in which two images clearly differ. With them the tests go over position and
 * size, colour, the disabled look, pixel ratios, mirroring for right-to-left layouts and a match
 * with stored reference strips. Glyphs are addressed by their enum number, so the name list, the
 * test rows and the strips have to keep the same order. The last test writes two contact sheets
 * for a person to look at.
 */
#include "core/theme/app_icons.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QtTest>

#include <array>

namespace {

// In enum order; the table rows and the contact sheet use these names.
constexpr std::array kNames{
    "bellOutline",
    "bellActive",
    "bellOff",
    "swapHorizontal",
    "supportAgent",
    "settings",
    "refresh",
    "feedback",
    "menuBook",
    "mailOutline",
    "key",
    "tune",
    "phone",
    "home",
    "clock",
    "tag",
    "source",
    "folder",
    "chevronRight",
    "chevronDown",
    "checklist",
    "sweepDelete",
    "selectAll",
    "deleteOutline",
    "close",
    "search",
    "arrowUpward",
    "pauseCircle",
    "image",
    "videoCamera",
    "microphone",
    "musicNote",
    "attachFile",
    "inbox",
    "article",
    "errorOutline",
    "add",
    "addChart",
    "moreVertical",
    "edit",
    "openInNew",
    "reply",
    "forward",
    "playCircle",
    "fileDocument",
    "download",
    "zoomIn",
    "zoomOut",
    "brokenImage",
    "visibility",
    "visibilityOff",
    "language",
    "lock",
    "send",
    "arrowBack",
    "check",
    "checkCircle",
    "info",
    "person",
    "logout",
    "smartToy",
    "bellRinging",
    "markEmailRead",
    "arrowForward",
    "place",
    "videoOff",
    "sentimentDissatisfied",
    "emoji",
    "manageAccounts",
    "recordCircle",
    "sensors",
    "radioUnchecked",
    "verified",
    "save",
    "groupAdd",
};
// Relies on groupAdd being the last enumerator and on the values running from 0 without gaps. A
// glyph added after it is not tested until this line names the new last one.
constexpr int kCount = int(AppIconGlyph::groupAdd) + 1;
// Catches a missing or surplus name when compiling. Two names in the wrong order are not noticed
// and would only label failures wrongly.
static_assert(kNames.size() == size_t(kCount), "one name per glyph");

// Fully opaque, so the alpha of a rendered pixel is exactly how much of it the glyph covers.
const QColor kInk(0x20, 0x3a, 0x60);
constexpr int kOpaque = 128; // alpha above which a pixel counts as painted

QImage render(AppIconGlyph glyph, int size, const QColor &color = kInk) {
    // ARGB32 is not premultiplied, so the colour can be compared with the requested one directly
    // and the scan lines can be read as QRgb.
    return appIconPixmap(glyph, size, color).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The device pixels alone, whatever ratio the pixmap carries.
QImage devicePixels(const QPixmap &pixmap) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Resets the ratio without resampling: a pixmap of 36x36 pixels at ratio 2 stays 36x36 and no
    // longer counts as 18x18.
    image.setDevicePixelRatio(1.0);
    return image;
}

struct Coverage {
    // Stays empty when no pixel reaches kOpaque, even if fainter ones were drawn.
    QRect bounds; // painted pixels
    // Adds up all pixels, faint edges included, unlike the bounds.
    qint64 alphaSum = 0;
    int maxAlpha = 0;
};

Coverage coverage(const QImage &image) {
    Coverage c;
    // The limits start inside out, so the first painted pixel sets all four, and right stays at -1
    // if there is none.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Needs a 32-bit format. Premultiplied images work as well, because alpha sits in the same
        // byte and nothing else is read.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            c.alphaSum += a;
            c.maxAlpha = qMax(c.maxAlpha, a);
            if (a >= kOpaque) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    // A QRect made from two corner points includes both: with left 10 and right 37 the width is
    // 28.
    if (right >= 0)
        c.bounds = QRect(QPoint(left, top), QPoint(right, bottom));
    return c;
}

// Pixels whose alpha differs clearly between two renderings of one size.
int differingPixels(const QImage &a, const QImage &b) {
    int count = 0;
    // The loops run over the size of the first image, so the second must be at least as large.
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        // A gap of 97 out of 255 counts and one of 96 does not, which lets slight shifts in edge
        // smoothing pass. Colour plays no part.
        for (int x = 0; x < a.width(); ++x)
            count += qAbs(qAlpha(la[x]) - qAlpha(lb[x])) > 96 ? 1 : 0;
    }
    return count;
}

// What every glyph looked like before it had its own drawing.
QImage placeholder(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The square is given on a 24-unit grid. At size 48 one unit is two pixels, so the outline's
    // outer edges lie at 6 and 42.
    p.scale(size / 24.0, size / 24.0);
    p.setPen(QPen(kInk, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
    return image;
}

// The glyphs that point along the reading direction.
const QList<AppIconGlyph> kDirectional{
    AppIconGlyph::chevronRight, AppIconGlyph::reply,  AppIconGlyph::forward,     AppIconGlyph::send,
    AppIconGlyph::arrowBack,    AppIconGlyph::logout, AppIconGlyph::arrowForward};

QImage mirroredImage(const QImage &image) {
    // Swaps left and right only; the rows keep their order.
    return image.mirrored(true, false);
}

// Shared by the data functions that need one row for each glyph. The row carries the glyph's name,
// so a failure tells which drawing is wrong.
void addGlyphRows() {
    QTest::addColumn<AppIconGlyph>("glyph");
    for (int i = 0; i < kCount; ++i)
        QTest::newRow(kNames[size_t(i)]) << AppIconGlyph(i);
}

} // namespace

Q_DECLARE_METATYPE(AppIconGlyph)

class TestAppIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this after each row, also when a check failed and returned early. Otherwise a
    // row that stopped while the layout was right to left would pass that direction on to the
    // next.
    void cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    // A directional glyph is its own mirror image in right to left; every
    // other glyph is drawn the same in both directions.
    void directionalGlyphsMirror_data() { addGlyphRows(); }
    void directionalGlyphsMirror() {
        QFETCH(AppIconGlyph, glyph);
        constexpr int size = 36;
        const bool directional = kDirectional.contains(glyph);
        // The code's own answer must agree with the list above, so a new directional glyph has to
        // be entered in both places.
        QCOMPARE(isDirectionalAppIcon(glyph), directional);
        const QImage ltr = devicePixels(appIconPixmap(glyph, size, kInk, 1.0, Qt::LeftToRight));
        const QImage rtl = devicePixels(appIconPixmap(glyph, size, kInk, 1.0, Qt::RightToLeft));
        if (!directional) {
            QCOMPARE(rtl, ltr);
            return;
        }
        // Rules out that nothing was turned. Without it a drawing that is symmetrical would
        // satisfy the mirror check below whether it was mirrored or not.
        QVERIFY2(differingPixels(rtl, ltr) > size, "not turned round");
        // Zero clearly differing pixels rather than equal images, since edge smoothing may round
        // differently once the drawing is mirrored.
        QCOMPARE(differingPixels(rtl, mirroredImage(ltr)), 0);
    }

    // The application's direction decides for a pixmap when it is made and
    // for an icon whenever it is painted, also for one made before the
    // direction changed and already shown on a button. The painter function
    // without a direction draws the glyph as it is.
    void iconsFollowTheApplicationsDirection_data() {
        QTest::addColumn<AppIconGlyph>("glyph");
        QTest::newRow("arrowBack") << AppIconGlyph::arrowBack;
        QTest::newRow("arrowForward") << AppIconGlyph::arrowForward;
        QTest::newRow("chevronRight") << AppIconGlyph::chevronRight;
        QTest::newRow("send") << AppIconGlyph::send;
    }
    void iconsFollowTheApplicationsDirection() {
        QFETCH(AppIconGlyph, glyph);
        constexpr int size = 24;
        const QImage ltr = devicePixels(appIconPixmap(glyph, size, kInk, 1.0, Qt::LeftToRight));
        const QImage rtl = devicePixels(appIconPixmap(glyph, size, kInk, 1.0, Qt::RightToLeft));
        // Made while the layout is still left to right and kept for the whole test, so that the
        // later checks cover an icon older than the change of direction.
        const QIcon icon = appIcon(glyph, kInk);
        QToolButton button;
        button.setIcon(icon);
        button.setIconSize(QSize(size, size));
        button.setFixedSize(size, size);
        // Without border, padding and background the grabbed picture shows the glyph alone,
        // filling the button, and can be mirrored as a whole.
        button.setStyleSheet(QStringLiteral("QToolButton{border:none;padding:0;background:transparent;}"));
        button.show();
        // The button has to be on screen before the first grab, as the case tested is one that is
        // already shown.
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QImage shownBefore = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(devicePixels(icon.pixmap(QSize(size, size), 1.0)), ltr);
        QCOMPARE(devicePixels(appIconPixmap(glyph, size, kInk)), ltr);

        QApplication::setLayoutDirection(Qt::RightToLeft);
        // The same QIcon asked again: a pixmap kept from before the change would still point the
        // old way and fail here.
        QCOMPARE(devicePixels(icon.pixmap(QSize(size, size), 1.0)), rtl);
        QCOMPARE(devicePixels(appIcon(glyph, kInk).pixmap(QSize(size, size), 1.0)), rtl);
        QCOMPARE(devicePixels(appIconPixmap(glyph, size, kInk)), rtl);
        const QImage shownAfter = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The button is not given its icon again, so the new picture has to come from repainting
        // the icon it already holds.
        QVERIFY2(differingPixels(shownAfter, shownBefore) > size, "the button still shows the old glyph");
        QCOMPARE(differingPixels(shownAfter, mirroredImage(shownBefore)), 0);
        QImage painted(size, size, QImage::Format_ARGB32);
        painted.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is compared.
            QPainter p(&painted);
            paintAppIcon(p, QRectF(0, 0, size, size), glyph, kInk);
        }
        // The application is still right to left here, yet the direct painter function must give
        // the left-to-right drawing.
        QCOMPARE(painted, ltr);

        // Going back shows that the icon follows each change and does not stay with the last
        // mirrored form.
        QApplication::setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(devicePixels(icon.pixmap(QSize(size, size), 1.0)), ltr);
    }

    void paintsOwnDrawingInsideBounds_data() { addGlyphRows(); }
    void paintsOwnDrawingInsideBounds() {
        QFETCH(AppIconGlyph, glyph);
        constexpr int size = 48;
        const QImage image = render(glyph, size);
        const Coverage c = coverage(image);
        // Checked first, because empty bounds would make the size and centre checks below fail
        // with misleading numbers.
        QVERIFY2(!c.bounds.isEmpty(), "nothing painted");
        // A one-pixel margin all round: nothing is cut off by the icon square.
        QVERIFY2(QRect(1, 1, size - 2, size - 2).contains(c.bounds),
                 qPrintable(QStringLiteral("bounds %1,%2 %3x%4")
                                .arg(c.bounds.x())
                                .arg(c.bounds.y())
                                .arg(c.bounds.width())
                                .arg(c.bounds.height())));
        // Same optical size and centring as the rest of the set.
        const int extent = qMax(c.bounds.width(), c.bounds.height());
        // At size 48 the longer side must measure between 28 and 44 pixels, that is 14 to 22 units
        // of the 24-unit grid.
        QVERIFY2(extent >= size * 14 / 24 && extent <= size * 22 / 24, qPrintable(QString::number(extent)));
        // QRectF is used for the halves: bounds from 10 to 37 have their centre at 24.0, where the
        // integer QRect::center() would give 23.
        const QPointF centre = QRectF(c.bounds).center();
        // The centre may lie up to 4 pixels, two grid units, from 24 in each direction.
        QVERIFY2(qAbs(centre.x() - size / 2.0) <= size * 2.0 / 24 &&
                     qAbs(centre.y() - size / 2.0) <= size * 2.0 / 24,
                 qPrintable(QStringLiteral("centre %1,%2").arg(centre.x()).arg(centre.y())));
        // At size 48 more than 115 pixels must differ, about a twentieth of the area.
        QVERIFY2(differingPixels(image, placeholder(size)) > size * size / 20,
                 "still the placeholder square");
        // Painted in the requested colour.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    QCOMPARE(QColor(image.pixel(x, y)).rgb(), kInk.rgb());
    }

    void paintsIntoTheCentredSquareOfAnyRect_data() { addGlyphRows(); }
    void paintsIntoTheCentredSquareOfAnyRect() {
        QFETCH(AppIconGlyph, glyph);
        // Larger than the target square on each side, so paint that strays outside it shows up in
        // the bounds.
        QImage canvas(80, 50, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        {
            QPainter p(&canvas);
            p.translate(3, 2); // a painter that is already transformed
            // The rect is 40 wide and 30 high, so the square has a side of 30 and starts 5 pixels
            // in, at x 12. The translation moves that to 15, and y goes from 5 to 7.
            paintAppIcon(p, QRectF(7, 5, 40, 30), glyph, kInk);
        }
        const Coverage c = coverage(canvas);
        // The 30-pixel square centred in the rect, offset by the translation.
        QVERIFY(QRect(15, 7, 30, 30).contains(c.bounds));
        // The offsets are whole pixels, so edge smoothing falls the same way as in a glyph drawn
        // alone, and the two must match exactly.
        const QImage alone = render(glyph, 30);
        QCOMPARE(canvas.copy(15, 7, 30, 30), alone);
    }

    void disabledModeIsFainter_data() { addGlyphRows(); }
    void disabledModeIsFainter() {
        QFETCH(AppIconGlyph, glyph);
        const QIcon icon = appIcon(glyph, kInk);
        const Coverage normal = coverage(icon.pixmap(QSize(24, 24), 1.0, QIcon::Normal).toImage());
        // The disabled glyph's alpha peaks near 97, below kOpaque, so its bounds say nothing; the
        // sum and the maximum are used instead.
        const Coverage disabled = coverage(icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage());
        QVERIFY(disabled.alphaSum > 0);
        const double ratio = double(disabled.alphaSum) / double(normal.alphaSum);
        // The disabled opacity is 0.38, with 0.05 allowed either way for rounding on the edges.
        // The peak is then held to 98, as 255 * 0.38 rounds to 97: two strokes each drawn at that
        // opacity would exceed it where they cross.
        QVERIFY2(ratio > 0.33 && ratio < 0.43, qPrintable(QString::number(ratio)));
        // Overlapping strokes must not build up into darker spots.
        QVERIFY2(disabled.maxAlpha <= qRound(255 * 0.38) + 1, qPrintable(QString::number(disabled.maxAlpha)));
    }

    void pixmapsHonourDevicePixelRatio_data() { addGlyphRows(); }
    void pixmapsHonourDevicePixelRatio() {
        QFETCH(AppIconGlyph, glyph);
        const QImage device = render(glyph, 36);
        for (const qreal dpr : {2.0, 1.5}) {
            // Both ratios lead to the same 36 device pixels, from a size of 18 at 2.0 and of 24 at
            // 1.5. The result must be drawn at that resolution, since a smaller pixmap scaled up
            // would not equal the direct rendering.
            const QPixmap direct = appIconPixmap(glyph, qRound(36 / dpr), kInk, dpr);
            QCOMPARE(direct.devicePixelRatio(), dpr);
            QCOMPARE(direct.size(), QSize(36, 36));
            QCOMPARE(direct.deviceIndependentSize(), QSizeF(36 / dpr, 36 / dpr));
            QCOMPARE(devicePixels(direct), device);
        }
        // QIcon takes the logical size and the ratio separately, so 18 at 2.0 also has to give 36
        // pixels.
        const QPixmap fromIcon = appIcon(glyph, kInk).pixmap(QSize(18, 18), 2.0);
        QCOMPARE(fromIcon.devicePixelRatio(), 2.0);
        QCOMPARE(fromIcon.size(), QSize(36, 36));
        QCOMPARE(devicePixels(fromIcon), device);
    }

    void glyphsAreDistinct() {
        constexpr int size = 24;
        // Each glyph is rendered once here, and the pairs below reuse the images.
        std::array<QImage, kCount> images;
        for (int i = 0; i < kCount; ++i)
            images[size_t(i)] = render(AppIconGlyph(i), size);
        for (int i = 0; i < kCount; ++i)
            for (int j = i + 1; j < kCount; ++j) {
                const int diff = differingPixels(images[size_t(i)], images[size_t(j)]);
                // A low bar at 24x24 pixels: it stops two enum values from sharing one drawing,
                // while glyphs that differ in a small detail still pass.
                QVERIFY2(diff >= 4, qPrintable(QStringLiteral("%1 and %2 differ in %3 pixels")
                                                   .arg(kNames[size_t(i)], kNames[size_t(j)])
                                                   .arg(diff)));
            }
    }

    // Every glyph draws as in its reference: data/app_icons_<size>.png
    // holds each glyph's coverage (alpha), side by side in enum order, as
    // drawn with the outlines worked out at start-up, so that a change of
    // how outlines are made shows up here. The colour and size are chosen
    // when the icon is painted.
    void drawsAsItsReference_data() {
        // The size times the ratio gives the reference size, as in 32 * 1.5 = 48, so rows with a
        // ratio reuse the strip for plain 48. The colour is free to vary because the strips hold
        // alpha only.
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("throughIcon");
        QTest::addColumn<int>("referenceSize");
        const QColor red(0xc6, 0x28, 0x28);
        QTest::newRow("16") << 16 << 1.0 << kInk << false << 16;
        QTest::newRow("24 icon") << 24 << 1.0 << kInk << true << 24;
        QTest::newRow("24 red") << 24 << 1.0 << red << false << 24;
        QTest::newRow("37 odd") << 37 << 1.0 << red << true << 37;
        QTest::newRow("48") << 48 << 1.0 << kInk << false << 48;
        QTest::newRow("24 at 2x") << 24 << 2.0 << red << false << 48;
        QTest::newRow("32 at 1.5x icon") << 32 << 1.5 << kInk << true << 48;
    }
    void drawsAsItsReference() {
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        QFETCH(QColor, color);
        QFETCH(bool, throughIcon);
        QFETCH(int, referenceSize);
        const QString file = QStringLiteral(APP_ICON_REFERENCE_DIR "/app_icons_%1.png").arg(referenceSize);
        const QImage reference = QImage(file).convertToFormat(QImage::Format_Grayscale8);
        // The glyphs there were when the references were rendered; glyphs
        // drawn later are not in them.
        constexpr int kReferenced = int(AppIconGlyph::groupAdd) + 1;
        // A strip that is missing or can't be read gives a null image of size 0x0, so the test
        // ends here before any scan line is read. With 75 glyphs the strip for size 24 measures
        // 1800x24.
        QCOMPARE(reference.size(), QSize(kReferenced * referenceSize, referenceSize));
        // Alpha a step or two off on an edge is rounding; a moved edge is more.
        constexpr int kTolerance = 2;
        for (int i = 0; i < kReferenced; ++i) {
            const auto glyph = AppIconGlyph(i);
            const QPixmap pixmap = throughIcon ? appIcon(glyph, color).pixmap(QSize(size, size), ratio)
                                               : appIconPixmap(glyph, size, color, ratio);
            const QImage image = devicePixels(pixmap);
            // Must hold before the loops, which index both images up to referenceSize.
            QCOMPARE(image.size(), QSize(referenceSize, referenceSize));
            int differing = 0;
            for (int y = 0; y < referenceSize; ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                // One byte per pixel in this format, so the glyph's column is a plain offset: at
                // size 24 the glyph with number 3 starts at byte 72.
                const uchar *expected = reference.constScanLine(y) + i * referenceSize;
                for (int x = 0; x < referenceSize; ++x) {
                    // An alpha that is off by 2 passes and one off by 3 counts.
                    differing += qAbs(qAlpha(line[x]) - int(expected[x])) > kTolerance ? 1 : 0;
                    // Colour is compared only where a pixel is fully covered; on partly covered
                    // edges, undoing the premultiplication rounds the colour.
                    if (qAlpha(line[x]) == 255)
                        QCOMPARE(QColor(line[x]).rgb(), color.rgb());
                }
            }
            // Reported after the whole glyph is counted, so the message tells a single stray pixel
            // from a drawing that moved.
            QVERIFY2(
                differing == 0,
                qPrintable(QStringLiteral("%1: %2 pixels differ").arg(kNames[size_t(i)]).arg(differing)));
        }
    }

    // Every glyph at 18 and 48 px with its name, for looking at.
    void savesContactSheet() {
        constexpr int columns = 6, cellW = 150, cellH = 96;
        // Rounds up: 75 glyphs in 6 columns need 13 rows, the last one holding 3.
        const int rows = (kCount + columns - 1) / columns;
        QImage sheet(columns * cellW, rows * cellH, QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        {
            QPainter p(&sheet);
            QFont font = p.font();
            font.setPixelSize(12);
            p.setFont(font);
            for (int i = 0; i < kCount; ++i) {
                // Fills row by row: the glyph with number 8 goes to column 2 of row 1, at (300,
                // 96).
                const QPoint cell((i % columns) * cellW, (i / columns) * cellH);
                const auto glyph = AppIconGlyph(i);
                // The three offsets put sizes 48, 18 and 15 on one middle line, about 36 pixels
                // below the top of the cell.
                p.drawPixmap(cell + QPoint(16, 12), appIconPixmap(glyph, 48, kInk));
                p.drawPixmap(cell + QPoint(84, 27), appIconPixmap(glyph, 18, kInk));
                p.drawPixmap(cell + QPoint(112, 29), appIconPixmap(glyph, 15, kInk));
                p.setPen(QColor(0x55, 0x55, 0x55));
                p.drawText(QRect(cell + QPoint(4, 66), QSize(cellW - 8, 24)), Qt::AlignCenter,
                           QString::fromLatin1(kNames[size_t(i)]));
                p.setPen(QColor(0xe4, 0xe4, 0xe4));
                // A one-pixel outline covers one pixel more than the rect's width and height, so
                // one is taken off to keep it inside its own cell.
                p.drawRect(QRect(cell, QSize(cellW - 1, cellH - 1)));
            }
        }
        const QString dir = QStringLiteral(CONTACT_SHEET_DIR);
        // Creates missing parent directories too, and succeeds if the directory is already there.
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(sheet.save(dir + QStringLiteral("/app_icons_contact_sheet.png")));

        // The small sizes magnified pixel for pixel, to judge legibility.
        constexpr int zoom = 4, tile = 20;
        // Each glyph takes two tiles side by side, one for size 18 and one for 15. The sheet is
        // 240x260 pixels before it is enlarged.
        QImage small(columns * 2 * tile, rows * tile, QImage::Format_ARGB32);
        small.fill(Qt::white);
        {
            QPainter p(&small);
            for (int i = 0; i < kCount; ++i) {
                const QPoint cell((i % columns) * 2 * tile, (i / columns) * tile);
                p.drawPixmap(cell + QPoint(1, 1), appIconPixmap(AppIconGlyph(i), 18, kInk));
                p.drawPixmap(cell + QPoint(tile + 2, 2), appIconPixmap(AppIconGlyph(i), 15, kInk));
            }
        }
        // The fast transformation repeats pixels, so each becomes a plain 4x4 block; a smooth one
        // would blur what is to be judged.
        QVERIFY(small.scaled(small.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .save(dir + QStringLiteral("/app_icons_small_x4.png")));
    }
};

// The tests use pixmaps and show a button, so they need a QApplication, not the GUI-less main.
QTEST_MAIN(TestAppIcons)
#include "tst_app_icons.moc"
