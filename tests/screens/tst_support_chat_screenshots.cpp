// Renders the support chat against the dev service's sample conversations
// for review: wide and narrow, in Simplified Chinese, English and the
// right-to-left Arabic and Hebrew.
#include "screenshot.h"
#include "support_chat_fixture.h"
#include "wait_still.h"

#include "widgets/support/support_composer.h"
#include "widgets/support/support_message_view.h"

#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>

// Saves pictures of the support chat, of the composer alone and of the bot sheets, one set for
// each data row. Before a picture is saved the window has to stand still, and with a rig the
// network has to be idle as well. The data tag gives the file name, with a suffix for each further
// view of the same window, so tags must stay distinct. Layout direction belongs to the whole
// application: each render sets it before building its widgets and cleanup() puts it back.
class TestSupportChatScreenshots : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();

    // The pictures fetched and nothing moving any more. (A page with many
    // pictures on a loaded machine may take a while.)
    static bool shown(SupportChatRig &rig) {
        // The order matters: a picture that arrives late can still move the layout, so stillness
        // is judged after the network is idle. Each wait may take up to 60 seconds, and a failed
        // first one skips the second.
        return waitNetworkIdle(*rig.controller, 60000) && waitStill(rig.window.get(), 60000);
    }
    // The QVERIFY inside returns from this helper only. A failed save marks the test as failed,
    // but the caller goes on to its next picture.
    static void save(QWidget *window, const QString &name) {
        QVERIFY(saveScreenshot(window, name + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(prepareScreenshots()); }
    // Without this a right-to-left row would leave the application mirrored for whatever runs
    // next, also when the row ended early on a failed check.
    void cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    // What the root view sets for the language.
    static void applyDirection(const QString &locale) {
        // Stands among the slots but takes an argument, so Qt Test does not run it as a test.
        const bool rightToLeft = locale == u"ar" || locale == u"he";
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    }

    void render_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("zh-cn-wide") << "zh_CN" << 1440 << true;
        QTest::newRow("en-wide") << "en" << 1440 << true;
        QTest::newRow("en-872") << "en" << 872 << true;
        QTest::newRow("zh-cn-guest") << "zh_CN" << 1440 << false;
        QTest::newRow("en-guest") << "en" << 1440 << false;
        QTest::newRow("zh-cn-narrow") << "zh_CN" << 420 << true;
        QTest::newRow("en-narrow") << "en" << 420 << true;
        QTest::newRow("en-narrow-guest") << "en" << 420 << false;
        QTest::newRow("zh-cn-1280") << "zh_CN" << 1280 << true;
        QTest::newRow("en-1280") << "en" << 1280 << true;
        QTest::newRow("zh-cn-700") << "zh_CN" << 700 << true;
        QTest::newRow("en-700") << "en" << 700 << true;
        QTest::newRow("ar-wide") << "ar" << 1440 << true;
        QTest::newRow("he-wide") << "he" << 1440 << true;
        QTest::newRow("ar-narrow") << "ar" << 420 << true;
        QTest::newRow("he-700") << "he" << 700 << true;
        QTest::newRow("zh-cn-1200") << "zh_CN" << 1200 << true;
        QTest::newRow("ar-1200") << "ar" << 1200 << true;
        QTest::newRow("ar-700") << "ar" << 700 << true;
    }
    void render() {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(bool, signedIn);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Set before the rig exists, so the window is laid out in its final direction from the
        // start.
        applyDirection(locale);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, signedIn, QSize(width, 900), locale));
        QVERIFY(rig.waitLoaded());
        QVERIFY(shown(rig));
        // The table's widths under 900 are 420, 700 and 872; those of them that reach the
        // breakpoint are marked, and the marks are set before the first picture.
        if (width >= ChannelCustomerServicePage::kDesktopBreakpoint && width < 900)
            // Just above the desktop breakpoint the chat pane keeps what the
            // two fixed panes leave it, and its name and label are one line
            // each, cut at that width.
            for (const char *name : {"supportChatName", "supportChatLabel"})
                if (QWidget *line = rig.page->findChild<QWidget *>(QLatin1String(name)))
                    line->setProperty("elidesByDesign", true);
        save(rig.window.get(), tag);
        // A guest's row ends with the one picture.
        if (!signedIn)
            return;
        // The same conversation further up, where the media are.
        if (auto *view = rig.page->messageView(); view && view->isVisible()) {
            // A third of the way down the range, so a maximum of 3000 scrolls to 1000. The move
            // can bring other pictures into view, hence another shown() before saving.
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 3);
            QVERIFY(shown(rig));
            save(rig.window.get(), tag + QStringLiteral("-media"));
        }
        // Below the breakpoint the chat is a pane to be switched to, so it gets pictures of its
        // own: "en-narrow" adds en-narrow-chat.png and en-narrow-chat-media.png.
        if (width < ChannelCustomerServicePage::kDesktopBreakpoint) {
            rig.state().setMobilePane(SupportMobilePane::chat);
            QVERIFY(shown(rig));
            save(rig.window.get(), tag + QStringLiteral("-chat"));
            auto *view = rig.page->messageView();
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 3);
            QVERIFY(shown(rig));
            save(rig.window.get(), tag + QStringLiteral("-chat-media"));
        }
    }

    // The composer empty, with two lines and with more than it shows.
    void renderComposer_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("lines");
        // Three locales times five line counts make 15 rows, from "zh-cn-composer-0" to
        // "ar-composer-7". The QByteArray makes the comparison one of text; two plain char
        // pointers would be compared by address.
        for (const char *locale : {"zh_CN", "en", "ar"})
            for (int lines : {0, 1, 2, 5, 7})
                QTest::addRow("%s-composer-%d", locale == QByteArray("zh_CN") ? "zh-cn" : locale, lines)
                    << QString::fromLatin1(locale) << lines;
    }
    void renderComposer() {
        QFETCH(QString, locale);
        QFETCH(int, lines);
        applyDirection(locale);
        // The composer stands alone here, without rig or controller, so only stillness has to be
        // waited for.
        QWidget window;
        window.setLocale(QLocale(locale));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the spare height above, so the composer sits at the bottom edge and
        // grows upwards with its lines.
        column->addStretch(1);
        QTextDocument document;
        // QPlainTextEdit accepts only a document whose layout is a QPlainTextDocumentLayout, and a
        // plain QTextDocument does not start with one.
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        QStringList text;
        // Chinese and English lines alternate, beginning with Chinese, so from two lines on both
        // scripts are in the picture; 0 leaves the document empty.
        for (int i = 0; i < lines; ++i)
            text.append(i % 2 ? QStringLiteral("Tracking number follows in a minute, line %1").arg(i + 1)
                              : QStringLiteral("您好，这是第 %1 行").arg(i + 1));
        document.setPlainText(text.join(QLatin1Char('\n')));
        column->addWidget(new SupportComposer(&document, false, &window));
        window.resize(460, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(waitStill(&window));
        save(&window, QString::fromLatin1(QTest::currentDataTag()));
    }

    // The bot list sheet and the bot sheet over the page.
    void renderSheets_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh-cn") << "zh_CN";
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void renderSheets() {
        QFETCH(QString, locale);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        applyDirection(locale);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), locale));
        QVERIFY(rig.waitLoaded());
        // Looks the sheet up anew on each call and gives null when there is none, so the same
        // lambda serves to wait for a sheet to open and to close.
        const auto sheet = [&rig](const char *name) {
            return rig.window->findChild<QWidget *>(QLatin1String(name));
        };
        // The task is started and not awaited, as the sheet has to be photographed while it is
        // open.
        runTask(rig.page, rig.page->_openBotListSheet(), "shot");
        QTRY_VERIFY(sheet("channelBotListSheet"));
        QVERIFY(shown(rig));
        save(rig.window.get(), tag + QStringLiteral("-bot-list"));
        popAppRoute(sheet("channelBotListSheet"));
        QTRY_VERIFY(!sheet("channelBotListSheet"));
        // The second of the sample bots, so the service has to supply at least two. Given a bot
        // the sheet manages it; called without one further down, it adds a new one.
        runTask(rig.page, rig.page->_openBotSheet(rig.state().bots().at(1)), "shot");
        QTRY_VERIFY(sheet("channelBotSheet"));
        QVERIFY(shown(rig));
        save(rig.window.get(), tag + QStringLiteral("-bot-manage"));
        popAppRoute(sheet("channelBotSheet"));
        // The add sheet has the same object name as this one. If it were opened before this one is
        // gone, the lookup could find the old sheet and save the wrong picture.
        QTRY_VERIFY(!sheet("channelBotSheet"));
        runTask(rig.page, rig.page->_openBotSheet(), "shot");
        QTRY_VERIFY(sheet("channelBotSheet"));
        QVERIFY(shown(rig));
        save(rig.window.get(), tag + QStringLiteral("-bot-add"));
    }
};

QTEST_MAIN(TestSupportChatScreenshots)
#include "tst_support_chat_screenshots.moc"
