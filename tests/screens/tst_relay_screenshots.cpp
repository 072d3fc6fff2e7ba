// Renders the relay workspace (with bots, both empty states, guest) at the
// widths the main screen gives it and at 340, and the settings page's wizard
// steps and editor, in Simplified Chinese, English, German and Arabic (right
// to left), to PNG files for review.
#include "relay_fixture.h"
#include "screenshot.h"

#include <QPushButton>

// Renders the relay workspace, the bot creation wizard and the bot editor in four locales against
// a signed-in service rig. init builds a new rig before each data row and cleanup drops it, so
// bots added or removed in one row do not reach the next. The tests first shape the service's
// data, then open a page in a TestWindow, wait until loading and animation are over, and save. The
// wizard test is one long path in which each shot depends on the step before it.
class RelayScreenshotsTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    // Built in init and empty after cleanup, so controller() and token() may be used only while a
    // test function is running.
    std::unique_ptr<StateRig> m_rig;

    OstrelController &controller() { return *m_rig->controller; }
    QString token() { return controller().token().value_or(QString()); }

    // A failed save marks the test as failed but returns only from this helper, so the later shots
    // are still tried.
    static void save(QWidget *widget, const QString &name) { QVERIFY(saveScreenshot(widget, name)); }
    // Shortens only zh_CN; the other locale names go into the file names unchanged.
    static QString tag(const QString &locale) { return locale == u"zh_CN" ? QStringLiteral("zh") : locale; }
    static QStringList locales() {
        return {QStringLiteral("zh_CN"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ar")};
    }
    // A window in `locale`, right to left in Arabic as the root view sets it.
    static void orient(TestWindow &w, const QString &locale) {
        // Set on the window before the page is added; child widgets take the direction over from
        // their parent.
        if (locale == u"ar")
            w.window.setLayoutDirection(Qt::RightToLeft);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(prepareScreenshots(), "no CJK font");
        m_certificates = DevCertificates::generate();
    }
    void init() {
        m_rig = std::make_unique<StateRig>();
        QVERIFY(m_rig->setUp(m_certificates));
        m_rig->signIn();
    }
    void cleanup() {
        // Runs the event loop for 20 ms so that work still pending from the closed page is handled
        // while the rig exists.
        QTest::qWait(20);
        m_rig.reset();
    }

    void workspace_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("mode"); // bots, empty, guest
        for (const QString &locale : locales()) {
            // Kept in a variable because constData() points into it and is used by several rows
            // below.
            const QByteArray l = locale.toLatin1();
            // Each locale gives three rows with bots plus one empty and one guest row, 20 rows for
            // the four locales.
            for (int width : {340, 920, 1248})
                QTest::addRow("%s bots %d", l.constData(), width) << locale << width << "bots";
            QTest::addRow("%s empty", l.constData()) << locale << 1000 << "empty";
            QTest::addRow("%s guest", l.constData()) << locale << 1000 << "guest";
        }
    }
    void workspace() {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(QString, mode);
        // The guest rows also remove the bots. What sets them apart from the empty rows is the
        // page's parameters, not the service's data.
        if (mode == u"bots")
            m_rig->api->addSampleRelayBots(token());
        else
            m_rig->api->removeNotifyBots(token());
        TestWindow w(QSize(width, 680), locale);
        orient(w, locale);
        RelayBotsWorkspacePage::Params p;
        p.guestMode = mode == u"guest";
        p.active = !p.guestMode;
        auto *page = new RelayBotsWorkspacePage(controller(), p);
        w.setHome(page);
        // With bots the page is ready once it has an overview. For the other two modes the end of
        // loading is the condition.
        if (mode == u"bots")
            QTRY_VERIFY(page->overview().has_value());
        else
            QTRY_VERIFY(!page->loading());
        // The first call fills %1 and %2 together, and the second puts the width into %3, as in
        // workspace_bots_zh_340.png.
        save(&w.window, QStringLiteral("workspace_%1_%2_%3.png").arg(mode, tag(locale)).arg(width));
    }

    void settings_data() {
        QTest::addColumn<QString>("locale");
        for (const QString &locale : locales())
            QTest::newRow(locale.toLatin1().constData()) << locale;
    }
    void settings() {
        QFETCH(QString, locale);
        TestWindow w(QSize(1000, 820), locale);
        orient(w, locale);
        w.setHome(new QWidget);
        TelegramBotSettingsPanel::Params p;
        p.createMode = true;
        p.onChanged = [] {};
        auto *panel = new TelegramBotSettingsPanel(controller(), p);
        // The coroutine stays suspended while the route is open, so the test goes on beside it.
        // The lambda takes its values as parameters and captures nothing: the closure is gone
        // after this statement, while parameters live on in the coroutine's frame.
        [](QWidget *page, QWidget *context) -> QCoro::Task<> {
            co_await pushMobilePageRouteValue(page, context);
        }(panel, w.navigator);
        QTRY_VERIFY(!panel->busy());
        // The route slides in from the side. At x = 0 it has arrived, and an earlier shot would
        // show it partway.
        QTRY_COMPARE(panel->parentWidget()->x(), 0); // slid in
        auto *field = panel->findChild<QLineEdit *>(QStringLiteral("relayBotTokenField"));
        field->setText(QStringLiteral("123456789:AAH-relay_token_secret"));
        save(&w.window, QStringLiteral("wizard_0_%1.png").arg(tag(locale)));
        panel->findChild<QAbstractButton *>(QStringLiteral("relayWizardNextButton"))->click();
        panel->findChild<QAbstractButton *>(QStringLiteral("relayAddRecipientButton"))->click();
        AppModalEntry *modal = nullptr;
        // Assigns and tests in one expression, so the polling stops with `modal` set to the entry
        // it found. The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((modal = topModal(w.navigator)));
        QTest::keyClicks(modal->findChild<QLineEdit *>(QStringLiteral("addRecipientField")),
                         QStringLiteral("alice_wang"));
        modal->findChild<QPushButton *>(QStringLiteral("addRecipientConfirmButton"))->click();
        // The modal must be gone and the recipient in the draft before the shot, or the picture
        // would show the dialog or an empty list.
        QTRY_VERIFY(!topModal(w.navigator));
        QTRY_COMPARE(panel->relayDraft().size(), 1);
        save(&w.window, QStringLiteral("wizard_1_%1.png").arg(tag(locale)));
        panel->findChild<QAbstractButton *>(QStringLiteral("relayWizardNextButton"))->click();
        save(&w.window, QStringLiteral("wizard_2_%1.png").arg(tag(locale)));
        // This last Next creates the bot. The same panel then stops being a draft and goes on as
        // the editor, so the waits below cover the change of mode, the request and the recipients
        // in turn.
        panel->findChild<QAbstractButton *>(QStringLiteral("relayWizardNextButton"))->click();
        QTRY_VERIFY(!panel->draftNewBot());
        QTRY_VERIFY(!panel->busy());
        // The section may not exist yet, so the pointer is tested before it is asked about
        // loading.
        QTRY_VERIFY(panel->recipientsSection() && !panel->recipientsSection()->loading());
        // Deleting a null pointer does nothing, so this also works when no toast is showing.
        delete currentAppToast(); // shot without it
        save(&w.window, QStringLiteral("editor_new_%1.png").arg(tag(locale)));
    }

    // The sample bot, and one without a token, which shows the identity block.
    void editor_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("pending");
        for (const QString &locale : locales()) {
            QTest::addRow("%s saved", locale.toLatin1().constData()) << locale << false;
            QTest::addRow("%s pending", locale.toLatin1().constData()) << locale << true;
        }
    }
    void editor() {
        QFETCH(QString, locale);
        QFETCH(bool, pending);
        // first() needs a list that is not empty, so these rows rely on the signed-in sample
        // account having a bot.
        qint64 botId = awaitSync(controller().loadNotifyBots()).first().id();
        // The pending rows add the sample bots and take the last of the returned ids, the one that
        // has no token.
        if (pending)
            botId = m_rig->api->addSampleRelayBots(token()).last();
        TestWindow w(QSize(1000, 1100), locale);
        orient(w, locale);
        w.setHome(new QWidget);
        TelegramBotSettingsPanel::Params p;
        p.botId = botId;
        p.onChanged = [] {};
        auto *panel = new TelegramBotSettingsPanel(controller(), p);
        // Opens the route as in the settings test: the coroutine waits in the background and the
        // test keeps using `panel`.
        [](QWidget *page, QWidget *context) -> QCoro::Task<> {
            co_await pushMobilePageRouteValue(page, context);
        }(panel, w.navigator);
        // The bot and its recipients load separately, so both are awaited before the shot.
        QTRY_VERIFY(panel->botLoaded());
        QTRY_VERIFY(panel->recipientsSection() && !panel->recipientsSection()->loading());
        save(&w.window, QStringLiteral("editor_%1_%2.png")
                            .arg(pending ? QStringLiteral("pending") : QStringLiteral("saved"), tag(locale)));
    }
};

QTEST_MAIN(RelayScreenshotsTest)
#include "tst_relay_screenshots.moc"
