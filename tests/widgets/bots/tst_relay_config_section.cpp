// The recipients section of a notification bot against a
// controller on the dev service: the draft editor, the enable switch with its
// one recovery, the statistics by range and the link help.
#include "bots_fixture.h"

#include <QHelpEvent>
#include <QToolTip>

#include "widgets/common/progress_ring.h"

#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTextLayout>

namespace {

QString recipientsPath(qint64 botId) {
    return QStringLiteral("/api/v1/ostrel/me/notify-bots/%1/recipients").arg(botId);
}
QString recipientPath(qint64 botId, qint64 id) {
    return recipientsPath(botId) + QStringLiteral("/%1").arg(id);
}
QString statsPath(qint64 botId) {
    return QStringLiteral("/api/v1/ostrel/me/notify-bots/%1/stats").arg(botId);
}

} // namespace

// Each test gets its own service and signed-in controller, with an empty request log, so the
// request counts below start from zero. A section opened with bot id 0 edits a draft and sends
// nothing about bots; one opened with m_botId works on a bot the service knows.
class RelayConfigSectionTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    // Rebuilt by init() for each test. The windows hold a reference to its controller; they are
    // locals of the test function and so are gone before cleanup() drops the rig.
    std::unique_ptr<StateRig> m_rig;
    qint64 m_botId = 0;

    OstrelController &controller() { return *m_rig->controller; }

    int requestsTo(const QByteArray &method, const QString &path) const { return m_rig->count(method, path); }
    // Counts what is sent about any single bot, whatever the method. The closing slash in the
    // pattern matters: a path that ends in "/notify-bots" is not counted.
    int botRequests() const {
        int n = 0;
        for (const auto &r : m_rig->service->envelopedRequests())
            n += r.path.contains(QLatin1String("/notify-bots/")) ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    // The certificates are made once and shared by all tests, unlike the rig.
    void initTestCase() { m_certificates = DevCertificates::generate(); }

    void init() {
        m_rig = std::make_unique<StateRig>();
        QVERIFY(m_rig->setUp(m_certificates));
        m_rig->signIn();
        const QList<NotifyBotSettings> bots = awaitSync(controller().loadNotifyBots());
        // Must come before first(), which has no defined result on an empty list.
        QVERIFY(!bots.isEmpty());
        m_botId = bots.first().id();
        // Signing in and loading the bots have filled the log; without this the tests that expect
        // no request would count them.
        m_rig->service->clearRequests();
    }
    void cleanup() {
        // Runs the event loop while the controller still exists, so that events left over from the
        // closed window are handled before the rig goes.
        QTest::qWait(20);
        m_rig.reset();
    }

    // ---- draft mode ------------------------------------------------------------------

    void draftWithoutRecipients() {
        HostLog host;
        SectionWindow w(controller(), host.params(0));
        QTRY_VERIFY(!w.section->loading());
        QVERIFY(w.find<QLabel>("relayRecipientsEmpty")->isVisible());
        QCOMPARE(w.find<QLabel>("relayRecipientsEmpty")->text(), QStringLiteral("还没有接收账号"));
        QVERIFY(w.find<QLabel>("relayRecipientsFootnote")->isVisible());
        QVERIFY(!w.find<QToolButton>("relayRefreshRecipientsButton")->isVisible());
        QVERIFY(!w.find("relayStatsBlock")->isVisible());
        // The checks for silence come after the network is idle; made earlier, they would miss a
        // request that is still on its way.
        QVERIFY(waitNetworkIdle(controller()));
        // An empty starting list is not reported to the host, so in such a test the first entry of
        // host.drafts comes from an edit.
        QVERIFY(host.drafts.isEmpty());
        QCOMPARE(botRequests(), 0);
    }

    void draftWithRecipientsShowsThemAtOnce() {
        HostLog host;
        auto params = host.params(0);
        params.initialRecipients = QList{draftRecipient(-1, QStringLiteral("alice"))};
        SectionWindow w(controller(), params);
        // Checked without waiting: a draft that brings its recipients must not show the spinner
        // even for one turn of the event loop.
        QVERIFY(!w.section->loading());
        QVERIFY(!w.find("relayConfigLoading")->isVisible());
        QVERIFY(w.section->recipientList()->isVisible());
        QTRY_COMPARE(host.drafts.size(), 1);
        QCOMPARE(usernamesOf(host.drafts.first()), QStringList{QStringLiteral("alice")});
        QVERIFY(waitNetworkIdle(controller()));
        // Checked again after the wait, since the QTRY_COMPARE above stops at the first match and
        // would miss a second report.
        QCOMPARE(host.drafts.size(), 1);
    }

    void addsNormalisedRecipients() {
        HostLog host;
        SectionWindow w(controller(), host.params(0));
        QTRY_VERIFY(!w.section->loading());
        // add() returns once a new toast is up, so the toast and the list can be read right after
        // it.
        w.add(QStringLiteral("  @Alice_01 "));
        QCOMPARE(toastText(), QStringLiteral("接收账号已添加，保存后生效"));
        QCOMPARE(w.section->recipients().size(), 1);
        const NotifyBotRecipient first = w.section->recipients().first();
        // Recipients the service has not seen get negative ids, counted down from -1; the service
        // gives positive ones.
        QCOMPARE(first.id(), -1);
        QCOMPARE(first.recipientUsername(), QStringLiteral("Alice_01"));
        // The @ belongs to the display name only and is not stored. For the phone number further
        // down it is left out of the display name too.
        QCOMPARE(first.displayName(), QStringLiteral("@Alice_01"));
        QCOMPARE(first.sortOrder(), 0);
        QVERIFY(first.isEnabled());
        QVERIFY(!first.isLinked());
        QVERIFY(first.chatId().isEmpty());
        QCOMPARE(host.changed, 1);
        QCOMPARE(host.drafts.size(), 1);

        w.add(QStringLiteral("@@bob"));
        w.add(QStringLiteral("+86 (138) 0000-0000"));
        QCOMPARE(usernamesOf(w.section->recipients()),
                 (QStringList{QStringLiteral("Alice_01"), QStringLiteral("@bob"),
                              QStringLiteral("+8613800000000")}));
        // The three additions take -1, -2 and -3, while their sort order counts up from 0.
        QCOMPARE(idsOf(w.section->recipients()), (QList<qint64>{-1, -2, -3}));
        QCOMPARE(w.section->recipients().at(2).sortOrder(), 2);
        QCOMPARE(w.section->recipients().at(2).displayName(), QStringLiteral("+8613800000000"));
        // One change for each addition; the host has to hear of each of them.
        QCOMPARE(host.changed, 3);
        QCOMPARE(usernamesOf(host.drafts.last()), usernamesOf(w.section->recipients()));
        QCOMPARE(botRequests(), 0);
    }

    void rejectsDuplicatesAndBlankInput() {
        HostLog host;
        SectionWindow w(controller(), host.params(0));
        QTRY_VERIFY(!w.section->loading());
        w.add(QStringLiteral("alice"));
        // Normalised this is "ALICE", which equals the stored "alice" when case is ignored.
        w.add(QStringLiteral(" @ALICE "));
        QCOMPARE(toastText(), QStringLiteral("接收账号重复"));
        w.add(QString());
        QCOMPARE(toastText(), QStringLiteral("请填写 Telegram 用户名或手机号"));
        w.add(QStringLiteral("   "));
        QCOMPARE(toastText(), QStringLiteral("请填写 Telegram 用户名或手机号"));
        QCOMPARE(w.section->recipients().size(), 1);
        // Of the four attempts only the first went through; a refusal must not tell the host that
        // something changed.
        QCOMPARE(host.changed, 1);
    }

    // Pasted text loses what the field does not accept; a long one is added
    // like any other.
    void pastedInput() {
        HostLog host;
        SectionWindow w(controller(), host.params(0));
        QTRY_VERIFY(!w.section->loading());
        w.find<QToolButton>("relayAddRecipientButton")->click();
        QTRY_VERIFY(w.inDialog<QLineEdit>("addRecipientField"));
        auto *field = w.inDialog<QLineEdit>("addRecipientField");
        // Pasting brings all characters in at once, unlike the single key clicks of add(), so the
        // filter has to work on whole text too.
        QGuiApplication::clipboard()->setText(QStringLiteral("小明 dave#1!"));
        field->paste();
        // The two Chinese characters, # and ! are dropped and the space stays, as the field
        // accepts spaces. It goes when the recipient is stored, as "dave1".
        QCOMPARE(field->text(), QStringLiteral(" dave1"));
        // Return in the field has to confirm the dialog just like its button.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!w.dialogOpen());
        QTRY_COMPARE(usernamesOf(w.section->recipients()), QStringList{QStringLiteral("dave1")});

        w.find<QToolButton>("relayAddRecipientButton")->click();
        QTRY_VERIFY(w.inDialog<QLineEdit>("addRecipientField"));
        // Each opening builds a new dialog, so the field must be looked up again; the old pointer
        // belongs to the one that was closed.
        field = w.inDialog<QLineEdit>("addRecipientField");
        QGuiApplication::clipboard()->setText(QString(5000, u'x'));
        field->paste();
        w.inDialog<QPushButton>("addRecipientConfirmButton")->click();
        QTRY_VERIFY(!w.dialogOpen());
        // The first add's toast may still show: wait for the second row.
        QTRY_COMPARE(w.section->recipients().size(), 2);
        QCOMPARE(toastText(), QStringLiteral("接收账号已添加，保存后生效"));
        // No length limit applies on the way from the field to the list.
        QCOMPARE(w.section->recipients().last().recipientUsername(), QString(5000, u'x'));

        // Cancelling adds nothing.
        w.find<QToolButton>("relayAddRecipientButton")->click();
        QTRY_VERIFY(w.inDialog<QLineEdit>("addRecipientField"));
        QTest::keyClicks(w.inDialog<QLineEdit>("addRecipientField"), QStringLiteral("erin"));
        w.inDialog<QPushButton>("addRecipientCancelButton")->click();
        QTRY_VERIFY(!w.dialogOpen());
        // The section goes on from the event loop after the dialog has closed, so the unchanged
        // list is checked only after this wait.
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(w.section->recipients().size(), 2);
        QCOMPARE(host.changed, 2);
    }

    // Whatever the field lets through is normalised and added: only blank
    // text and a duplicate are refused here, the rest is the service's call.
    void addsWhatTheFieldLetsThrough_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("space inside") << "my name"
                                      << "my name";
        // Dashes and brackets are removed from phone numbers only, and this text does not start
        // with a plus.
        QTest::newRow("dash and brackets") << "a-b (c)"
                                           << "a-b (c)";
        // A lone @ is not blank, so it is added although normalising leaves nothing of it.
        QTest::newRow("only @") << "@"
                                << "";
        // The leading plus makes this a phone number, and the letters are dropped from it.
        QTest::newRow("plus without digits") << "+ab"
                                             << "+";
        QTest::newRow("@ inside") << "team@desk"
                                  << "team@desk";
    }
    void addsWhatTheFieldLetsThrough() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        HostLog host;
        SectionWindow w(controller(), host.params(0));
        QTRY_VERIFY(!w.section->loading());
        w.add(typed);
        QCOMPARE(toastText(), QStringLiteral("接收账号已添加，保存后生效"));
        QCOMPARE(usernamesOf(w.section->recipients()), QStringList{stored});
        QCOMPARE(host.changed, 1);
    }

    // Fault: a section rebuilt from earlier drafts started again at -1.
    void draftIdsStartBelowThoseOfARebuiltSection() {
        HostLog host;
        auto params = host.params(0);
        params.initialRecipients = QList{draftRecipient(-1, QStringLiteral("alice"), true, 0),
                                         draftRecipient(-2, QStringLiteral("bob"), true, 1)};
        SectionWindow w(controller(), params);
        QTRY_COMPARE(host.drafts.size(), 1);
        // The next id is one below the lowest in the list: with -1 and -2 present it is -3.
        QCOMPARE(w.section->nextDraftId(), -3);
        w.add(QStringLiteral("carol"));
        QCOMPARE(idsOf(w.section->recipients()), (QList<qint64>{-1, -2, -3}));
        // Switching the first one leaves the new one alone.
        w.clickPart(0, Part::toggle);
        QTRY_VERIFY(!w.section->recipients().at(0).isEnabled());
        // Recipients are told apart by id. Had the new one been given -1 again, the click on row 0
        // could have switched both.
        QVERIFY(w.section->recipients().at(2).isEnabled());
        // Deleting the new one leaves the first one.
        w.find<QToolButton>("relayEditRecipientsButton")->click();
        w.clickPart(2, Part::remove);
        QTRY_VERIFY(w.inDialog<QPushButton>("confirmDialogConfirmButton"));
        w.inDialog<QPushButton>("confirmDialogConfirmButton")->click();
        QTRY_COMPARE(w.section->recipients().size(), 2);
        QCOMPARE(usernamesOf(w.section->recipients()),
                 (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
        // Ids go on below every one given out, also after a deletion.
        w.add(QStringLiteral("dave"));
        // The list is back at -1 and -2, yet the next id is -4: the -3 of the deleted recipient is
        // not handed out again.
        QCOMPARE(w.section->recipients().last().id(), -4);
    }

    void adoptsInitialRecipientsOfTheHost() {
        HostLog host;
        SectionWindow w(controller(), host.params(0));
        QTRY_VERIFY(!w.section->loading());
        auto params = host.params(0);
        params.initialRecipients = QList{draftRecipient(-5, QStringLiteral("zoe"))};
        // New params from the host fill the list as long as it is empty; the host then gets that
        // list back as a draft.
        w.section->setParams(params);
        QCOMPARE(usernamesOf(w.section->recipients()), QStringList{QStringLiteral("zoe")});
        QCOMPARE(host.drafts.size(), 1);
        // The id counter follows the adopted list: below -5 comes -6.
        QCOMPARE(w.section->nextDraftId(), -6);
        // Not while the list holds something.
        params.initialRecipients = QList{draftRecipient(-7, QStringLiteral("yan"))};
        w.section->setParams(params);
        // The second setParams() must not replace what the user may have edited, nor report a
        // draft for it.
        QCOMPARE(usernamesOf(w.section->recipients()), QStringList{QStringLiteral("zoe")});
        QCOMPARE(host.drafts.size(), 1);
    }

    // The painted help and delete buttons name themselves on hover.
    void cardButtonTooltips_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("remove");
        QTest::newRow("zh") << "zh_CN"
                            << "绑定说明"
                            << "删除账号";
        QTest::newRow("en") << "en"
                            << "How to link"
                            << "Delete account";
    }
    void cardButtonTooltips() {
        QFETCH(QString, locale);
        QFETCH(QString, help);
        QFETCH(QString, remove);
        HostLog host;
        auto params = host.params(0);
        // An unlinked recipient has the help button, and edit mode, switched on below, adds the
        // delete button, so one card shows both.
        params.initialRecipients = QList{draftRecipient(-1, QStringLiteral("alice"), false, 0)};
        SectionWindow w(controller(), params, 592, locale);
        QTRY_COMPARE(host.drafts.size(), 1);
        w.find<QToolButton>("relayEditRecipientsButton")->click();
        QWidget *viewport = w.section->recipientList()->viewport();
        const auto tipAt = [&](Part part) {
            const QRect rect = w.section->cardPartRect(0, part);
            // A text in place of an empty one lets the failed comparison say that the button is
            // missing, not just its tooltip.
            if (rect.isEmpty())
                return QStringLiteral("(no such part)");
            // The tip of the button asked before must be gone, or the visibility check below could
            // pass on it.
            QToolTip::hideText();
            // The cards are painted, not built from widgets, so the event goes to the viewport and
            // its position alone tells which button is meant.
            QHelpEvent event(QEvent::ToolTip, rect.center(), viewport->mapToGlobal(rect.center()));
            QCoreApplication::sendEvent(viewport, &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(Part::help), help);
        QCOMPARE(tipAt(Part::remove), remove);
        QToolTip::hideText();
    }

    void deletesOnlyInEditModeAfterConfirming() {
        HostLog host;
        auto params = host.params(0);
        params.initialRecipients = QList{draftRecipient(-1, QStringLiteral("alice"), true, 0),
                                         draftRecipient(-2, QStringLiteral("bob"), true, 1)};
        SectionWindow w(controller(), params);
        QTRY_COMPARE(host.drafts.size(), 1);
        // An empty rectangle means that the part is not painted and cannot be clicked.
        QVERIFY(w.section->cardPartRect(0, Part::remove).isEmpty());
        auto *edit = w.find<QToolButton>("relayEditRecipientsButton");
        QCOMPARE(edit->toolTip(), QStringLiteral("编辑接收账号"));
        edit->click();
        QVERIFY(w.section->editing());
        QCOMPARE(edit->toolTip(), QStringLiteral("完成编辑"));

        w.clickPart(0, Part::remove);
        QTRY_VERIFY(w.inDialog<QPushButton>("confirmDialogCancelButton"));
        QCOMPARE(w.inDialog<QLabel>("confirmDialogTitle") ? w.inDialog<QLabel>("confirmDialogTitle")->text()
                                                          : QStringLiteral("删除接收账号"),
                 QStringLiteral("删除接收账号"));
        w.inDialog<QPushButton>("confirmDialogCancelButton")->click();
        QTRY_VERIFY(!w.dialogOpen());
        // A deletion wrongly made after Cancel would come late, so the list is checked only when
        // nothing is pending.
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(w.section->recipients().size(), 2);
        QCOMPARE(host.changed, 0);

        w.clickPart(0, Part::remove);
        QTRY_VERIFY(w.inDialog<QPushButton>("confirmDialogConfirmButton"));
        QCOMPARE(w.inDialog<QPushButton>("confirmDialogConfirmButton")->text(), QStringLiteral("删除"));
        w.inDialog<QPushButton>("confirmDialogConfirmButton")->click();
        QTRY_COMPARE(w.section->recipients().size(), 1);
        QCOMPARE(usernamesOf(w.section->recipients()), QStringList{QStringLiteral("bob")});
        QCOMPARE(usernamesOf(host.drafts.last()), QStringList{QStringLiteral("bob")});
        // The cancelled attempt counts nothing, the confirmed one counts once.
        QCOMPARE(host.changed, 1);
        // Edit mode stays on; done hides the delete buttons.
        QVERIFY(!w.section->cardPartRect(0, Part::remove).isEmpty());
        edit->click();
        QVERIFY(w.section->cardPartRect(0, Part::remove).isEmpty());
        QCOMPARE(botRequests(), 0);
    }

    void switchingADraftRecipientSendsNothing() {
        HostLog host;
        auto params = host.params(0);
        params.initialRecipients = QList{draftRecipient(-1, QStringLiteral("alice"))};
        SectionWindow w(controller(), params);
        QTRY_COMPARE(host.drafts.size(), 1);
        w.clickPart(0, Part::toggle);
        // The first draft is the starting list, the second the one with the recipient switched
        // off.
        QTRY_COMPARE(host.drafts.size(), 2);
        QVERIFY(!host.drafts.last().first().isEnabled());
        QCOMPARE(host.changed, 1);
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(botRequests(), 0);
    }

    // ---- a saved bot -------------------------------------------------------------------

    void loadsTheSavedBotsRecipients() {
        HostLog host;
        SectionWindow w(controller(), host.params(m_botId));
        // Loading begins in the constructor; if it began later, the wait below could pass before
        // the list is there.
        QVERIFY(w.section->loading());
        QTRY_VERIFY(!w.section->loading());
        QCOMPARE(usernamesOf(w.section->recipients()), QStringList{QStringLiteral("demo_owner")});
        QVERIFY(w.section->recipients().first().isLinked());
        // The loaded list is reported to the host as well, although nobody has edited anything.
        QCOMPARE(host.drafts.size(), 1);
        QVERIFY(w.find<QToolButton>("relayRefreshRecipientsButton")->isVisible());
        QVERIFY(!w.find<QLabel>("relayRecipientsFootnote")->isVisible());
        // A linked recipient has no help button.
        QVERIFY(w.section->cardPartRect(0, Part::help).isEmpty());
        // Statistics are requested only when the host asks for them, and these params do not.
        QCOMPARE(requestsTo("GET", statsPath(m_botId)), 0);
    }

    void refreshDropsUnsavedAdditions() {
        HostLog host;
        SectionWindow w(controller(), host.params(m_botId));
        QTRY_VERIFY(!w.section->loading());
        w.add(QStringLiteral("newbie"));
        QCOMPARE(w.section->recipients().size(), 2);
        // The addition carries the id of the bot at once, though the service does not know it yet.
        QCOMPARE(w.section->recipients().last().notifyBotId(), m_botId);
        w.find<QToolButton>("relayRefreshRecipientsButton")->click();
        QVERIFY(w.section->loading());
        QTRY_VERIFY(!w.section->loading());
        // The answer replaces the whole list. "newbie" existed only in the section, so it is gone,
        // and the host is told so as well.
        QCOMPARE(usernamesOf(w.section->recipients()), QStringList{QStringLiteral("demo_owner")});
        QCOMPARE(usernamesOf(host.drafts.last()), QStringList{QStringLiteral("demo_owner")});
    }

    void switchesASavedRecipientAtOnce() {
        HostLog host;
        SectionWindow w(controller(), host.params(m_botId));
        QTRY_VERIFY(!w.section->loading());
        const qint64 id = w.section->recipients().first().id();
        // A positive id marks a recipient the service knows; the switch of such a one is sent,
        // that of a draft is not.
        QVERIFY(id > 0);
        w.clickPart(0, Part::toggle);
        // Shown at once, before the service answers.
        QVERIFY(!w.section->recipients().first().isEnabled());
        // The list changes before the answer, but the host hears of a change only once the service
        // has agreed.
        QTRY_COMPARE(host.changed, 1);
        QCOMPARE(requestsTo("PATCH", recipientPath(m_botId, id)), 1);
        // Asks the service itself, so that the check does not rest on what the section believes.
        const QList<NotifyBotRecipient> stored = awaitSync(controller().loadNotifyBotRecipients(m_botId));
        QVERIFY(!stored.first().isEnabled());
        QVERIFY(!w.section->recipients().first().isEnabled());
        // Optimistic list, then the answer.
        QCOMPARE(host.drafts.size(), 3);
    }

    void aFailedSwitchGoesBack() {
        HostLog host;
        SectionWindow w(controller(), host.params(m_botId));
        QTRY_VERIFY(!w.section->loading());
        const qint64 id = w.section->recipients().first().id();
        // The next PATCH to this recipient is answered with an error, whose text the section has
        // to show.
        m_rig->service->queueFaultFor("PATCH", recipientPath(m_botId, id),
                                      serviceError(QStringLiteral("机器人暂不可用。")));
        w.clickPart(0, Part::toggle);
        QTRY_COMPARE(toastText(), QStringLiteral("机器人暂不可用。"));
        QVERIFY(w.section->recipients().first().isEnabled());
        // The host was given the switched list as a draft, so it must also get the one that takes
        // it back.
        QVERIFY(host.drafts.last().first().isEnabled());
        QCOMPARE(host.changed, 0);
        QCOMPARE(requestsTo("GET", recipientsPath(m_botId)), 1); // the first load only
    }

    // "recipient not found": the list is loaded again and the recipient is
    // switched under the id the service gives it now.
    void recoversOnceFromRecipientNotFound() {
        HostLog host;
        SectionWindow w(controller(), host.params(m_botId));
        QTRY_VERIFY(!w.section->loading());
        const NotifyBotRecipient shown = w.section->recipients().first();
        // Elsewhere the list was saved again: the service gave new ids.
        const NotifyBotRecipient copy(0, m_botId, shown.chatId(), QStringLiteral("  DEMO_Owner "),
                                      shown.label(), true, 0, QString(), true);
        // The copy is saved with id 0, so the service makes a new recipient of it. Its name
        // differs in case and has outer spaces, so the section finds it again only by a tolerant
        // comparison.
        const auto saved = awaitSync(controller().saveNotifyBotRecipientsAndSchedules(m_botId, {copy}));
        const qint64 newId = saved.recipients.first().id();
        // If the ids were the same, the switch would work at first try and the recovery would not
        // be tested.
        QVERIFY(newId != shown.id());

        w.clickPart(0, Part::toggle);
        QTRY_COMPARE(host.changed, 1);
        // The first PATCH goes to the old id and is refused; the list is loaded, and the second
        // PATCH goes to the new id.
        QCOMPARE(requestsTo("PATCH", recipientPath(m_botId, shown.id())), 1);
        QCOMPARE(requestsTo("PATCH", recipientPath(m_botId, newId)), 1);
        // The section also takes over the new id, or the next switch would fail in the same way.
        QCOMPARE(idsOf(w.section->recipients()), QList<qint64>{newId});
        QVERIFY(!w.section->recipients().first().isEnabled());
        QCOMPARE(idsOf(host.drafts.last()), QList<qint64>{newId});
        const QList<NotifyBotRecipient> stored = awaitSync(controller().loadNotifyBotRecipients(m_botId));
        QVERIFY(!stored.first().isEnabled());
    }

    void recoveryFindsNothingAndShowsTheFirstError() {
        HostLog host;
        SectionWindow w(controller(), host.params(m_botId));
        QTRY_VERIFY(!w.section->loading());
        const NotifyBotRecipient shown = w.section->recipients().first();
        // The recipient is gone; someone else is listed.
        const NotifyBotRecipient other(0, m_botId, QStringLiteral("999"), QStringLiteral("someone_else"),
                                       QString(), true, 0, QString(), true);
        // Saved through the controller and not through the section, which therefore still shows
        // the old recipient.
        awaitSync(controller().saveNotifyBotRecipientsAndSchedules(m_botId, {other}));

        w.clickPart(0, Part::toggle);
        // With nobody to switch, the user sees the refusal of the first PATCH.
        QTRY_COMPARE(toastText(), QStringLiteral("recipient not found"));
        QCOMPARE(requestsTo("PATCH", recipientPath(m_botId, shown.id())), 1);
        QCOMPARE(requestsTo("GET", recipientsPath(m_botId)), 2); // the first load and the recovery's
        // The list loaded for the recovery is only searched: the section keeps its own and does
        // not show the other recipient.
        QCOMPARE(idsOf(w.section->recipients()), QList<qint64>{shown.id()});
        QVERIFY(w.section->recipients().first().isEnabled());
        QCOMPARE(host.changed, 0);
        // One recovery per switch: a second switch tries once more, no loop.
        m_rig->service->clearRequests();
        w.clickPart(0, Part::toggle);
        QTRY_COMPARE(requestsTo("GET", recipientsPath(m_botId)), 1);
        QVERIFY(waitNetworkIdle(controller()));
        // Counted from the cleared log: one PATCH and one GET for the second switch, so the
        // recovery does not repeat itself.
        QCOMPARE(requestsTo("PATCH", recipientPath(m_botId, shown.id())), 1);
    }

    // Fault: only the API error cleared the spinner. Anything but the
    // service's refusal is only logged.
    void anyReloadFailureEndsTheLoading_data() {
        QTest::addColumn<bool>("apiError");
        QTest::newRow("api error") << true;
        QTest::newRow("malformed answer") << false;
    }
    void anyReloadFailureEndsTheLoading() {
        QFETCH(bool, apiError);
        HostLog host;
        SectionWindow w(controller(), host.params(m_botId));
        QTRY_VERIFY(!w.section->loading());
        // This recipient exists only in the section, so it shows below whether the earlier list
        // really stayed or was loaded anew.
        w.add(QStringLiteral("kept"));
        const int drafts = host.drafts.size();
        // The next load gets either a refusal by the service or an answer whose "items" is a
        // number where a list belongs.
        m_rig->service->queueFaultFor("GET", recipientsPath(m_botId),
                                      apiError ? serviceError(QStringLiteral("加载失败，请稍后再试。"))
                                               : DevReply::json({{QStringLiteral("items"), 5}}));
        // With it gone, toastText() can only show what the reload raises, and for the malformed
        // answer that has to be nothing.
        delete currentAppToast(); // the addition's
        w.find<QToolButton>("relayRefreshRecipientsButton")->click();
        QVERIFY(w.section->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!w.section->loading(), 5000);
        QVERIFY(w.find("relayConfigContent")->isVisible());
        QVERIFY(w.find<QToolButton>("relayRefreshRecipientsButton")->isEnabled());
        QCOMPARE(toastText(), apiError ? QStringLiteral("加载失败，请稍后再试。") : QString());
        // The earlier list stays and the host hears nothing.
        QCOMPARE(usernamesOf(w.section->recipients()),
                 (QStringList{QStringLiteral("demo_owner"), QStringLiteral("kept")}));
        QCOMPARE(host.drafts.size(), drafts);
    }

    void statsByRange() {
        HostLog host;
        auto params = host.params(m_botId);
        params.showStats = true;
        params.statsFirst = true;
        SectionWindow w(controller(), params, 900);
        QTRY_VERIFY(!w.section->loading());
        QCOMPARE(w.section->statsRange(), QStringLiteral("all"));
        QVERIFY(w.find("relayStatsBlock")->isVisible());
        // Statistics above the recipients.
        QTRY_VERIFY(w.find("relayStatsBlock")->y() < w.find("relayRecipientsBlock")->y());
        // The figures of a range fit together: 117 deliveries and 3 failures make 120 messages, as
        // 17 and 1 make 18 for the last 7 days.
        QCOMPARE(w.find<QLabel>("relayStatMessagesValue")->text(), QStringLiteral("120"));
        QCOMPARE(w.find<QLabel>("relayStatPeopleValue")->text(), QStringLiteral("1"));
        QCOMPARE(w.find<QLabel>("relayStatDeliveriesValue")->text(), QStringLiteral("117"));
        QCOMPARE(w.find<QLabel>("relayStatFailedValue")->text(), QStringLiteral("3"));
        QVERIFY(w.find<QToolButton>("relayStatsRange_all")->isChecked());
        // Only the chosen range shows the check mark, and its label with it.
        const auto marks = [&w] {
            QStringList marked;
            for (const char *range : {"7d", "30d", "90d", "all"}) {
                // The joined name is a temporary that lives until the end of this statement, long
                // enough for find() to read it.
                auto *segment = w.find<QToolButton>((QByteArray("relayStatsRange_") + range).constData());
                if (!segment->icon().isNull())
                    marked << QString::fromLatin1(range);
                // Adds an entry that no expected list contains, so a button without its label
                // makes the comparison fail and names the range.
                if (segment->toolButtonStyle() == Qt::ToolButtonIconOnly)
                    marked << QStringLiteral("%1 without its label").arg(QString::fromLatin1(range));
            }
            return marked;
        };
        QCOMPARE(marks(), QStringList{QStringLiteral("all")});

        w.find<QToolButton>("relayStatsRange_7d")->click();
        QCOMPARE(w.section->statsRange(), QStringLiteral("7d"));
        // The click itself sets the loading state, so the wait for its end cannot pass on the old
        // figures.
        QVERIFY(w.section->loading());
        QVERIFY(w.find("relayConfigLoading")->isVisible());
        QTRY_VERIFY(!w.section->loading());
        QVERIFY(w.find<QToolButton>("relayStatsRange_7d")->isChecked());
        QCOMPARE(marks(), QStringList{QStringLiteral("7d")});
        QCOMPARE(w.find<QLabel>("relayStatMessagesValue")->text(), QStringLiteral("18"));
        QCOMPARE(w.find<QLabel>("relayStatDeliveriesValue")->text(), QStringLiteral("17"));
        QCOMPARE(w.find<QLabel>("relayStatFailedValue")->text(), QStringLiteral("1"));
        // One load at the start and one for the new range: a change of range loads the recipients
        // again too.
        QCOMPARE(requestsTo("GET", recipientsPath(m_botId)), 2);
        // requestsTo() takes only method and path, so the range in the query has to be looked for
        // in the log.
        bool askedFor7d = false;
        for (const auto &r : m_rig->service->envelopedRequests())
            askedFor7d |=
                r.path == statsPath(m_botId) && r.query.queryItemValue(QStringLiteral("range")) == u"7d";
        QVERIFY(askedFor7d);

        w.find<QToolButton>("relayStatsRange_30d")->click();
        QTRY_VERIFY(!w.section->loading());
        QCOMPARE(w.find<QLabel>("relayStatMessagesValue")->text(), QStringLiteral("64"));
        w.find<QToolButton>("relayStatsRange_90d")->click();
        QTRY_VERIFY(!w.section->loading());
        QCOMPARE(w.find<QLabel>("relayStatMessagesValue")->text(), QStringLiteral("96"));
        // One request for each range shown: all, 7d, 30d and 90d.
        QCOMPARE(requestsTo("GET", statsPath(m_botId)), 4);
    }

    void noStatsInDraftMode() {
        HostLog host;
        auto params = host.params(0);
        // The host asks for statistics, but a draft has no bot on the service to count for, so the
        // block stays hidden.
        params.showStats = true;
        SectionWindow w(controller(), params);
        QTRY_VERIFY(!w.section->loading());
        QVERIFY(!w.find("relayStatsBlock")->isVisible());
        QCOMPARE(botRequests(), 0);
    }

    // ---- the link help -------------------------------------------------------------------

    void copiesTheLinkAndStart() {
        HostLog host;
        auto params = host.params(m_botId);
        params.botUsername = QStringLiteral("@ostrel_demo_bot");
        SectionWindow w(controller(), params);
        QTRY_VERIFY(!w.section->loading());
        // The saved recipient is linked and offers no help, so an unlinked one is added as row 1.
        w.add(QStringLiteral("newbie"));
        QVERIFY(!w.section->cardPartRect(1, Part::help).isEmpty());
        w.clickPart(1, Part::help);
        QTRY_VERIFY(w.inDialog<QPushButton>("bindHelpCopyLinkButton"));
        QCOMPARE(w.inDialog<QLabel>("bindHelpStep1")->text(),
                 QStringLiteral("1. 用 @newbie 打开 @ostrel_demo_bot"));
        QCOMPARE(w.inDialog<QLabel>("bindHelpLink")->text(), QStringLiteral("https://t.me/ostrel_demo_bot"));
        QCOMPARE(w.inDialog<QLabel>("bindHelpCommand")->text(), QStringLiteral("/start"));

        // Emptied first, so that the text found below can only come from the button.
        QGuiApplication::clipboard()->clear();
        w.inDialog<QPushButton>("bindHelpCopyLinkButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://t.me/ostrel_demo_bot"));
        QCOMPARE(toastText(), QStringLiteral("机器人链接已复制"));
        // Copying leaves the dialog open, as the user still needs the command after the link.
        QVERIFY(w.dialogOpen());
        w.inDialog<QPushButton>("bindHelpCopyStartButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/start"));
        QCOMPARE(toastText(), QStringLiteral("已复制 /start，请粘贴发送给机器人"));
        QVERIFY(w.dialogOpen());
        w.inDialog<QPushButton>("bindHelpCloseButton")->click();
        QTRY_VERIFY(!w.dialogOpen());
        // Keeps the section alive for a moment after the dialog has closed, so that whatever
        // resumes then still runs inside this test.
        QTest::qWait(60);
    }

    void linkHelpWithoutAValidBotName_data() {
        QTest::addColumn<QString>("botUsername");
        QTest::newRow("empty") << QString();
        // This name and the empty one are among those botLink() refuses, so the dialog has no link
        // to offer.
        QTest::newRow("not a user name") << QStringLiteral("evil.example/x");
    }
    void linkHelpWithoutAValidBotName() {
        QFETCH(QString, botUsername);
        HostLog host;
        auto params = host.params(0);
        params.botUsername = botUsername;
        params.initialRecipients = QList{draftRecipient(-1, QStringLiteral("alice"))};
        SectionWindow w(controller(), params, 592, QStringLiteral("en"));
        QTRY_COMPARE(host.drafts.size(), 1);
        w.clickPart(0, Part::help);
        QTRY_VERIFY(w.inDialog<QPushButton>("bindHelpCopyStartButton"));
        // Checked after the start button has appeared: before that, a missing link button could
        // just mean that the dialog is not open yet.
        QVERIFY(!w.inDialog<QPushButton>("bindHelpCopyLinkButton"));
        QVERIFY(!w.inDialog<QLabel>("bindHelpLink"));
        // Without a valid name the step speaks of "the bot" and does not repeat the unusable text.
        QCOMPARE(w.inDialog<QLabel>("bindHelpStep1")->text(), QStringLiteral("1. Open the bot with @alice"));
        QCOMPARE(w.inDialog<QLabel>("bindHelpStep3")->text(),
                 QStringLiteral("3. Come back and refresh; status becomes Linked"));
        w.inDialog<QPushButton>("bindHelpCopyStartButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/start"));
        QCOMPARE(toastText(), QStringLiteral("/start copied"));
    }

    // Right to left, every line of the help starts at the right, also the
    // Latin-only ones, and the command inside the Arabic button text reads
    // "/start", not "start/".
    void linkHelpReadsRightToLeft() {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        // The direction holds for the whole application. The guard sets it back even when a failed
        // check leaves the function early, or later tests would run mirrored.
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        HostLog host;
        auto params = host.params(0);
        params.botUsername = QStringLiteral("@ostrel_demo_bot");
        params.initialRecipients = QList{draftRecipient(-1, QStringLiteral("alice"))};
        SectionWindow w(controller(), params, 592, QStringLiteral("ar"));
        QTRY_COMPARE(host.drafts.size(), 1);
        w.clickPart(0, Part::help);
        QTRY_VERIFY(w.inDialog<QPushButton>("bindHelpCopyStartButton"));
        for (const char *name :
             {"bindHelpStep1", "bindHelpStep2", "bindHelpStep3", "bindHelpLink", "bindHelpCommand"}) {
            auto *label = w.inDialog<QLabel>(name);
            QVERIFY2(label && (label->alignment() & Qt::AlignRight), name);
        }
        const QString shown = w.inDialog<QPushButton>("bindHelpCopyStartButton")->text();
        // Makes sure the Arabic text is in use; with a Latin one the check of the slash would
        // prove nothing.
        QVERIFY(shown.isRightToLeft());
        // The button does not tell where its characters are drawn, so its text is laid out again
        // in the same font and direction.
        QTextLayout layout(shown, w.inDialog<QPushButton>("bindHelpCopyStartButton")->font());
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // This is the position in the stored text; where the slash is drawn is asked separately
        // below.
        const int slash = int(shown.indexOf(QStringLiteral("/start")));
        QVERIFY(slash >= 0);
        // The slash is drawn left of the "s" that follows it.
        const auto middle = [&layout](int i) {
            const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
            // -1 marks a character without a glyph and fails the check below on either side: the
            // slash must be at 0 or more, and the "s" must lie right of it.
            return runs.isEmpty() ? -1.0 : runs.first().boundingRect().center().x();
        };
        QVERIFY2(middle(slash) >= 0 && middle(slash) < middle(slash + 1),
                 qPrintable(QStringLiteral("%1 / %2").arg(middle(slash)).arg(middle(slash + 1))));
    }

    void englishTexts() {
        HostLog host;
        auto params = host.params(0);
        // Two spaces, not an empty text, so the section has to trim before it decides whether to
        // show the description.
        params.description = QStringLiteral("  ");
        SectionWindow w(controller(), params, 592, QStringLiteral("en"));
        QTRY_VERIFY(!w.section->loading());
        QCOMPARE(w.find<QLabel>("relayRecipientsTitle")->text(), QStringLiteral("Recipients"));
        QCOMPARE(w.find<QLabel>("relayRecipientsEmpty")->text(), QStringLiteral("No recipients yet"));
        QCOMPARE(w.find<QToolButton>("relayAddRecipientButton")->toolTip(), QStringLiteral("Add recipient"));
        // A blank description is not shown.
        QVERIFY(!w.find<QLabel>("relayRecipientsDescription")->isVisible());
    }
};

// These tests use widgets, the clipboard and tooltips, so they need the full QApplication this
// macro sets up.
QTEST_MAIN(RelayConfigSectionTest)
#include "tst_relay_config_section.moc"
