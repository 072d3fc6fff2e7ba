#pragma once
// Pictures of views for review, all made the same way: a window of a size in
// a language with the backdrop behind the root navigator, the layout come to
// rest, the picture saved under the build tree.
#include <QImage>
#include <QLocale>
#include <QSize>
#include <QString>
#include <QWidget>

class AppBackground;
class AppNavigator;

// Once per test case: the CJK fonts and the application's theme. False when
// Simplified Chinese cannot be drawn.
bool prepareScreenshots();

// The rows of a picture test: columns "locale" (zh_CN, en) and "suffix"
// (zh-cn, en), a row each.
void addScreenshotLocaleRows();

// The folder of the pictures: "screenshots" beside the test executable, in
// the build tree.
QString screenshotDir();

// Waits until the window of `widget` is still (pages slid in, animations
// ended, layouts and paints delivered), grabs `widget` and saves it as
// `name` (a .png file) in screenshotDir(), made when missing. False, with
// a warning that names the file, when the window does not come to rest or
// the file cannot be written.
bool saveScreenshot(QWidget *widget, const QString &name);
// Saves a picture as it is, without waiting (one made by hand, or taken at
// a moment the test chose).
bool saveScreenshot(const QImage &image, const QString &name);

// A shown window of `size` in `locale` with the backdrop behind the root
// navigator, as the root view has; its home is an empty page until set.
struct ScreenshotWindow {
    QWidget window;
    AppBackground *background;
    AppNavigator *navigator;
    explicit ScreenshotWindow(QSize size, const QString &locale = QStringLiteral("zh_CN"));
    void setHome(QWidget *home);
    // Resizes the window and its backdrop.
    void resize(QSize size);
};
