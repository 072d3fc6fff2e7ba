#pragma once
// Pictures of views for review, all made the same way: a window of a size in
// a language with the backdrop behind the root navigator, the layout come to
// rest, the picture saved under the build tree.
#include <QImage>
#include <QList>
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

// A text that arrives re-lays its block out, which may re-lay the area
// around it: runs the layout requests of `window` until nothing moves.
void settleLayouts(QWidget *window);

// Waits until the window of `widget` is still (pages slid in, animations
// ended, layouts and paints delivered), grabs `widget`, saves it as `name`
// (a .png file) in screenshotDir(), made when missing, and checks what it
// shows (screen_check.h). False, with a warning for each finding or naming
// the file, when the window does not come to rest, the file cannot be
// written or the check finds something.
bool saveScreenshot(QWidget *widget, const QString &name);
// The same at once, without waiting (a moment the test chose: a splash
// screen, a state that goes by).
bool saveScreenshotNow(QWidget *widget, const QString &name);
// Saves a picture made by hand of several windows (a pop-up drawn into its
// window's shot) and checks each window shown in it.
bool saveScreenshot(const QImage &image, const QString &name, const QList<QWidget *> &shown);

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
