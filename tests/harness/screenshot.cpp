/*
 * Takes pictures of widgets for tests, saves them and checks what they show. saveScreenshot()
 * waits for the window to rest and settles its layouts before it hands over to
 * saveScreenshotNow(), which grabs, writes and checks at once. The overload for a ready-made image
 * writes that image but checks each given window on a grab of its own. ScreenshotWindow builds the
 * window, backdrop and navigator in which a view is shown.
 */
#include "screenshot.h"

#include "cjk_fonts.h"
#include "screen_check.h"
#include "wait_still.h"

#include "core/i18n/app_l10n.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_navigator.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/layout/app_background.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QtDebug>

// The theme is applied even when the fonts are missing; the result tells only about the fonts.
bool prepareScreenshots() {
    const bool fonts = ensureCjkFonts();
    applyAppTheme(*qApp);
    return fonts;
}

QString screenshotDir() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
}

// Compares the geometries of all child widgets round by round. The first round has only an empty
// list to compare with, so a window with children takes at least two; after ten it returns even if
// something still moves.
void settleLayouts(QWidget *window) {
    auto geometries = [window] {
        QList<QRect> all;
        // A hidden widget counts as an empty rectangle, so showing or hiding one is a change,
        // while moving a hidden one is not.
        for (const QWidget *w : window->findChildren<QWidget *>())
            all.append(w->isVisible() ? w->geometry() : QRect());
        return all;
    };
    QList<QRect> before;
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QList<QRect> now = geometries();
        if (now == before)
            return;
        before = std::move(now);
    }
}

bool saveScreenshot(QWidget *widget, const QString &name) {
    // The whole window is waited for, not just the widget, since a page around it may still be
    // sliding. On failure no picture is written.
    if (!waitStill(widget->window())) {
        qWarning("screenshot %s: the window did not come to rest", qPrintable(name));
        return false;
    }
    settleLayouts(widget->window());
    return saveScreenshotNow(widget, name);
}

namespace {

bool writeScreenshot(const QImage &image, const QString &name) {
    const QString path = QDir(screenshotDir()).filePath(name);
    if (!QDir().mkpath(screenshotDir()) || !image.save(path)) {
        qWarning("screenshot %s: not written", qPrintable(path));
        return false;
    }
    qInfo("screenshot: %s", qPrintable(path));
    return true;
}

bool checkScreenshot(QWidget *widget, const QImage &image, const QString &name,
                     const QString &language = {}) {
    const QList<LayoutProblem> found = checkShownScreen(widget, image, language);
    for (const LayoutProblem &problem : found)
        qWarning("screenshot %s: %s", qPrintable(name), qPrintable(problem.describe()));
    return found.isEmpty();
}

} // namespace

bool saveScreenshotNow(QWidget *widget, const QString &name) {
    const QImage image = widget->grab().toImage();
    // A picture that could not be written is not checked.
    return writeScreenshot(image, name) && checkScreenshot(widget, image, name);
}

// The first widget in the list sets the language for all of them, so the main window belongs
// before its pop-ups.
bool saveScreenshot(const QImage &image, const QString &name, const QList<QWidget *> &shown) {
    bool clean = writeScreenshot(image, name);
    // A pop-up window is shown in the language of the window it belongs to.
    const QString language =
        shown.isEmpty() ? QString() : appLanguageCodeFromLocale(interfaceLocaleOf(shown.first()));
    for (QWidget *widget : shown)
        clean = checkScreenshot(widget, widget->grab().toImage(), name, language) && clean;
    return clean;
}

ScreenshotWindow::ScreenshotWindow(QSize size, const QString &locale) {
    window.setLocale(QLocale(locale));
    window.resize(size);
    // The window owns the backdrop as its child. No layout is set on the window here, so the
    // backdrop's geometry is set by hand, here and in resize().
    background = new AppBackground(nullptr, &window);
    background->setGeometry(window.rect());
    navigator = new AppNavigator;
    background->setChild(navigator);
    appNavigatorKey().attach(navigator);
    navigator->setHome(new QWidget);
    window.show();
}

void ScreenshotWindow::setHome(QWidget *home) {
    navigator->setHome(home);
}

void ScreenshotWindow::resize(QSize size) {
    window.resize(size);
    background->setGeometry(window.rect());
}

// To be called from a test's _data() function, where Qt Test collects rows. Columns must be added
// before the first row.
void addScreenshotLocaleRows() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("zh-cn") << QStringLiteral("zh_CN") << QStringLiteral("zh-cn");
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("en");
}
