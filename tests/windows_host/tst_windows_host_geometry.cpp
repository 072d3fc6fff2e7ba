/*
 * Checks the window arithmetic on plain numbers, without opening a window. The three tables follow
 * one path: a logical size is chosen from dpi and work area, scaled to pixels, then centred in the
 * work area. The 144 dpi case runs through them: 1920x1040 gives 1256x669, that becomes 1884x1003,
 * and this lands at 18,18. A change to one step's rounding or limits may therefore call for new
 * figures in the next table.
 */
#include <QtTest>

#include <optional>

#include "window_geometry.h"

using window_geometry::Rect;
using window_geometry::Size;

// Lets the test tables carry these types in their columns; it has to stand at global scope, before
// the first addColumn() that uses them.
Q_DECLARE_METATYPE(window_geometry::Rect)
Q_DECLARE_METATYPE(std::optional<window_geometry::Rect>)

namespace {
// Takes a size but stores edges: At(-1920, 40, 1920, 1040) has right 0 and bottom 1080. A negative
// height puts the bottom above the top.
Rect At(long left, long top, long width, long height) {
    return {left, top, left + width, top + height};
}
} // namespace

class WindowsHostGeometryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a test with its table by the _data suffix, so the two names have to change
    // together.
    void initialSize_data();
    void initialSize();
    void openSize_data();
    void openSize();
    void centred_data();
    void centred();
};

void WindowsHostGeometryTest::initialSize_data() {
    QTest::addColumn<unsigned>("dpi");
    QTest::addColumn<std::optional<Rect>>("workArea");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("2560x1400 at 96 is capped") << 96u << std::optional(At(0, 0, 2560, 1400)) << 1280 << 840;
    // Work area over scale, less 24, cut to a whole number: 1920 / 1.5 - 24 = 1256 and 1040 / 1.5
    // - 24 = 669.33, so 669.
    QTest::newRow("1920x1040 at 144") << 144u << std::optional(At(0, 0, 1920, 1040)) << 1256 << 669;
    QTest::newRow("work area offset does not matter")
        << 144u << std::optional(At(-1920, 40, 1920, 1040)) << 1256 << 669;
    QTest::newRow("small screen takes the margin")
        << 96u << std::optional(At(0, 0, 1024, 600)) << 1000 << 576;
    // A scale of 0.5 would double the area and end at the 1280 cap; 976 is 1000 - 24 at scale 1.0.
    QTest::newRow("dpi below 96 scales as 1.0") << 48u << std::optional(At(0, 0, 1000, 700)) << 976 << 676;
    QTest::newRow("dpi 0 scales as 1.0") << 0u << std::optional(At(0, 0, 1000, 700)) << 976 << 676;
    QTest::newRow("200 % cuts towards zero") << 192u << std::optional(At(0, 0, 1367, 769)) << 659 << 360;
    // The cap hides the fallback area here; the next row shows it, with 1920 / 2 - 24 = 936 and
    // 1080 / 2 - 24 = 516.
    QTest::newRow("query failed uses 1920x1080") << 96u << std::optional<Rect>() << 1280 << 840;
    QTest::newRow("query failed at 200 %") << 192u << std::optional<Rect>() << 936 << 516;
    // 10 - 24 is negative and 24 - 24 is 0; both are raised to 1.
    QTest::newRow("tiny work area stays at least 1") << 96u << std::optional(At(0, 0, 10, 24)) << 1 << 1;
    QTest::newRow("empty work area stays at least 1") << 96u << std::optional(At(5, 5, 0, -3)) << 1 << 1;
    QTest::newRow("just above the margin") << 96u << std::optional(At(0, 0, 25, 26)) << 1 << 2;
}

void WindowsHostGeometryTest::initialSize() {
    QFETCH(unsigned, dpi);
    QFETCH(std::optional<Rect>, workArea);
    QFETCH(int, width);
    QFETCH(int, height);
    const Size size = window_geometry::InitialSize(dpi, workArea);
    QCOMPARE(size.width, width);
    QCOMPARE(size.height, height);
}

void WindowsHostGeometryTest::openSize_data() {
    QTest::addColumn<unsigned>("dpi");
    QTest::addColumn<int>("logical");
    QTest::addColumn<int>("physical");

    QTest::newRow("96 keeps pixels") << 96u << 1280 << 1280;
    QTest::newRow("144 width") << 144u << 1256 << 1884;
    QTest::newRow("144 height cuts 1003.5") << 144u << 669 << 1003;
    QTest::newRow("144 origin") << 144u << 10 << 15;
    QTest::newRow("120 cuts 12.5") << 120u << 10 << 12;
    // This scale has no lower limit of 1.0, unlike the one behind the initial size: 1280 * 48 / 96
    // = 640.
    QTest::newRow("48 halves, not limited below") << 48u << 1280 << 640;
    QTest::newRow("72 cuts 7.5") << 72u << 10 << 7;
}

void WindowsHostGeometryTest::openSize() {
    QFETCH(unsigned, dpi);
    QFETCH(int, logical);
    QFETCH(int, physical);
    QCOMPARE(window_geometry::ToPhysical(logical, window_geometry::OpenScale(dpi)), physical);
}

void WindowsHostGeometryTest::centred_data() {
    QTest::addColumn<Rect>("workArea");
    QTest::addColumn<Rect>("window");
    QTest::addColumn<Rect>("expected");

    QTest::newRow("2560x1400") << At(0, 0, 2560, 1400) << At(10, 10, 1280, 840) << At(640, 280, 1280, 840);
    // Half the free space goes before the window: 36 / 2 = 18 across, and 37 / 2 = 18.5, cut to
    // 18, down. The window's own position of 15,15 plays no part.
    QTest::newRow("144 dpi on 1920x1040")
        << At(0, 0, 1920, 1040) << At(15, 15, 1884, 1003) << At(18, 18, 1884, 1003);
    QTest::newRow("odd free space halves down")
        << At(0, 0, 1001, 701) << At(0, 0, 500, 300) << At(250, 200, 500, 300);
    QTest::newRow("free space of 1 adds nothing")
        << At(0, 0, 501, 301) << At(7, 7, 500, 300) << At(0, 0, 500, 300);
    // The offset is added after halving: -1920 + 640 / 2 = -1600 and 40 + 200 / 2 = 140.
    QTest::newRow("work area offset (taskbar, second monitor)")
        << At(-1920, 40, 1920, 1040) << At(10, 10, 1280, 840) << At(-1600, 140, 1280, 840);
    QTest::newRow("larger window shrinks to the work area")
        << At(100, 50, 1920, 1080) << At(10, 10, 2560, 1680) << At(100, 50, 1920, 1080);
    QTest::newRow("only too high") << At(0, 0, 2560, 1400) << At(20, 20, 2560, 1680) << At(0, 0, 2560, 1400);
    // Each axis is handled alone: the width shrinks to 1600 and starts at 0, while the height
    // stays 800 with 400 / 2 = 200 above it.
    QTest::newRow("only too wide") << At(0, 0, 1600, 1200) << At(0, 0, 2000, 800) << At(0, 200, 1600, 800);
}

void WindowsHostGeometryTest::centred() {
    QFETCH(Rect, workArea);
    QFETCH(Rect, window);
    QFETCH(Rect, expected);
    const Rect actual = window_geometry::Centred(workArea, window);
    // Edge by edge, so that a failure names the edge; right and bottom also catch a wrong size at
    // the right position.
    QCOMPARE(actual.left, expected.left);
    QCOMPARE(actual.top, expected.top);
    QCOMPARE(actual.right, expected.right);
    QCOMPARE(actual.bottom, expected.bottom);
}

// Makes no application object, which suffices while the tests only call functions on numbers.
QTEST_APPLESS_MAIN(WindowsHostGeometryTest)
#include "tst_windows_host_geometry.moc"
