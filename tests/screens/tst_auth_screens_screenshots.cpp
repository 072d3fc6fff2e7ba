// Renders the sign-in screens to PNG files for review (offscreen platform).
#include "auth_screens_rig.h"
#include "layout_check.h"
#include "screenshot.h"
#include "wait_still.h"

#include "screens/language_settings_sheet.h"
#include "screens/legal_document_screen.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>

// Each data row builds its own StateRig and ScreenWindow and reaches every state by clicking
// widgets found by object name, so renaming one of those objects breaks the tests. Only the
// certificates are shared between rows.
class AuthScreensScreenshots : public QObject {
    Q_OBJECT

    DevCertificates m_certificates;

    // QVERIFY returns from the function it stands in, so a failed save marks the test as failed
    // but leaves only this helper; render() goes on to the next picture.
    static void save(QWidget &window, const QString &file) { QVERIFY(saveScreenshot(&window, file)); }

private Q_SLOTS:
    // Qt Test runs this once before the other tests and skips them all if a check here fails.
    void initTestCase() {
        QVERIFY2(prepareScreenshots(), "no CJK font");
        m_certificates = DevCertificates::generate();
    }

    // Qt Test pairs this with render() by the _data suffix. The rows must fill the locale and
    // suffix columns fetched there: locale goes to the window, suffix to the controller's language
    // and the file names.
    void render_data() { addScreenshotLocaleRows(); }
    void render() {
        QFETCH(QString, locale);
        QFETCH(QString, suffix);
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        awaitSync(rig.controller->initialize());
        // The controller words its notice in its own language.
        awaitSync(rig.controller->setPreferredLanguage(suffix));
        awaitSync(OstrelControllerTestAccess::clearSession(*rig.controller,
                                                           QStringLiteral("登录已失效，请重新登录。")));
        // Declared after the rig, so it is destroyed first and the controller outlives the window
        // that shows its screen.
        ScreenWindow w(locale, QSize(1280, 860));
        AuthScreenServices services;
        // A fixed version keeps the pictures the same from build to build.
        services.appVersion = [] { return DeviceAppVersion{QStringLiteral("1.0.0"), QStringLiteral("12")}; };
        auto *screen = new AuthScreen(*rig.controller, services);
        auto modal = showResponsiveModalValue(screen, w.navigator, 920, true);
        // The label may still be empty right after the modal opens, so the first picture waits for
        // it.
        QTRY_VERIFY(!screen->versionLabel().isEmpty());
        save(w.window, QStringLiteral("auth_%1.png").arg(suffix));

        w.find<QAbstractButton>(QStringLiteral("authEmailLink"))->click();
        QTRY_VERIFY(w.find<EmailAuthScreen>(QStringLiteral("emailAuthScreen")));
        save(w.window, QStringLiteral("email_login_%1.png").arg(suffix));
        w.find<QAbstractButton>(QStringLiteral("emailLoginCodeSegment"))->click();
        typeInto(w.find<QLineEdit>(QStringLiteral("emailAuthEmailField")), DevApi::kSampleEmail);
        save(w.window, QStringLiteral("email_code_%1.png").arg(suffix));
        // Goes on in the same form from code sign-in to registration. The fields are filled for
        // the picture only; nothing is submitted.
        w.find<QAbstractButton>(QStringLiteral("emailAuthModeLink"))->click();
        w.find<QAbstractButton>(QStringLiteral("legalAgreementCheckBox"))->click();
        typeInto(w.find<QLineEdit>(QStringLiteral("emailAuthPasswordField")), QStringLiteral("secret"));
        save(w.window, QStringLiteral("email_register_%1.png").arg(suffix));
        w.find<QAbstractButton>(QStringLiteral("emailAuthBackButton"))->click();
        // One entry left means that only the sign-in modal remains, which the next click needs.
        QTRY_COMPARE(w.entryCount(), 1);

        w.find<QAbstractButton>(QStringLiteral("legalPrivacyLink"))->click();
        QTRY_VERIFY(w.find<LegalDocumentScreen>(QStringLiteral("legalDocumentScreen")));
        save(w.window, QStringLiteral("legal_privacy_%1.png").arg(suffix));
        w.find<QAbstractButton>(QStringLiteral("legalDocumentBackButton"))->click();
        QTRY_COMPARE(w.entryCount(), 1);

        w.find<QAbstractButton>(QStringLiteral("authLanguageButton"))->click();
        QTRY_VERIFY(w.find<LanguageSettingsSheet>(QStringLiteral("languageSettingsSheet")));
        save(w.window, QStringLiteral("language_sheet_%1.png").arg(suffix));

        // The language sheet has not been closed by a button, so this closes it together with the
        // sign-in modal below.
        for (AppRouteEntry *entry : w.navigator->entries())
            entry->close();
        // Keeps the event loop running briefly so that work queued by the closing can run before
        // the window and rig go away.
        QTest::qWait(20);
    }

    // The code hint of the e-mail form stays below the code line in every
    // mode, also where it takes two lines (the German reset hint lay 6 px
    // under the field and the button).
    void emailCodeHintClearsTheCodeLine_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("way");
        // Three locales times three ways give nine rows, named like "de reset".
        for (const char *locale : {"zh_CN", "de", "ar"})
            for (const char *way : {"code", "reset", "register"})
                QTest::addRow("%s %s", locale, way)
                    << QString::fromLatin1(locale) << QString::fromLatin1(way);
    }
    void emailCodeHintClearsTheCodeLine() {
        QFETCH(QString, locale);
        QFETCH(QString, way);
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        ScreenWindow w(locale, QSize(1440, 900));
        auto *screen = new AuthScreen(*rig.controller, AuthScreenServices{});
        auto modal = showResponsiveModalValue(screen, w.navigator, 920, true);
        w.find<QAbstractButton>(QStringLiteral("authEmailLink"))->click();
        QTRY_VERIFY(w.find<EmailAuthScreen>(QStringLiteral("emailAuthScreen")));
        // The code sign-in first, as a user who then forgets the password.
        w.find<QAbstractButton>(QStringLiteral("emailLoginCodeSegment"))->click();
        // "code" matches neither branch and stays in the mode chosen by the click above.
        if (way == u"reset")
            w.find<QAbstractButton>(QStringLiteral("emailAuthForgotLink"))->click();
        else if (way == u"register")
            w.find<QAbstractButton>(QStringLiteral("emailAuthModeLink"))->click();
        auto *row = w.find<QWidget>(QStringLiteral("emailAuthCodeRow"));
        // The null test comes first, and a failure returns before the row is used below.
        QVERIFY(row && row->isVisible());
        // Positions measured while the page is still moving would not be the final ones.
        QVERIFY(waitStill(&w.window));
        QStringList problems;
        // Checks from the parent, because the hint lies below the row and not inside it. All
        // problems are gathered first, so one failure lists them together.
        for (const LayoutProblem &problem : checkLayout(row->parentWidget()))
            problems << problem.describe();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        for (AppRouteEntry *entry : w.navigator->entries())
            entry->close();
    }
};

// Supplies main() with the application object the widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(AuthScreensScreenshots)
#include "tst_auth_screens_screenshots.moc"
