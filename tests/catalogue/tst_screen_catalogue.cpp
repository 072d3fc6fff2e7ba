// The catalogue's shooting: each picture is saved, checked and, for a few
// stable screens, compared with its stored picture, so that a change that
// moves them shows in a review.
#include "screen_catalogue.h"

#include "widgets/common/mobile_page_route.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/segmented_control.h"

#include <QAbstractAnimation>
#include <QAction>
#include <QDir>
#include <QFontMetricsF>
#include <QRegularExpression>

QString ScreenCatalogue::referencePath(const QString &name) {
    return QStringLiteral(CATALOGUE_REFERENCE_DIR "/%1.png").arg(name);
}

// Pages that slide in have arrived, nothing loads and nothing fades any more.
bool ScreenCatalogue::settled(QWidget *window) {
    for (auto *route : window->findChildren<MobilePageRoute *>())
        if (route->isVisible() && route->x() != 0)
            return false;
    for (auto *ring : window->findChildren<AppProgressRing *>())
        if (ring->isVisible())
            return false;
    // Fades that end (a chosen row's highlight) have ended.
    for (auto *animation : window->findChildren<QAbstractAnimation *>())
        if (animation->state() == QAbstractAnimation::Running && animation->loopCount() != -1)
            return false;
    return true;
}

// Saves the window as `screen` and notes what the check finds. Loading
// states are shot while their ring turns.
void ScreenCatalogue::shoot(QWidget *window, const QString &screen, bool loading) {
    if (!loading && !QTest::qWaitFor([window] { return settled(window); }, 10000))
        m_problems << QStringLiteral("%1 %2: still loading").arg(m_language, screen);
    if (loading)
        waitFor(
            QStringLiteral("the route to arrive"),
            [window] {
                for (auto *route : window->findChildren<MobilePageRoute *>())
                    if (route->isVisible() && route->x() != 0)
                        return false;
                return true;
            },
            5000);
    settleLayouts(window);
    // The main screen's pictures show it alone.
    if (screen.startsWith(u"main-"))
        if (auto *navigator = window->findChild<AppNavigator *>();
            navigator && !navigator->entries().isEmpty())
            m_problems << QStringLiteral("%1 %2: %3 is still open")
                              .arg(m_language, screen,
                                   navigator->entries().last()->objectName() + QStringLiteral(" [") +
                                       QString::fromLatin1(
                                           navigator->entries().last()->metaObject()->className()) +
                                       QStringLiteral("]"));
    const QString dir = QStringLiteral(SCREENSHOT_DIR "/%1").arg(m_language);
    QDir().mkpath(dir);
    const QImage image = window->grab().toImage();
    const QString path = QStringLiteral("%1/%2.png").arg(dir, screen);
    // Light compression: at the default level, writing the pictures took a
    // third of the catalogue's time.
    if (!image.save(path, "PNG", 80))
        m_problems << QStringLiteral("cannot write %1").arg(path);
    const QList<LayoutProblem> found = checkShownScreen(window, image);
    for (const LayoutProblem &problem : std::as_const(found))
        m_problems << QStringLiteral("%1 %2: %3").arg(m_language, screen, problem.describe());
}

// Few pixels may differ, and those only slightly: glyph edges move with
// the font library's hinting, a moved or resized view changes many.
void ScreenCatalogue::compareWithReference(const QImage &shot, const QString &name) {
    const QImage reference(referencePath(name));
    const QString fresh = QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(name);
    if (reference.isNull()) {
        shot.save(fresh);
        m_problems << QStringLiteral("%1: no stored picture; this run's is %2").arg(name, fresh);
        return;
    }
    const QImage a = reference.convertToFormat(QImage::Format_RGB32);
    const QImage b = shot.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size()) {
        shot.save(fresh);
        m_problems << QStringLiteral("%1: size changed, see %2").arg(name, fresh);
        return;
    }
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) > 48)
                ++differing;
        }
    if (differing * 1000 > qint64(a.width()) * a.height() * 3) {
        shot.save(fresh);
        m_problems << QStringLiteral("%1: %2 pixels differ from the stored picture, see %3")
                          .arg(name)
                          .arg(differing)
                          .arg(fresh);
    }
}

namespace {

// Where `widget` paints its text, in `root`'s coordinates; empty when it
// paints none.
QRectF paintedExtent(QWidget *root, const QWidget *widget) {
    QRectF extent;
    for (const PaintedText &line : paintedTexts(root)) {
        if (line.widget != widget)
            continue;
        const QFontMetricsF metrics(widget->font());
        const QRectF run(line.at.x(), line.at.y() - metrics.ascent(), metrics.horizontalAdvance(line.text),
                         metrics.height());
        extent = extent.isNull() ? run : extent.united(run);
    }
    return extent;
}

} // namespace

void ScreenCatalogue::checkBesideLabel(QWidget *root, const QWidget *value, const QWidget *label,
                                       const QString &screen) {
    if (m_language != u"ar" || !value || !label)
        return;
    const QRectF v = paintedExtent(root, value);
    const QRectF l = paintedExtent(root, label);
    if (v.isNull() || l.isNull() || qAbs(v.right() - l.right()) > 4)
        m_problems << QStringLiteral("%1 %2: %3 ends at %4, its label %5 at %6")
                          .arg(m_language, screen, value->objectName())
                          .arg(qRound(v.right()))
                          .arg(label->objectName())
                          .arg(qRound(l.right()));
}

void ScreenCatalogue::checkMirrored(const QWidget *first, const QWidget *second, const QString &what,
                                    const QString &screen) {
    if (m_language != u"ar" || !first || !second)
        return;
    const QPoint a = first->mapToGlobal(QPoint(0, 0));
    const QPoint b = second->mapToGlobal(QPoint(0, 0));
    if (a.x() <= b.x())
        m_problems << QStringLiteral("%1 %2: %3 not mirrored").arg(m_language, screen, what);
}

void ScreenCatalogue::checkIsolatedHandles(QWidget *root, const QString &screen) {
    if (m_language != u"ar")
        return;
    // The recorded runs of a line come in visual order, so an isolate's
    // controls need not stand next to what they isolate: a handle counts as
    // isolated when its line holds an isolate at all.
    static const QRegularExpression handle(QStringLiteral("[@+][\\p{L}\\p{N}]"));
    for (const PaintedText &line : paintedTexts(root)) {
        const QString &text = line.text;
        const bool isolated = text.contains(QChar(0x2066)) || text.contains(QChar(0x2068));
        if (!isolated && handle.match(text).hasMatch())
            m_problems << QStringLiteral("%1 %2: \"%3\" is not isolated").arg(m_language, screen, text);
    }
}

void ScreenCatalogue::closeTop(DashboardRig &rig) {
    const int before = int(rig.navigator->entries().size());
    // The home screen is no entry.
    if (before == 0)
        return;
    rig.navigator->entries().last()->close({});
    QTRY_COMPARE(int(rig.navigator->entries().size()), before - 1);
}

namespace {

// Sets `target` off (`what` kind of thing, named `name`) and waits for a new
// entry on the navigator; what goes wrong is a finding under `prefix`.
template <typename Target, typename Act>
bool openThrough(DashboardRig &rig, Target *target, const char *what, const QString &name,
                 const QString &prefix, QStringList &problems, Act act) {
    if (!target) {
        problems << QStringLiteral("%1: no %2 %3").arg(prefix, QLatin1String(what), name);
        return false;
    }
    const int before = int(rig.navigator->entries().size());
    act(target);
    if (!QTest::qWaitFor([&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
        problems << QStringLiteral("%1: %2 opened nothing").arg(prefix, name);
        return false;
    }
    return true;
}

} // namespace

// Presses the button and waits for a new entry on the navigator.
bool ScreenCatalogue::open(DashboardRig &rig, const QString &button, const QString &screen) {
    return openThrough(rig, rig.find<QAbstractButton>(button), "button", button,
                       m_language + QLatin1Char(' ') + screen, m_problems,
                       [](QAbstractButton *target) { target->click(); });
}

bool ScreenCatalogue::trigger(DashboardRig &rig, const QString &action, const QString &screen) {
    return openThrough(rig, rig.window->findChild<QAction *>(action), "action", action,
                       m_language + QLatin1Char(' ') + screen, m_problems,
                       [](QAction *target) { target->trigger(); });
}

// What the service answers for a list that holds nothing.
DevReply ScreenCatalogue::emptyList() {
    return DevReply::json({{QStringLiteral("items"), QJsonArray()},
                           {QStringLiteral("total"), 0},
                           {QStringLiteral("unread_count"), 0}});
}

// Whether the service saw a GET on `path` ("{id}" matches one segment)
// since it had seen `from` requests.
bool ScreenCatalogue::asked(DashboardRig &rig, const QString &path, qsizetype from) {
    const QStringList want = path.split(u'/');
    const QList<DevRequest> &requests = rig.service->requests();
    for (qsizetype i = from; i < requests.size(); ++i) {
        const QStringList got = requests.at(i).path.split(u'/');
        if (requests.at(i).method != "GET" || got.size() != want.size())
            continue;
        bool same = true;
        for (qsizetype k = 0; k < got.size() && same; ++k)
            same = want.at(k) == u"{id}" || want.at(k) == got.at(k);
        if (same)
            return true;
    }
    return false;
}

// What each shown segment of the switches shows: icon, words or both.
QStringList ScreenCatalogue::segmentShapes(QWidget *window) {
    QStringList shapes;
    for (AppSegmentedControl *control : window->findChildren<AppSegmentedControl *>()) {
        if (!control->isVisible())
            continue;
        for (int i = 0; i < control->count(); ++i)
            shapes << QStringLiteral("%1=%2")
                          .arg(control->segment(i)->objectName())
                          .arg(int(control->segment(i)->toolButtonStyle()));
    }
    return shapes;
}

void ScreenCatalogue::initTestCase() {
    QVERIFY2(ensureCjkFonts(), "no CJK font");
    applyAppTheme(*qApp);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
}

void ScreenCatalogue::cleanup() {
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void ScreenCatalogue::screens_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("zh-cn") << "zh_CN" << false;
    QTest::newRow("en") << "en" << false;
    QTest::newRow("de") << "de" << false;
    QTest::newRow("ru") << "ru" << false;
    QTest::newRow("ar") << "ar" << true;
    QTest::newRow("ja") << "ja" << false;
}

void ScreenCatalogue::screens() {
    QFETCH(QString, locale);
    QFETCH(bool, rightToLeft);
    // What the root view sets for the language.
    QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    m_language = QString::fromLatin1(QTest::currentDataTag());
    m_problems.clear();
    // Stored pictures of static pages, in the source language.
    m_compare.clear();
    if (m_language == u"zh-cn")
        m_compare = {QStringLiteral("legal-terms"), QStringLiteral("language-sheet"),
                     QStringLiteral("telegram-apis-empty")};
    m_locale = locale;
    splash();
    DashboardRig rig;
    QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), locale));
    QVERIFY(waitNetworkIdle(*rig.controller));
    mainScreen(rig);
    subscriptionSheets(rig);
    telegramPages(rig);
    telegramLogin(rig);
    settingsPages(rig);
    workspaces(rig);
    narrowPages(rig);
    feedStates(rig);
    emptyTelegramList(rig);
    signedOut(rig);
    // One line each: a long failure message would be cut.
    for (const QString &problem : std::as_const(m_problems))
        qWarning("%s", qPrintable(problem));
    QVERIFY2(m_problems.isEmpty(), qPrintable(QStringLiteral("%1 findings").arg(m_problems.size())));
}

QTEST_MAIN(ScreenCatalogue)
