// The rail's subscriptions panel against the dev service: create, edit,
// pause and resume, delete, the partial failure and the guest form.
#include "state_fixture.h"
#include "subscriptions_fixture.h"

#include "widgets/common/app_switch.h"
#include "widgets/common/empty_state.h"
#include "widgets/subscriptions/subscription_tile.h"
#include "widgets/subscriptions/subscriptions_panel.h"
#include "widgets/theme/apply_app_theme.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
// Chats A and B already back the two seeded subscriptions while C backs none, so ticking A or B in
// a test creates a second subscription for the same chat.
const QString kChatA = QStringLiteral("-1001234567890"); // 远程工作机会, seeded subscription 1
const QString kChatB = QStringLiteral("-1009876543210"); // Open Source News, seeded subscription 2
const QString kChatC = QStringLiteral("-1005550001111"); // 产品交流群
const QString kSubscriptionsPath = QStringLiteral("/api/v1/ostrel/me/subscriptions");
} // namespace

// Each test builds its own state rig, usually signs in, then calls makePanel() and drives the
// panel with real clicks. Results are checked on three sides: the controller's list, the widgets,
// and the requests the service counted. Most steps finish asynchronously, so checks on their
// outcome poll with QTRY macros or wait for the rig to go idle.
class SubscriptionsPanelTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    // Owns the controller that the panel is built on. Declared before the window, so that even
    // implicit destruction, which runs in reverse order, takes the window down first.
    std::unique_ptr<StateRig> m_rig;
    std::unique_ptr<TestWindow> m_window;
    // Not owned here: the home widget is its Qt parent. Valid only between makePanel() and
    // cleanup().
    SubscriptionsPanel *m_panel = nullptr;
    int m_gateCalls = 0;
    bool m_gateSignsIn = true;
    // Each filter change the panel asked for, in order; nullopt stands for lifting the filter.
    QList<std::optional<qint64>> m_filters;

    OstrelController &c() { return *m_rig->controller; }

    // Needs the rig from init(), and whatever state the test wants the panel to start from should
    // be in place before the call. The locale goes to the window, so one test can run in several
    // languages.
    void makePanel(const QString &locale = QStringLiteral("zh_CN")) {
        m_window = std::make_unique<TestWindow>(QSize(1000, 820), locale);
        SubscriptionsPanel::Hooks hooks;
        // Stands in for the sign-in prompt. As a coroutine lambda it reaches `this` through the
        // closure object and not through its own frame, so the closure has to live until the
        // awaited sign-in resumes.
        hooks.ensureAuthenticated = [this]() -> QCoro::Task<bool> {
            ++m_gateCalls;
            if (!c().isAuthenticated() && m_gateSignsIn) {
                auto task = c().signInWithEmail(DevApi::kSampleEmail, QStringLiteral("ostrel-demo"));
                co_await std::move(task);
            }
            // Answers with the controller's state and not the sign-in's result: a user already
            // signed in gets true without a request, and a guest with m_gateSignsIn off gets
            // false.
            co_return c().isAuthenticated();
        };
        hooks.selectFeedSubscription = [this](std::optional<qint64> id) -> QCoro::Task<> {
            // Recorded before the request is awaited, so the list shows what the panel asked for
            // even if the selection fails later.
            m_filters.append(id);
            auto task = c().selectSubscription(id);
            co_await std::move(task);
        };
        hooks.openEditor = openEditorSheet;
        auto *home = new QWidget;
        home->resize(360, 700);
        m_panel = new SubscriptionsPanel(c(), hooks, home);
        m_panel->setGeometry(0, 0, 360, 700);
        m_window->setHome(home);
        // Delivers the pending show and layout events, so that later clicks by position meet
        // widgets that are already laid out.
        QCoreApplication::processEvents();
    }

    // Waits in two stages of up to 10 seconds: for the sheet to appear, which may come after a
    // sign-in, then for its sources to load. Null means that no sheet opened. The second result is
    // dropped, so a sheet that is still loading is returned too and the caller's own checks have
    // to notice it.
    SubscriptionEditorSheet *waitForSheet() {
        SubscriptionEditorSheet *sheet = nullptr;
        if (!QTest::qWaitFor([&] { return (sheet = openSheet(m_window->navigator)) != nullptr; }, 10000))
            return nullptr;
        (void)QTest::qWaitFor([&] { return !sheet->loadingSources(); }, 10000);
        return sheet;
    }
    // Keeps the controller's order, with an empty string for a subscription to all sources. Tests
    // skip the two seeded entries with mid(2) to see just the new ones.
    QStringList chatIds() {
        QStringList ids;
        for (const auto &s : c().subscriptions())
            ids << s.sourceChatId();
        return ids;
    }
    // Matches by record id, so it doesn't depend on tile order. Call it again after a list change
    // instead of keeping the pointer; null means the record has no tile.
    SubscriptionTile *tileFor(qint64 id) {
        for (SubscriptionTile *tile : m_panel->tiles())
            if (tile->subscription().id() == id)
                return tile;
        return nullptr;
    }
    // click() does nothing on a disabled button, so a save the sheet doesn't allow surfaces as a
    // timeout in the caller's wait.
    void save(SubscriptionEditorSheet *sheet) {
        sheet->findChild<QPushButton *>("subscriptionEditorSaveButton")->click();
    }
    static void setKeywords(SubscriptionEditorSheet *sheet, const QString &text) {
        sheet->findChild<QPlainTextEdit *>(QStringLiteral("subscriptionKeywordsField"))->setPlainText(text);
    }

private Q_SLOTS:
    // Runs once for the whole class: the certificates are shared by every rig, and the pinned
    // locale keeps texts independent of the machine's language.
    void initTestCase() {
        m_certificates = DevCertificates::generate();
        setDevicePreferredLocalesForTesting(
            QList<AppLocale>{AppLocale(QStringLiteral("zh"), QStringLiteral("CN"))});
        applyAppTheme(*qApp);
    }
    // Qt Test runs this before each test function and each data row, so subscriptions, queued
    // faults and request counts don't carry over. If a check fails here, the test function is
    // skipped.
    void init() {
        m_rig = std::make_unique<StateRig>();
        QVERIFY(m_rig->setUp(m_certificates));
        m_gateCalls = 0;
        m_gateSignsIn = true;
        m_filters.clear();
    }
    // The order matters. The toast goes first so its text can't show up in the next test's
    // toastText(), then the window with the panel, and last the rig, whose controller the panel
    // was built on.
    void cleanup() {
        if (currentAppToast())
            delete currentAppToast();
        m_window.reset();
        m_panel = nullptr;
        m_rig.reset();
    }

    // ---- what the panel shows ---------------------------------------------------

    void countsAndTiles_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("source");
        QTest::newRow("zh") << "zh_CN"
                            << "1 个启用 · 2 个订阅"
                            << "全部来源";
        QTest::newRow("en") << "en"
                            << "1 enabled · 2 subscriptions"
                            << "All sources";
    }
    void countsAndTiles() {
        QFETCH(QString, locale);
        QFETCH(QString, counts);
        QFETCH(QString, source);
        // One of the two seeded subscriptions is paused before the panel exists, so its first
        // display already has to read 1 enabled of 2.
        m_rig->signIn();
        awaitSync(c().toggleSubscription(c().subscriptions().at(1), false));
        makePanel(locale);
        auto *countsLabel = m_panel->findChild<QLabel *>("subscriptionsPanelCounts");
        // The mask drops the vertical flags but keeps AlignAbsolute. With that flag Qt doesn't
        // mirror the label by itself, so the panel has to swap left and right when the layout
        // direction changes.
        QCOMPARE(countsLabel->text(), counts);
        // The English counts sit at the start of a right-to-left page too.
        QCOMPARE(countsLabel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
        m_panel->setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(countsLabel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
        m_panel->setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(m_panel->tiles().size(), 2);
        // The seeded keywords 招聘 and remote are joined with a middle dot in the tile's title.
        auto *first = m_panel->tiles().at(0);
        QCOMPARE(first->findChild<QWidget *>("subscriptionTileTitle")->accessibleName(),
                 QStringLiteral("招聘 · remote"));
        // Bound to a chat by its title alone: neither source name nor code.
        QCOMPARE(first->findChild<QWidget *>("subscriptionTileSource")->accessibleName(), source);
        QVERIFY(first->findChild<AppSwitch *>("subscriptionTileSwitch")->isChecked());
        QVERIFY(!m_panel->tiles().at(1)->findChild<AppSwitch *>("subscriptionTileSwitch")->isChecked());
        auto *add = qobject_cast<QToolButton *>(m_panel->addButton());
        QVERIFY(add);
        QCOMPARE(add->objectName(), QStringLiteral("subscriptionAddButton"));
        QCOMPARE(add->toolTip(),
                 locale == u"en" ? QStringLiteral("Add subscription") : QStringLiteral("新增订阅"));
    }

    // The rows pin the order of precedence. Keywords b and a with legacy keyword x give "b · a":
    // the list wins and keeps its order. A source name beats a code, a code beats the all-sources
    // text, and the chat id and title don't count.
    void tileTitlesAndSources_data() {
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("sourceCode");
        QTest::addColumn<QString>("chatId");
        QTest::addColumn<QString>("chatTitle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("source");
        QTest::newRow("two keywords") << QStringList{"b", "a"} << "x"
                                      << "名称"
                                      << "code"
                                      << ""
                                      << ""
                                      << "b · a"
                                      << "名称";
        QTest::newRow("legacy keyword") << QStringList{} << "显卡"
                                        << ""
                                        << "code"
                                        << ""
                                        << ""
                                        << "显卡"
                                        << "code";
        QTest::newRow("untitled, all sources") << QStringList{} << ""
                                               << ""
                                               << ""
                                               << ""
                                               << ""
                                               << "未命名订阅"
                                               << "全部来源";
        // A chat-bound record without name or code reads as all sources.
        QTest::newRow("chat title only") << QStringList{"k"} << ""
                                         << ""
                                         << ""
                                         << "-7"
                                         << "群七"
                                         << "k"
                                         << "全部来源";
        QTest::newRow("chat id only") << QStringList{"k"} << ""
                                      << ""
                                      << ""
                                      << "-7"
                                      << ""
                                      << "k"
                                      << "全部来源";
    }
    void tileTitlesAndSources() {
        QFETCH(QStringList, keywords);
        QFETCH(QString, keyword);
        QFETCH(QString, sourceName);
        QFETCH(QString, sourceCode);
        QFETCH(QString, chatId);
        QFETCH(QString, chatTitle);
        QFETCH(QString, title);
        QFETCH(QString, source);
        // The constructor takes keyword before keywords and code before name, the reverse of the
        // column order. Both source arguments are strings, so swapping them would still compile.
        const SubscriptionRecord r(1, keyword, keywords, sourceCode, sourceName, chatId, chatTitle, true);
        // The text functions are static and take their language from a widget; this one only
        // carries the locale that yields the Chinese fallback texts.
        QWidget context;
        context.setLocale(QLocale("zh_CN"));
        QCOMPARE(SubscriptionTile::titleText(&context, r), title);
        QCOMPARE(SubscriptionTile::sourceText(&context, r), source);
    }

    // Each tap waits for the selection to arrive before the next one, because a tap on the
    // selected tile lifts the filter while a tap on another tile moves it.
    void tapMovesAndLiftsTheFilter() {
        m_rig->signIn();
        makePanel();
        const qint64 a = c().subscriptions().at(0).id();
        const qint64 b = c().subscriptions().at(1).id();
        QTest::mouseClick(tileFor(a), Qt::LeftButton, {}, QPoint(60, 20));
        QTRY_COMPARE(c().selectedSubscriptionId(), std::optional<qint64>(a));
        QTRY_VERIFY(tileFor(a)->isSelected());
        QTest::mouseClick(tileFor(b), Qt::LeftButton, {}, QPoint(60, 20));
        QTRY_COMPARE(c().selectedSubscriptionId(), std::optional<qint64>(b));
        QTest::mouseClick(tileFor(b), Qt::LeftButton, {}, QPoint(60, 20));
        QTRY_COMPARE(c().selectedSubscriptionId(), std::optional<qint64>());
        QTest::mouseClick(tileFor(b), Qt::LeftButton, {}, QPoint(60, 20));
        QTRY_COMPARE(c().selectedSubscriptionId(), std::optional<qint64>(b));
        // Four taps, four requests: a selects a, b replaces it, b again lifts the filter, and b
        // once more selects it. Moving from a to b takes a single request, with no nullopt in
        // between.
        QCOMPARE(m_filters, (QList<std::optional<qint64>>{a, b, std::nullopt, b}));
        QVERIFY(!tileFor(a)->isSelected());
    }

    // ---- creating ---------------------------------------------------------------

    void createWithSources_data() {
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QStringList>("created");
        // With nothing ticked, one subscription with an empty chat id is still created, so the
        // expected list holds one empty string and is not itself empty.
        QTest::newRow("all sources") << QStringList{} << QStringList{""};
        QTest::newRow("one") << QStringList{kChatC} << QStringList{kChatC};
        QTest::newRow("three") << QStringList{kChatC, kChatA, kChatB} << QStringList{kChatC, kChatA, kChatB};
    }
    void createWithSources() {
        QFETCH(QStringList, ticks);
        QFETCH(QStringList, created);
        m_rig->signIn();
        makePanel();
        qobject_cast<QToolButton *>(m_panel->addButton())->click();
        SubscriptionEditorSheet *sheet = waitForSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->sources().size(), 3);
        // The full-width comma has to separate keywords, giving 显卡 and MacBook below.
        setKeywords(sheet, QStringLiteral("显卡，MacBook"));
        // Tick order matters: ticking C, A, B must create the subscriptions in that order, after
        // the two seeded ones.
        for (const QString &id : ticks)
            QVERIFY(clickPickerRow(sheet, SubscriptionEditorSheet::chatSourceValue(id)));
        save(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(!topModal(m_window->navigator), 15000);
        QCOMPARE(c().subscriptions().size(), 2 + created.size());
        QCOMPARE(chatIds().mid(2), created);
        for (qsizetype i = 2; i < c().subscriptions().size(); ++i) {
            QCOMPARE(c().subscriptions().at(i).keywords(), (QStringList{"显卡", "MacBook"}));
            QVERIFY(c().subscriptions().at(i).isEnabled());
        }
        // One POST goes out per source, so three ticks make three requests and the list grows from
        // 2 to 5.
        QCOMPARE(m_rig->count("POST", kSubscriptionsPath), created.size());
        QCOMPARE(m_panel->tiles().size(), 2 + created.size());
    }

    // The second create fails: the first stays created, the sheet keeps all
    // three ticked, and saving again sends all three once more.
    void partialFailureKeepsTheCreatedAndTheInput() {
        m_rig->signIn();
        makePanel();
        qobject_cast<QToolButton *>(m_panel->addButton())->click();
        SubscriptionEditorSheet *sheet = waitForSheet();
        QVERIFY(sheet);
        setKeywords(sheet, QStringLiteral("求购 iPhone"));
        for (const QString &id : {kChatC, kChatA, kChatB})
            QVERIFY(clickPickerRow(sheet, SubscriptionEditorSheet::chatSourceValue(id)));
        const QStringList ticked = sheet->selectedSourceValues();
        // The trailing 1 lets one matching POST through before the fault. Chat C is created, chat
        // A fails with this message, and chat B is not sent.
        m_rig->service->queueFaultFor("POST", kSubscriptionsPath,
                                      serviceError(QStringLiteral("来源暂不可用")), 1);
        save(sheet);
        // The sheet stays open after a failure, so the wait is on saving() and not on the modal
        // closing. It relies on saving() being true by the time the click returns; otherwise it
        // would pass at once.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->saving(), 15000);
        QCOMPARE(toastText(), QStringLiteral("来源暂不可用"));
        QVERIFY(topModal(m_window->navigator));
        QTRY_COMPARE(chatIds().mid(2), QStringList{kChatC});
        QCOMPARE(sheet->selectedSourceValues(), ticked);

        save(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(!topModal(m_window->navigator), 15000);
        // The second save doesn't skip what already exists: C from the first attempt stays, and C,
        // A and B are added, giving C twice.
        QCOMPARE(chatIds().mid(2), (QStringList{kChatC, kChatC, kChatA, kChatB}));
        QCOMPARE(m_rig->count("POST", kSubscriptionsPath), 5); // two, then three
    }

    // ---- editing ----------------------------------------------------------------

    void editUpdatesFirstAndCreatesTheRest() {
        m_rig->signIn();
        makePanel();
        // Taken by value, because the save changes the controller's list and the id is compared
        // afterwards.
        const SubscriptionRecord first = c().subscriptions().at(0);
        tileFor(first.id())->findChild<QAction *>("subscriptionTileEditAction")->trigger();
        SubscriptionEditorSheet *sheet = waitForSheet();
        QVERIFY(sheet);
        // The editor joins keywords with a comma and a space, unlike the tile's middle dot, so the
        // text can be split again on save.
        QCOMPARE(sheet->findChild<QPlainTextEdit *>("subscriptionKeywordsField")->toPlainText(),
                 QStringLiteral("招聘, remote"));
        QCOMPARE(sheet->selectedSourceValues(),
                 QStringList{SubscriptionEditorSheet::chatSourceValue(kChatA)});
        // Old source unticked, three chats ticked: the record moves to the first.
        QVERIFY(clickPickerRow(sheet, SubscriptionEditorSheet::chatSourceValue(kChatA)));
        for (const QString &id : {kChatC, kChatB, kChatA})
            QVERIFY(clickPickerRow(sheet, SubscriptionEditorSheet::chatSourceValue(id)));
        setKeywords(sheet, QStringLiteral("招聘；远程"));
        save(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(!topModal(m_window->navigator), 15000);
        // Three ticks on one existing record make one update and two creations: 2 + 2 = 4. The
        // record keeps its id and place but moves to chat C, while B and A are appended.
        QCOMPARE(c().subscriptions().size(), 4);
        QCOMPARE(c().subscriptions().at(0).id(), first.id());
        QCOMPARE(c().subscriptions().at(0).sourceChatId(), kChatC);
        QCOMPARE(c().subscriptions().at(0).sourceChatTitle(), QStringLiteral("产品交流群"));
        QCOMPARE(c().subscriptions().at(0).keywords(), (QStringList{"招聘", "远程"}));
        QCOMPARE(chatIds().mid(2), (QStringList{kChatB, kChatA}));
    }

    // ---- pausing and resuming ---------------------------------------------------

    void pauseAndResume() {
        m_rig->signIn();
        makePanel();
        const qint64 id = c().subscriptions().at(0).id();
        auto *sw = tileFor(id)->findChild<AppSwitch *>("subscriptionTileSwitch");
        QVERIFY(sw->isChecked());
        // Both sides are rounded up: 52 × 0.82 = 42.64 becomes 43, and 32 × 0.82 = 26.24 becomes
        // 27, where rounding to nearest would give 26.
        QCOMPARE(sw->sizeHint(), QSize(43, 27)); // 82 % of 52 × 32
        // Holds the answer back for 300 ms, so the check right after the click runs while the
        // change is still pending.
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(300));
        QTest::mouseClick(sw, Qt::LeftButton);
        // The stored value shows until the list comes back.
        QVERIFY(sw->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!c().subscriptions().at(0).isEnabled(), 10000);
        // Looked up again, so the test doesn't rely on the old tile surviving the list update.
        sw = tileFor(id)->findChild<AppSwitch *>("subscriptionTileSwitch");
        QTRY_VERIFY(!sw->isChecked());
        QCOMPARE(m_panel->findChild<QLabel *>("subscriptionsPanelCounts")->text(),
                 QStringLiteral("1 个启用 · 2 个订阅"));
        QTest::mouseClick(sw, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(c().subscriptions().at(0).isEnabled(), 10000);
        QTRY_VERIFY(tileFor(id)->findChild<AppSwitch *>("subscriptionTileSwitch")->isChecked());
    }

    void toggleFailureShowsServiceMessage() {
        m_rig->signIn();
        makePanel();
        const qint64 id = c().subscriptions().at(0).id();
        // Queued only after sign-in and panel setup, so that the toggle's request meets the fault
        // and not one of theirs.
        m_rig->service->queueFault(serviceError(QStringLiteral("订阅暂时无法修改")));
        QTest::mouseClick(tileFor(id)->findChild<AppSwitch *>("subscriptionTileSwitch"), Qt::LeftButton);
        QTRY_COMPARE(toastText(), QStringLiteral("订阅暂时无法修改"));
        QVERIFY(c().subscriptions().at(0).isEnabled());
        QVERIFY(tileFor(id)->findChild<AppSwitch *>("subscriptionTileSwitch")->isChecked());
    }

    // ---- deleting ---------------------------------------------------------------

    void deleteAsksFirst() {
        m_rig->signIn();
        makePanel();
        const SubscriptionRecord first = c().subscriptions().at(0);
        tileFor(first.id())->findChild<QAction *>("subscriptionTileDeleteAction")->trigger();
        QTRY_VERIFY(topModal(m_window->navigator));
        auto *text = topModal(m_window->navigator)->findChild<QLabel *>("confirmDialogText");
        // The question joins keywords with 、 and names the chat by its title, although the tile
        // for the same record reads as all sources.
        QCOMPARE(text->accessibleName(), QStringLiteral("确定删除 “招聘、remote · 远程工作机会” 吗？"));
        clickButton(topModal(m_window->navigator), "confirmDialogCancelButton");
        QTRY_VERIFY(!topModal(m_window->navigator));
        // Lets any outstanding request finish first; without this, a DELETE sent despite the
        // cancel could arrive after the count was taken.
        QVERIFY(m_rig->waitForIdle());
        QCOMPARE(c().subscriptions().size(), 2);
        QCOMPARE(m_rig->count("DELETE", kSubscriptionsPath + "/" + QString::number(first.id())), 0);

        // Makes the record the active filter, so that deleting it also has to clear the selection,
        // as checked below.
        awaitSync(c().selectSubscription(first.id()));
        tileFor(first.id())->findChild<QAction *>("subscriptionTileDeleteAction")->trigger();
        QTRY_VERIFY(topModal(m_window->navigator));
        clickButton(topModal(m_window->navigator), "confirmDialogConfirmButton");
        QTRY_COMPARE_WITH_TIMEOUT(c().subscriptions().size(), 1, 10000);
        QCOMPARE(c().selectedSubscriptionId(), std::optional<qint64>());
        QTRY_COMPARE(m_panel->tiles().size(), 1);
        QVERIFY(!tileFor(first.id()));
        QCOMPARE(toastText(), QString()); // no toast on success
    }

    // ---- empty states -----------------------------------------------------------

    void guestSignsInThenEditorOpens() {
        // Initializing without signing in leaves the controller in the guest state that the panel
        // then shows.
        awaitSync(c().initialize());
        makePanel();
        auto *empty = m_panel->findChild<AppEmptyState *>();
        QVERIFY(empty);
        QCOMPARE(empty->findChild<QLabel *>("appEmptyStateTitle")->accessibleName(),
                 QStringLiteral("还没有订阅"));
        QVERIFY(empty->findChild<QLabel *>("appEmptyStateMessage")
                    ->accessibleName()
                    .contains(SubscriptionsPanel::kTelegramApiPortal));
        QPushButton *action = empty->actionButton();
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("去登录"));
        // One click runs the whole chain: the gate signs in, then the editor opens for a new
        // subscription without a second click.
        action->click();
        SubscriptionEditorSheet *sheet = waitForSheet();
        QVERIFY(sheet);
        QCOMPARE(m_gateCalls, 1);
        QVERIFY(c().isAuthenticated());
        QCOMPARE(sheet->findChild<QLabel *>("subscriptionEditorTitle")->text(), QStringLiteral("新增订阅"));
        // Signed in now, with the sample subscriptions: the tiles replace the empty state.
        QTRY_COMPARE(m_panel->tiles().size(), 2);
    }

    void guestWhoDoesNotSignInGetsNoEditor() {
        awaitSync(c().initialize());
        m_gateSignsIn = false;
        makePanel();
        qobject_cast<QToolButton *>(m_panel->addButton())->click();
        QTRY_COMPARE(m_gateCalls, 1);
        // The gate has been called by now, but its answer may still be on the way. Going idle
        // first gives a wrongly opened editor time to appear before the check.
        QVERIFY(m_rig->waitForIdle());
        QVERIFY(!topModal(m_window->navigator));
    }

    void signedInEmptyStateHasNoButton() {
        m_rig->signIn();
        // Loops over a copy of the list, because each deletion changes the controller's own list
        // during the loop.
        for (const SubscriptionRecord &s : QList<SubscriptionRecord>(c().subscriptions()))
            awaitSync(c().deleteSubscription(s.id()));
        makePanel();
        auto *empty = m_panel->findChild<AppEmptyState *>();
        QVERIFY(empty);
        // The button in the empty state is the guest's way to sign in. Once signed in, the add
        // button alone opens the editor.
        QVERIFY(!empty->actionButton());
        QCOMPARE(m_panel->findChild<QLabel *>("subscriptionsPanelCounts")->text(),
                 QStringLiteral("0 个启用 · 0 个订阅"));
        qobject_cast<QToolButton *>(m_panel->addButton())->click();
        QVERIFY(waitForSheet());
    }

    void guideTextLines() {
        QWidget context;
        context.setLocale(QLocale("en"));
        SubscriptionsPanel::Hooks hooks;
        // Both objects live on the stack with the panel as a child of context. Declared second,
        // the panel is destroyed first and leaves its parent; the other way round, context would
        // try to delete it.
        SubscriptionsPanel panel(c(), hooks, &context);
        // The guide text as the guest's empty state shows it.
        const auto shownGuide = [&panel] {
            for (auto *empty : panel.findChildren<AppEmptyState *>("subscriptionsEmptyState"))
                if (!empty->isHidden()) // a replaced one waits for its deletion hidden
                    return empty->findChild<QLabel *>("appEmptyStateMessage")->accessibleName();
            return QString();
        };
        // If no guide is shown, the empty string splits into a single line, so the size check has
        // to come before the indexing. The seven lines are the introduction, a blank, the heading
        // and the numbered steps.
        const QStringList lines = shownGuide().split('\n');
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[1], QString());
        QCOMPARE(lines[2], QStringLiteral("How to start:"));
        QVERIFY(lines[0].endsWith(QStringLiteral(
            "Think of it as: \"put messages from these sources that mention these words on Home.\"")));
        QCOMPARE(lines[3], "1. Open " + SubscriptionsPanel::kTelegramApiPortal +
                               " with your Telegram account and go to API development tools.");
        QVERIFY(lines[6].contains(
            QStringLiteral("follow \"MacBook\", \"GPU\", or \"buy iPhone\" in second-hand groups")));
        // The child panel inherits the new locale and is told of it within this call. No events
        // are processed before the next check, so the guide has to be replaced at once.
        context.setLocale(QLocale("zh_CN"));
        QVERIFY(shownGuide().startsWith(QStringLiteral("订阅是用来关注 Telegram 群和频道里的关键词消息。")));
        QVERIFY(shownGuide().contains(QStringLiteral("\n\n怎么开始：\n1. 打开 ")));
    }
};

// Creates the application object before the test class runs. The moc include that follows is
// needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(SubscriptionsPanelTest)
#include "tst_subscriptions_panel.moc"
