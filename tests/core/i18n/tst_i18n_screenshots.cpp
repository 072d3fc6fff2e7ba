// Renders the main screen, the sign-in screen and a page of each workspace in
// the longest and the right-to-left languages against the dev service's
// sample data, and fails on a label or button text that Qt cuts off.
#include "auth_screens_rig.h"
#include "cut_texts.h"
#include "dashboard_fixture.h"
#include "screenshot.h"
#include "widgets/common/elided_button.h"

#include "core/i18n/app_l10n.h"
#include "screens/subscription_editor_sheet.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/subscriptions/subscription_tile.h"
#include "widgets/subscriptions/subscriptions_panel.h"

#include <QHBoxLayout>
#include <QSet>

// render() runs once per language and drives renderDashboard and renderSignIn, which call shoot()
// for each screen they reach. shoot() only collects its findings in the member lists, and render()
// judges them at the end, so one run names the cut texts of many screens. findsCutTexts tests the
// finder itself on single widgets.
class TestI18nScreenshots : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();
    // Set by render() before the first shoot(), because it picks the table and starts the
    // screenshot's file name.
    QString m_language; // table code: "de", "zh-tw"
    // Entries here fail the row at the end of render(); those in m_untranslated are only printed
    // as warnings.
    QStringList m_cut;
    QStringList m_untranslated;

    // Saves the window and notes what it cuts and leaves untranslated.
    void shoot(QWidget *window, const QString &screen) {
        // On failure this returns from shoot() alone, without looking for cut texts. The caller
        // carries on, and the row is marked as failed.
        QVERIFY(saveScreenshot(window, QStringLiteral("%1-%2.png").arg(m_language, screen)));
        for (const CutText &cut : findCutTexts(window))
            m_cut << QStringLiteral("%1 %2: %3").arg(m_language, screen, cut.describe());
        noteUntranslated(window, screen);
    }

    // Visible texts in Chinese or English although the language's table has
    // them: reported, not failed, since sample data may say the same.
    void noteUntranslated(QWidget *window, const QString &screen) {
        const UiMessageTable &table = uiMessageTable(m_language);
        const UiMessageTable &english = uiFallbackMessages();
        // Turns the English table round, from English text to Chinese source. Where two sources
        // share one English text, the one inserted last is kept.
        QHash<QString, QString> sourceOfEnglish;
        for (auto it = english.begin(); it != english.end(); ++it)
            sourceOfEnglish.insert(it.value(), it.key());
        // A text that occurs on several widgets is noted once per screenshot, with the object name
        // of the first widget found.
        QSet<QString> seen;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (!w->isVisible())
                continue;
            // Stays empty for widgets that are neither label nor button, and the check for empty
            // text then skips them.
            QString text;
            if (auto *label = qobject_cast<QLabel *>(w))
                text = label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                text = button->text();
            text = text.trimmed();
            if (text.isEmpty() || seen.contains(text))
                continue;
            seen.insert(text);
            // A visible text is either a Chinese source itself or English that leads back to one.
            // With "Off" as the English for 已关闭, a visible "Off" gives the source 已关闭.
            QString source = table.contains(text) ? text : sourceOfEnglish.value(text);
            // The last condition spares words that the language writes just like the visible text,
            // for there the translation was in fact used.
            if (!source.isEmpty() && table.contains(source) && table.value(source).trimmed() != text)
                m_untranslated
                    << QStringLiteral("%1 %2: %3 \"%4\"").arg(m_language, screen, w->objectName(), text);
        }
    }

    // In a right-to-left language the top bar starts at the right.
    static bool topBarMirrored(QWidget *window) {
        // Both positions are mapped to the window, since x values relative to different parents
        // could not be compared. If either widget is missing the answer is false.
        auto *logo = window->findChild<QWidget *>(QStringLiteral("dashboardLogo"));
        auto *tabs = window->findChild<QWidget *>(QStringLiteral("workspaceTabs"));
        return logo && tabs && logo->mapTo(window, QPoint()).x() > tabs->mapTo(window, QPoint()).x();
    }

    void renderDashboard(const QString &locale) {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), locale));
        QVERIFY(rig.waitForIdle());
        QWidget *window = rig.window.get();
        shoot(window, QStringLiteral("main"));
        QCOMPARE(topBarMirrored(window), QApplication::layoutDirection() == Qt::RightToLeft);
        // The narrower window squeezes the same texts a second time. The full width is restored
        // below, before the pages are opened.
        rig.window->resize(1000, 900);
        shoot(window, QStringLiteral("main-1000"));
        rig.window->resize(1440, 900);

        // Subscriptions: the editor of the first one.
        auto *panel = window->findChild<SubscriptionsPanel *>();
        QVERIFY(panel && !panel->tiles().isEmpty());
        panel->tiles().first()->findChild<QAction *>(QStringLiteral("subscriptionTileEditAction"))->trigger();
        SubscriptionEditorSheet *sheet = nullptr;
        // The assignment is part of the polled condition: the search is repeated for up to 10
        // seconds and leaves the sheet in the variable. The next wait keeps a half-loaded editor
        // out of the screenshot.
        QTRY_VERIFY_WITH_TIMEOUT((sheet = window->findChild<SubscriptionEditorSheet *>()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loadingSources(), 10000);
        shoot(window, QStringLiteral("subscription-editor"));
        closeTop(rig);

        // The workspaces of the top bar.
        rig.api->addSampleRelayBots(rig.controller->token().value_or(QString()));
        // The sample bots are added before the tab is clicked, so they are there when the page
        // loads its overview.
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabRelay"))->click();
        QTRY_VERIFY(window->findChild<RelayBotsWorkspacePage *>() &&
                    window->findChild<RelayBotsWorkspacePage *>()->overview().has_value());
        QVERIFY(rig.waitForIdle());
        shoot(window, QStringLiteral("relay"));
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSupport"))->click();
        QVERIFY(rig.waitForIdle());
        shoot(window, QStringLiteral("support"));
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();

        // The pages opened over the main screen.
        const struct {
            const char *button;
            const char *screen;
        } opened[] = {
            {"accountTelegramApiTile", "telegram-apis"},
            {"dashboardSettingsButton", "app-settings"},
            {"dashboardSystemMessagesButton", "system-notifications"},
        };
        for (const auto &page : opened) {
            rig.find<QAbstractButton>(QString::fromLatin1(page.button))->click();
            // A click does not mean that the page is already there. The modal must first appear
            // and then come to rest, or the screenshot could catch it in motion.
            QTRY_VERIFY(rig.topModal());
            QVERIFY(rig.waitForStill(true));
            shoot(window, QString::fromLatin1(page.screen));
            closeTop(rig);
        }
    }

    static void closeTop(DashboardRig &rig) {
        // Counted before closing, because the entry may leave the list later: from 2 entries the
        // wait ends at 1. At least one entry must be open, as last() needs one.
        const int before = int(rig.navigator->entries().size());
        rig.navigator->entries().last()->close({});
        QTRY_COMPARE(int(rig.navigator->entries().size()), before - 1);
    }

    void renderSignIn(const QString &locale) {
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        awaitSync(rig.controller->initialize());
        ScreenWindow w(locale, QSize(1280, 860));
        AuthScreenServices services;
        // A fixed version keeps the picture independent of the build. The label is filled later,
        // hence the wait for it before the screenshot.
        services.appVersion = [] { return DeviceAppVersion{QStringLiteral("1.0.0"), QStringLiteral("12")}; };
        auto *screen = new AuthScreen(*rig.controller, services);
        auto modal = showResponsiveModalValue(screen, w.navigator, 920, true);
        QTRY_VERIFY(!screen->versionLabel().isEmpty());
        shoot(&w.window, QStringLiteral("sign-in"));
        // The screen was given the rig's controller, so its route is closed and gone before the
        // locals of this function are destroyed.
        for (AppRouteEntry *entry : w.navigator->entries())
            entry->close();
        QTRY_VERIFY(w.navigator->entries().isEmpty());
    }

private Q_SLOTS:
    // Without such a font the Chinese and Japanese texts could not be drawn or measured properly.
    // A failure here makes QTest skip the remaining tests.
    void initTestCase() { QVERIFY2(prepareScreenshots(), "no CJK font"); }
    // The direction belongs to the whole application, so the ar and he rows would otherwise mirror
    // whatever runs next.
    void cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    // The finder on widgets made to fit or not.
    void findsCutTexts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        const QString longText = QStringLiteral("Benachrichtigungseinstellungen");
        QTest::newRow("label fits") << "label" << longText << 600 << false;
        QTest::newRow("label cut") << "label" << longText << 60 << true;
        // Same text and width as the cut label above; word wrap alone makes the difference.
        QTest::newRow("label wraps") << "wrapping" << longText << 60 << false;
        // An ellipsis at the end marks a text shortened on purpose, which is not reported.
        QTest::newRow("label elided") << "label" << QStringLiteral("Benachrichtigungs…") << 60 << false;
        QTest::newRow("label rich text")
            << "label" << QStringLiteral("<b>%1</b>").arg(longText) << 60 << true;
        QTest::newRow("label two lines") << "label" << QStringLiteral("Benach-\nrichtigung") << 120 << false;
        QTest::newRow("button fits") << "button" << longText << 600 << false;
        QTest::newRow("button cut") << "button" << longText << 120 << true;
        // The 0 is not used as a width: findsCutTexts works it out from the font for this kind.
        QTest::newRow("button icon cut") << "icon" << QStringLiteral("Speichern") << 0 << true;
        QTest::newRow("elided button") << "elided" << longText << 60 << false;
        QTest::newRow("tool button cut") << "tool" << longText << 80 << true;
        QTest::newRow("check box cut") << "check" << longText << 80 << true;
    }
    void findsCutTexts() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, cut);
        QWidget window;
        window.resize(800, 100);
        QWidget *w = nullptr;
        if (kind == u"label" || kind == u"wrapping") {
            auto *label = new QLabel(text, &window);
            label->setWordWrap(kind == u"wrapping");
            w = label;
        } else if (kind == u"tool") {
            auto *tool = new QToolButton(&window);
            tool->setText(text);
            tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
            w = tool;
        } else if (kind == u"check") {
            w = new QCheckBox(text, &window);
        } else {
            QPushButton *button = kind == u"elided" ? new AppElidedButton(&window) : new QPushButton(&window);
            button->setText(text);
            // The button gets the text's width plus 24 pixels, while the icon alone takes 48, so
            // at least 24 are lacking with whatever font is in use.
            if (kind == u"icon") {
                button->setIcon(QIcon(QPixmap(48, 48)));
                button->setIconSize(QSize(48, 48));
                // Room for the text, but not for the icon beside it.
                width = button->fontMetrics().horizontalAdvance(text) + 24;
            }
            w = button;
        }
        w->setObjectName(QStringLiteral("probe"));
        w->setGeometry(0, 0, width, 40);
        window.show();
        const QList<CutText> found = findCutTexts(&window);
        // Exactly one finding is wanted, so a widget reported twice fails as well. This also
        // guards first() below against an empty list.
        QCOMPARE(found.size(), cut ? 1 : 0);
        if (cut)
            QCOMPARE(found.first().objectName, QStringLiteral("probe"));
    }

    void render_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("de") << "de"
                            << "de" << false;
        QTest::newRow("ar") << "ar"
                            << "ar" << true;
        QTest::newRow("he") << "he"
                            << "he" << true;
        QTest::newRow("ja") << "ja"
                            << "ja" << false;
        QTest::newRow("ru") << "ru"
                            << "ru" << false;
        // The two columns differ here: the window takes the locale "zh_TW", the table the code
        // "zh-tw".
        QTest::newRow("zh-tw") << "zh_TW"
                               << "zh-tw" << false;
    }
    void render() {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QFETCH(bool, rightToLeft);
        // What the root view sets for the language.
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        m_language = language;
        // The members outlive a row, so cuts found in German would otherwise fail the Arabic row
        // too.
        m_cut.clear();
        m_untranslated.clear();
        renderDashboard(locale);
        // A failed QVERIFY leaves only the helper it stands in, so the failure has to be asked for
        // here before going on.
        if (QTest::currentTestFailed())
            return;
        renderSignIn(locale);
        for (const QString &line : std::as_const(m_untranslated))
            qWarning("untranslated: %s", qPrintable(line));
        QVERIFY2(m_cut.isEmpty(), qPrintable(QStringLiteral("cut texts:\n") + m_cut.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestI18nScreenshots)
#include "tst_i18n_screenshots.moc"
