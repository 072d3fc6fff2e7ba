// Renders the recipients section at the widths its hosts give it, in
// Simplified Chinese and English, to PNG files for review: inside the
// Telegram API editor's 640-wide modal, and on the full-width relay bot page
// with its statistics; and its two dialogs.
#include "bots_fixture.h"
#include "screenshot.h"

#include "widgets/common/app_surface.h"
#include "widgets/layout/app_background.h"
#include "widgets/theme/apply_app_theme.h"

namespace {

// As the Telegram API editor opens: 640 wide, expanded to 0.96 of the height.
void openModal(QWidget *view, AppNavigator *navigator, int maxWidth) {
    [](QWidget *v, AppNavigator *n, int w) -> QCoro::Task<> {
        co_await showResponsiveModalValue(v, n, w, true, 0.96);
    }(view, navigator, maxWidth);
    QCoreApplication::processEvents();
}

} // namespace

class BotsScreenshotsTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;

    static void save(QWidget *widget, const QString &name) { QVERIFY(saveScreenshot(widget, name)); }

    // A few recipients on the service: one linked, two not, one switched off
    // with a long name.
    static qint64 seedRecipients(StateRig &rig) {
        OstrelController &c = *rig.controller;
        const qint64 botId = awaitSync(c.loadNotifyBots()).first().id();
        const QList<NotifyBotRecipient> list{
            NotifyBotRecipient(0, botId, QStringLiteral("100200300"), QStringLiteral("demo_owner"),
                               QStringLiteral("我自己"), true, 0, QString(), true),
            NotifyBotRecipient(0, botId, QString(), QStringLiteral("alice_wang"), QString(), true, 1,
                               QString(), false),
            NotifyBotRecipient(0, botId, QString(), QStringLiteral("+8613800000000"), QString(), true, 2,
                               QString(), false),
            NotifyBotRecipient(
                0, botId, QStringLiteral("555000111"),
                QStringLiteral("a_very_long_telegram_user_name_that_does_not_fit_on_one_line_x"), QString(),
                false, 3, QString(), true)};
        awaitSync(c.saveNotifyBotRecipientsAndSchedules(botId, list));
        return botId;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(prepareScreenshots(), "no CJK font");
        m_certificates = DevCertificates::generate();
    }

    void render_data() { addScreenshotLocaleRows(); }

    void render() {
        QFETCH(QString, locale);
        QFETCH(QString, suffix);
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        rig.signIn();
        const qint64 botId = seedRecipients(rig);
        OstrelController &c = *rig.controller;

        // The Telegram API editor: a 640-wide modal, no statistics, with its
        // description.
        {
            TestWindow w(QSize(1100, 860), locale);
            w.setHome(new AppBackground(nullptr));
            auto *view = new QWidget;
            auto *column = new QVBoxLayout(view);
            column->setContentsMargins(24, 24, 24, 24);
            NotifyBotRelayConfigParams params;
            params.botId = botId;
            params.botUsername = QStringLiteral("ostrel_demo_bot");
            params.description = QStringLiteral("启用机器人时请添加个人接收账号；不启用则只走 App 推送。"
                                                "未绑定账号需先用该号给机器人发送 /start。");
            auto *section = new Section(c, params, view);
            column->addWidget(section);
            column->addStretch(1);
            openModal(view, w.navigator, 640);
            QTRY_VERIFY(!section->loading());
            save(&w.window, QStringLiteral("relay_section_editor_640_%1.png").arg(suffix));
            section->findChild<QToolButton *>(QStringLiteral("relayEditRecipientsButton"))->click();
            save(&w.window, QStringLiteral("relay_section_editor_640_editing_%1.png").arg(suffix));
        }
        // A draft of the create wizard in the same width: footnote shown.
        {
            TestWindow w(QSize(1100, 700), locale);
            w.setHome(new AppBackground(nullptr));
            auto *view = new QWidget;
            auto *column = new QVBoxLayout(view);
            column->setContentsMargins(24, 24, 24, 24);
            NotifyBotRelayConfigParams params;
            params.initialRecipients = QList{draftRecipient(-1, QStringLiteral("alice_wang")),
                                             draftRecipient(-2, QStringLiteral("+8613800000000"))};
            auto *section = new Section(c, params, view);
            column->addWidget(section);
            column->addStretch(1);
            openModal(view, w.navigator, 640);
            QTRY_VERIFY(!section->loading());
            save(&w.window, QStringLiteral("relay_section_draft_640_%1.png").arg(suffix));
        }
        // The relay bot page: full width, statistics first.
        {
            HostLog host;
            auto params = host.params(botId);
            params.botUsername = QStringLiteral("@ostrel_demo_bot");
            params.showStats = true;
            params.statsFirst = true;
            SectionWindow w(c, params, 900 - 48, locale);
            w.window.resize(900, 900);
            QTRY_VERIFY(!w.section->loading());
            save(&w.window, QStringLiteral("relay_section_page_900_%1.png").arg(suffix));

            // The link help of the second recipient, and the add dialog.
            w.clickPart(1, Part::help);
            QTRY_VERIFY(w.inDialog<QPushButton>("bindHelpCopyStartButton"));
            save(&w.window, QStringLiteral("relay_section_bind_help_%1.png").arg(suffix));
            w.inDialog<QPushButton>("bindHelpCloseButton")->click();
            QTRY_VERIFY(!w.dialogOpen());
            w.find<QToolButton>("relayAddRecipientButton")->click();
            QTRY_VERIFY(w.inDialog<QLineEdit>("addRecipientField"));
            save(&w.window, QStringLiteral("relay_section_add_dialog_%1.png").arg(suffix));
        }
    }
};

QTEST_MAIN(BotsScreenshotsTest)
#include "tst_bots_screenshots.moc"
