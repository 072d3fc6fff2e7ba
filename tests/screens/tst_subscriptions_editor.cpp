// The editor on its own, with a scripted source loader and submit callback.
#include "../widgets/subscriptions/subscriptions_fixture.h"
#include "await_sync.h"
#include "model_signals.h"

#include "network/ostrel_api_exception.h"
#include "widgets/common/app_switch.h"
#include "widgets/theme/apply_app_theme.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>

#include <QCoro/QCoroTimer>
#include <QToolButton>

#include <memory>
#include <stdexcept>

// Has to stand at global scope, outside the unnamed namespace below, because it specialises a
// template of Qt's.
Q_DECLARE_METATYPE(QList<TelegramDialogItem>)

namespace {

// What one call of the submit callback received. An empty existing means that the sheet was
// creating a subscription, a filled one that it was editing.
struct SubmitCall {
    std::optional<SubscriptionRecord> existing;
    QString keywords;
    QList<SubscriptionSourceSelection> sources;
    bool enabled = true;
};

// What the loader and the save do, and what they were asked.
struct Script {
    // Read when the load ends, not when it starts, so a test can still change the list while a
    // load is held.
    QList<TelegramDialogItem> chats;
    std::optional<QString> loadError;
    bool holdLoad = false; // the load waits until released
    // Counts the loads started, whether they succeed, fail or are still held.
    int loads = 0;
    QList<SubmitCall> submits;
    // Fails the save at this source index (0-based), with this message.
    int failAt = -1;
    QString failMessage = QStringLiteral("来源已失效");
    bool failOther = false; // the failure is not the service's
    bool holdSubmit = false;
    // One flag for both holds, and it stays set: a test that has released a load must clear it
    // again before it can hold a save.
    bool release = false;
    // The entry in submits is made at the start of a save and this count at its end, so the two
    // together show whether one is still out.
    int finishedSubmits = 0; // ended, saved or failed
};

// The two flags decide the kind that is shown; type matters for a chat that is neither group nor
// channel, where "bot" is shown as it stands.
TelegramDialogItem chat(qint64 id, const QString &title, bool group, bool channel = false,
                        const QString &type = QString()) {
    return TelegramDialogItem(id, title, QString(), type, group, channel);
}

// Builds a sheet whose loader and save follow the script. Both callbacks share ownership of it, so
// changes a test makes after opening take effect at their next step, and the script lives on when
// the test object lets go of it.
SubscriptionEditorSheet *makeSheet(std::shared_ptr<Script> script,
                                   std::optional<SubscriptionRecord> existing) {
    SubscriptionEditorSheet::SourceLoader loader = [script]() -> QCoro::Task<QList<TelegramDialogItem>> {
        ++script->loads;
        // Looks at the flags again every 10 ms, so a held load ends soon after release is set,
        // without any signal between the two.
        while (script->holdLoad && !script->release) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(10));
            co_await std::move(pause);
        }
        // Checked after the wait, so that the error in force at the release decides. It is thrown
        // as the service's exception type, the one whose message the sheet shows.
        if (script->loadError)
            throw OstrelApiException(*script->loadError);
        co_return script->chats;
    };
    SubscriptionEditorSheet::SubmitCallback submit =
        [script, existing](QString keywords, QList<SubscriptionSourceSelection> sources,
                           bool enabled) -> QCoro::Task<> {
        // Recorded before the first pause, so a test can wait for this entry to know that the save
        // is out.
        script->submits.append({existing, keywords, sources, enabled});
        // The body runs at least once, so even a save that is not held takes 10 ms. It can never
        // end inside the click, and the sheet passes through its saving state.
        do {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(10));
            co_await std::move(pause);
        } while (script->holdSubmit && !script->release);
        // Goes through the sources as a save of several would. With three sources and failAt 1 the
        // first passes and the second throws; with -1, or an index past the end, nothing fails.
        for (int i = 0; i < sources.size(); ++i) {
            if (i == script->failAt) {
                // Cleared before the throw, so the fault strikes once and a second save goes
                // through.
                script->failAt = -1;
                // Counted here as well, since the throw skips the increment at the end.
                ++script->finishedSubmits;
                if (script->failOther)
                    throw std::runtime_error("disk full");
                throw OstrelApiException(script->failMessage);
            }
        }
        ++script->finishedSubmits;
    };
    // The record is moved only now, after the save callback has taken its own copy; moving it
    // earlier would leave that copy without its values. The sheet has no parent yet, so the caller
    // has to hand it on.
    return new SubscriptionEditorSheet(std::move(existing), loader, submit);
}

// The parameters are ordered by how often the tests need them, not as in the constructor: the list
// comes before the single keyword and the chat before the source. The id is always 77 and the
// record is enabled.
SubscriptionRecord record(QStringList keywords, QString keyword = {}, QString chatId = {},
                          QString chatTitle = {}, QString sourceCode = {}, QString sourceName = {}) {
    return SubscriptionRecord(77, keyword, keywords, sourceCode, sourceName, chatId, chatTitle, true);
}

} // namespace

// Each case runs the sheet in a modal over a bare window, with the script in the place of the
// service. A test sets the script, opens the sheet, acts through its widgets and then reads what
// the script has recorded. Loads and saves run asynchronously, so tests wait for loadingSources()
// or saving() to end before they judge the result.
class SubscriptionsEditorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWindow> m_window;
    // Replaced for every row, and shared with the sheet's callbacks, so writing to it after open()
    // steers a sheet that is already showing.
    std::shared_ptr<Script> m_script;

    // Shows the sheet and returns while it is open. The load may still be running then, which is
    // why most tests wait for loadingSources() first.
    SubscriptionEditorSheet *open(std::optional<SubscriptionRecord> existing = std::nullopt) {
        auto *sheet = makeSheet(m_script, std::move(existing));
        // Called on the spot with its task dropped; a QCoro coroutine runs on without it. The
        // pointers are passed as parameters because captures would die with the temporary lambda,
        // while the coroutine is still waiting for the modal to close.
        [](SubscriptionEditorSheet *view, QWidget *context) -> QCoro::Task<> {
            co_await showResponsiveModalValue(view, context, SubscriptionEditorSheet::kMaxWidth);
        }(sheet, m_window->navigator);
        QCoreApplication::processEvents();
        return sheet;
    }
    static void setKeywords(SubscriptionEditorSheet *sheet, const QString &text) {
        sheet->findChild<QPlainTextEdit *>(QStringLiteral("subscriptionKeywordsField"))->setPlainText(text);
    }
    static QString keywords(SubscriptionEditorSheet *sheet) {
        return sheet->findChild<QPlainTextEdit *>(QStringLiteral("subscriptionKeywordsField"))->toPlainText();
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }
    // Runs before every row, so each starts with a new window, an unused script and the same three
    // chats: one group and two channels.
    void init() {
        m_window = std::make_unique<TestWindow>();
        m_script = std::make_shared<Script>();
        m_script->chats = {chat(-1001, QStringLiteral("产品交流群"), true),
                           chat(-1002, QStringLiteral("Open Source News"), false, true),
                           chat(-1003, QStringLiteral("远程工作机会"), false, true)};
    }
    // The toast is found globally, not through the window, and is deleted at once rather than
    // later, so that the next row cannot read it.
    void cleanup() {
        if (currentAppToast())
            delete currentAppToast();
        m_window.reset();
    }

    // ---- opening ----------------------------------------------------------------

    void keywordsFieldStartsFromTheRecord_data() {
        // The list is joined with a comma and a blank, as the first row shows, and the single
        // keyword is never added to it.
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("expected");
        QTest::newRow("list") << QStringList{"招聘", "remote"} << QString() << "招聘, remote";
        QTest::newRow("list wins over single") << QStringList{"a"} << "old"
                                               << "a";
        // Only the list fills the field.
        QTest::newRow("single keyword alone") << QStringList{} << "  显卡 " << QString();
        QTest::newRow("neither") << QStringList{} << QString() << QString();
    }
    void keywordsFieldStartsFromTheRecord() {
        QFETCH(QStringList, list);
        QFETCH(QString, single);
        QFETCH(QString, expected);
        auto *sheet = open(record(list, single));
        QCOMPARE(keywords(sheet), expected);
        QCOMPARE(sheet->findChild<QLabel *>("subscriptionEditorTitle")->text(), QStringLiteral("编辑订阅"));
    }

    void newSheetStartsEmptyWithGuide() {
        auto *sheet = open();
        QCOMPARE(keywords(sheet), QString());
        // No ticked value stands for "all sources"; it is not an incomplete form.
        QVERIFY(sheet->selectedSourceValues().isEmpty());
        QVERIFY(sheet->enabledValue());
        QCOMPARE(sheet->findChild<QLabel *>("subscriptionEditorTitle")->text(), QStringLiteral("新增订阅"));
        QVERIFY(sheet->findChild<QWidget *>("subscriptionEditorGuide")->isVisible());
        QVERIFY(!sheet->findChild<QWidget *>("subscriptionEditorHint")->isVisible());
        QCOMPARE(sheet->findChild<QLabel *>("subscriptionEditorGuideLine")->text(),
                 QStringLiteral("1 填写关键词  ·  2 选择群或频道  ·  3 保存后立即生效"));
    }

    void creationGuideReadsTheEnglishSteps() {
        // The locale belongs to the window, so the one made in init is replaced before the sheet
        // is opened.
        m_window = std::make_unique<TestWindow>(QSize(1000, 820), QStringLiteral("en"));
        auto *sheet = open();
        QCOMPARE(sheet->findChild<QLabel *>("subscriptionEditorGuideLine")->text(),
                 QStringLiteral(
                     "1) Add keywords  ·  2) Select groups or channels  ·  3) Save to apply instantly"));
    }

    // A record whose chat is not offered any more keeps it, ticked.
    void recordChatStaysWhenNotOffered() {
        // The chat has an id but no title; "旧群" is passed as the source name. None of the script's
        // three chats has this id, so the loaded list cannot supply a title.
        auto *sheet = open(record({"a"}, {}, "-42", QString(), QString(), "旧群"));
        QTRY_VERIFY(!sheet->loadingSources());
        QCOMPARE(sheet->selectedSourceValues(), QStringList{"chat:-42"});
        const auto it = std::find_if(sheet->sources().begin(), sheet->sources().end(),
                                     [](const auto &c) { return c.chatId == u"-42"; });
        QVERIFY(it != sheet->sources().end());
        QCOMPARE(it->title, QStringLiteral("旧群")); // the source name stands in for a missing title
        QCOMPARE(it->kindLabel, QStringLiteral("群/频道"));
        QCOMPARE(sheet->selectedSources(), (QList<SubscriptionSourceSelection>{
                                               {QString(), QStringLiteral("-42"), QStringLiteral("旧群")}}));
    }

    void legacySourceRowTickedAndSent() {
        auto *sheet = open(record({"a"}, {}, {}, {}, "tg_legacy", QString()));
        QTRY_VERIFY(!sheet->loadingSources());
        // The old source has no chat id, so one fixed value stands for it among the ticks.
        QCOMPARE(sheet->selectedSourceValues(), QStringList{SubscriptionEditorSheet::kLegacySourceValue});
        auto *list = sheet->findChild<QListView *>("subscriptionSourcesList");
        // Row 0 is "all sources", so the old source is row 1. It has no name here and its code is
        // shown in place of one.
        QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("原来源 · tg_legacy"));
        QCOMPARE(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        clickButton(sheet, "subscriptionEditorSaveButton");
        QTRY_COMPARE(m_script->submits.size(), 1);
        // The old source goes back as its code alone, without a chat, so saving an untouched
        // record does not turn it into something else.
        QCOMPARE(m_script->submits[0].sources,
                 (QList<SubscriptionSourceSelection>{{QStringLiteral("tg_legacy"), QString(), QString()}}));
        QVERIFY(m_script->submits[0].existing.has_value());
        QTRY_VERIFY(!topModal(m_window->navigator));
    }

    void legacySourceRowBeforeTheChats_data() {
        QTest::addColumn<bool>("failLoad"); // else the load is still running
        QTest::newRow("while loading") << false;
        QTest::newRow("after a failed load") << true;
    }
    // The old source shows, ticked, whether or not the chats have come:
    // the user sees what a save keeps.
    void legacySourceRowBeforeTheChats() {
        QFETCH(bool, failLoad);
        if (failLoad)
            m_script->loadError = QStringLiteral("请先在 Telegram API 详情中完成账号登录。");
        else
            m_script->holdLoad = true;
        // This record has a source name, so the row shows that and not the code.
        auto *sheet = open(record({"a"}, {}, {}, {}, "tg_legacy", QStringLiteral("旧来源")));
        if (failLoad)
            QTRY_VERIFY(sheet->sourcesError());
        else
            QVERIFY(sheet->loadingSources());
        auto *list = sheet->findChild<QListView *>("subscriptionSourcesList");
        // Just "all sources" and the old source, as no chat has arrived in either case.
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("原来源 · 旧来源"));
        QCOMPARE(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Ends the held load before the window goes away; after a failed load it has no effect.
        m_script->release = true;
        QTRY_VERIFY(!sheet->loadingSources());
    }

    // ---- merge and order --------------------------------------------------------

    void mergeAndOrder() {
        // -1002 is in both lists and must appear once, with the loaded title and kind; -9 is only
        // here and must survive. Two present and six loaded choices with one in common make seven
        // rows.
        const QList<SubscriptionSourceChoice> present{{"-9", "Zeta", "群/频道"},
                                                      {"-1002", "旧标题", "群/频道"}};
        const QList<TelegramDialogItem> loaded{
            chat(-1002, QStringLiteral("  Open Source News "), false, true),
            chat(-1001, QStringLiteral("beta"), true),
            chat(-1004, QStringLiteral("   "), false, true),
            chat(-1005, QStringLiteral("Alpha"), true),
            chat(-1006, QStringLiteral("x"), false, false, QStringLiteral("bot")),
            chat(-1007, QStringLiteral("y"), false, false)};
        // Called directly, without a sheet or a load. Besides the overlap it is given a title with
        // blanks around it, which is trimmed, and one of blanks only, which is replaced by the
        // chat's id.
        const auto merged = SubscriptionEditorSheet::mergeSourceChoices(present, loaded);
        QStringList got;
        for (const auto &c : merged)
            got << c.kindLabel + "|" + c.title + "|" + c.chatId;
        // Kinds by UTF-16 code units ("bot" < "会话" < "群/频道" < "群组" < "频道"), then titles in lower
        // case.
        const QStringList expected{"bot|x|-1006",
                                   "会话|y|-1007",
                                   "群/频道|Zeta|-9",
                                   "群组|Alpha|-1005",
                                   "群组|beta|-1001",
                                   "频道|-1004|-1004",
                                   "频道|Open Source News|-1002"};
        // Two orders worth noting: "群/频道" comes before "群组" because the slash has a lower code
        // than "组", and "-1004" before "Open Source News" because the minus sign comes before the
        // letter o.
        QCOMPARE(got, expected);
    }

    void loadedChatsShownInOrderBehindAllSources() {
        auto *sheet = open();
        QTRY_VERIFY(!sheet->loadingSources());
        auto *model = sheet->findChild<QListView *>("subscriptionSourcesList")->model();
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->index(r, 0).data().toString();
        // The group comes first and then the two channels, ordered by title; "all sources" stays
        // on top and takes no part in the sorting.
        QCOMPARE(rows, (QStringList{"全部来源", "群组 · 产品交流群", "频道 · Open Source News",
                                    "频道 · 远程工作机会"}));
        // The role after UserRole carries the row's second line.
        QCOMPARE(model->index(0, 0).data(Qt::UserRole + 1).toString(), QStringLiteral("不限制群或频道"));
        QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    // ---- ticking ----------------------------------------------------------------

    void tickingOrderAndAllSources() {
        auto *sheet = open();
        QTRY_VERIFY(!sheet->loadingSources());
        QVERIFY(clickPickerRow(sheet, "chat:-1003"));
        QVERIFY(clickPickerRow(sheet, "chat:-1001"));
        // The values keep the order of ticking, not of the list: -1003 is the last row but was
        // ticked first.
        QCOMPARE(sheet->selectedSourceValues(), (QStringList{"chat:-1003", "chat:-1001"}));
        // Removed and chosen again: it moves to the end.
        QVERIFY(clickPickerRow(sheet, "chat:-1003"));
        QVERIFY(clickPickerRow(sheet, "chat:-1003"));
        QCOMPARE(sheet->selectedSourceValues(), (QStringList{"chat:-1001", "chat:-1003"}));
        // The selections handed to the save follow the same order, each with the title of its row.
        QCOMPARE(sheet->selectedSources(),
                 (QList<SubscriptionSourceSelection>{{QString(), "-1001", "产品交流群"},
                                                     {QString(), "-1003", "远程工作机会"}}));
        // "All sources" unticks every chat.
        QVERIFY(clickPickerRow(sheet, QString()));
        QVERIFY(sheet->selectedSourceValues().isEmpty());
        // Without a tick there is still one selection, with all its fields empty, so a save for
        // all sources sends one entry and not an empty list.
        QCOMPARE(sheet->selectedSources(), QList<SubscriptionSourceSelection>{SubscriptionSourceSelection{}});
        // Unticking the last chat ticks "all sources" again.
        QVERIFY(clickPickerRow(sheet, "chat:-1002"));
        QVERIFY(clickPickerRow(sheet, "chat:-1002"));
        QVERIFY(sheet->selectedSourceValues().isEmpty());
    }

    // The picker's rows under the model tester through all the sheet does
    // to them: the old source while the chats load, a failed load, the
    // reload, ticks, and a failed save that greys the rows and keeps them
    // ticked. Only arriving chats start the rows anew; the rest changes rows
    // in place.
    void sourcePickerRowsPassTheModelTester() {
        m_script->loadError = QStringLiteral("请先在 Telegram API 详情中完成账号登录。");
        // Held and failing at once: the tester can be attached while the load is out, and the
        // failure then happens under its eyes.
        m_script->holdLoad = true;
        auto *sheet = open(record({"a"}, {}, {}, {}, "tg_legacy", QString()));
        QAbstractItemModel *model = sheet->findChild<QListView *>("subscriptionSourcesList")->model();
        // In this mode the first broken model rule aborts the test program, so it needs no check
        // of its own below.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ModelSignals seen(*model);
        // Passes when nothing announced since the last look was a reset, an insertion or a
        // removal; changed data is allowed. Taking the announcements also empties the record, so
        // each call judges only the step before it.
        const auto inPlace = [&seen] {
            const QString announced = seen.take();
            return !announced.contains(QLatin1String("reset")) &&
                   !announced.contains(QLatin1String("insert")) &&
                   !announced.contains(QLatin1String("remove"));
        };
        QCOMPARE(model->rowCount(), 2); // all sources, the old source
        m_script->release = true;
        QTRY_VERIFY(!sheet->loadingSources());
        QVERIFY(sheet->sourcesError());
        QVERIFY(inPlace());
        QCOMPARE(model->rowCount(), 2);

        // The release is still set from above, so this reload is not held and succeeds once the
        // error is gone.
        m_script->loadError.reset();
        sheet->findChild<QToolButton *>("subscriptionSourcesReloadButton")->click();
        QTRY_VERIFY(!sheet->loadingSources());
        QVERIFY(seen.take().contains(QLatin1String("reset")));
        // "All sources", the old source and the three loaded chats.
        QCOMPARE(model->rowCount(), 5);

        QVERIFY(clickPickerRow(sheet, "chat:-1001"));
        QVERIFY(clickPickerRow(sheet, "chat:-1002"));
        // Clears the two chats and the old source's tick alike, so only what is ticked from here
        // on is left: -1003 and then -1001.
        QVERIFY(clickPickerRow(sheet, QString()));
        QVERIFY(clickPickerRow(sheet, "chat:-1003"));
        QVERIFY(clickPickerRow(sheet, "chat:-1001"));
        QCOMPARE(sheet->selectedSourceValues(), (QStringList{"chat:-1003", "chat:-1001"}));
        QVERIFY(inPlace());

        setKeywords(sheet, QStringLiteral("a"));
        // Two sources are ticked, so index 1 is the second of them, and the save fails after the
        // first has passed.
        m_script->failAt = 1;
        m_script->holdSubmit = true;
        // Left set by the load above; without clearing it the save would not be held and the
        // greyed rows could be missed.
        m_script->release = false;
        clickButton(sheet, "subscriptionEditorSaveButton");
        QTRY_VERIFY(sheet->saving());
        QVERIFY(!model->flags(model->index(1, 0)).testFlag(Qt::ItemIsEnabled));
        m_script->release = true;
        QTRY_VERIFY(!sheet->saving());
        // The failure has to give the rows back, or the kept ticks could not be changed before
        // another try.
        QVERIFY(model->flags(model->index(1, 0)).testFlag(Qt::ItemIsEnabled));
        QCOMPARE(sheet->selectedSourceValues(), (QStringList{"chat:-1003", "chat:-1001"}));
        QVERIFY(inPlace());
    }

    // A tick, like a finished load, shows the list again from its start.
    void tickScrollsBackToTheStart() {
        // Enough rows to make the list scroll. The number is padded to two digits, "群 00" to "群
        // 39", so that sorting by text gives the numeric order.
        for (int i = 0; i < 40; ++i)
            m_script->chats.append(
                chat(-2000 - i, QStringLiteral("群 %1").arg(i, 2, 10, QLatin1Char('0')), true));
        auto *sheet = open();
        QTRY_VERIFY(!sheet->loadingSources());
        auto *list = sheet->findChild<QListView *>("subscriptionSourcesList");
        QScrollBar *bar = list->verticalScrollBar();
        QVERIFY(bar->maximum() > 200);
        // Every step starts from the middle of the range and makes sure it is not already at the
        // start, since the check for 0 would otherwise pass without any scrolling back.
        const auto scrollDown = [&] {
            bar->setValue(bar->maximum() / 2);
            QCoreApplication::processEvents();
            QVERIFY(bar->value() > 0);
        };
        scrollDown();
        // A row from the middle of the visible part. Row 0 is ruled out because clicking "all
        // sources" would leave nothing ticked.
        const QModelIndex index = list->indexAt(QPoint(20, list->viewport()->height() / 2));
        QVERIFY(index.isValid() && index.row() > 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        QCOMPARE(sheet->selectedSourceValues().size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
        // Space on the current row toggles it back, again from the start.
        scrollDown();
        // The index is still good because a tick changes rows in place; after a reset it would
        // have to be fetched again.
        list->setCurrentIndex(index);
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(sheet->selectedSourceValues().isEmpty());
        QCOMPARE(bar->value(), 0);
        // A reload with the same rows and ticks: its loading state changes.
        scrollDown();
        // Chats arrive again here, so the rows are rebuilt even though they are the same.
        sheet->findChild<QToolButton *>("subscriptionSourcesReloadButton")->click();
        QTRY_VERIFY(!sheet->loadingSources());
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
    }

    // ---- validation and saving --------------------------------------------------

    void noKeywordShowsToast_data() {
        // The third row shows what separates keywords: comma and semicolon, in their plain and
        // full-width forms, and the line break. A text of nothing else holds no keyword.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        QTest::newRow("empty") << "zh_CN"
                               << ""
                               << "请至少输入一个关键词";
        QTest::newRow("spaces") << "zh_CN"
                                << "   \n "
                                << "请至少输入一个关键词";
        QTest::newRow("separators") << "zh_CN"
                                    << " , ;，；\n"
                                    << "请至少输入一个关键词";
        QTest::newRow("english") << "en"
                                 << ",,"
                                 << "Please enter at least one keyword";
    }
    void noKeywordShowsToast() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, toast);
        m_window = std::make_unique<TestWindow>(QSize(1000, 820), locale);
        auto *sheet = open();
        setKeywords(sheet, text);
        clickButton(sheet, "subscriptionEditorSaveButton");
        // Compared without waiting: the text is checked within the click, before any save is
        // started.
        QCOMPARE(toastText(), toast);
        // The refusal happens in the sheet itself, so the callback is never reached, and the modal
        // stays open for the user to go on typing.
        QVERIFY(m_script->submits.isEmpty());
        QVERIFY(topModal(m_window->navigator));
        QVERIFY(!sheet->saving());
    }

    void savingSendsTextAsTypedAndCloses() {
        auto *sheet = open();
        QTRY_VERIFY(!sheet->loadingSources());
        // A leading blank, a full-width semicolon and a final line break: all of them must reach
        // the callback, which shows that the sheet neither trims nor splits what it sends.
        setKeywords(sheet, QStringLiteral(" 显卡；MacBook\n"));
        sheet->findChild<AppSwitch *>("subscriptionEnabledSwitch")->click();
        QVERIFY(!sheet->enabledValue());
        // Holds the save open, so that the locked state can be inspected for as long as the checks
        // take.
        m_script->holdSubmit = true;
        clickButton(sheet, "subscriptionEditorSaveButton");
        QTRY_COMPARE(m_script->submits.size(), 1);
        // While saving: everything is locked and the button says so.
        auto *save = sheet->findChild<QPushButton *>("subscriptionEditorSaveButton");
        QCOMPARE(save->text(), QStringLiteral("保存中…"));
        QVERIFY(!save->isEnabled());
        QVERIFY(!sheet->findChild<QPushButton *>("subscriptionEditorCancelButton")->isEnabled());
        QVERIFY(!sheet->findChild<AppSwitch *>("subscriptionEnabledSwitch")->isEnabled());
        auto *model = sheet->findChild<QListView *>("subscriptionSourcesList")->model();
        QVERIFY(!(model->flags(model->index(1, 0)) & Qt::ItemIsEnabled));
        // Called directly, past the greyed rows of the list: the sheet itself has to ignore a
        // change while it is saving.
        sheet->toggleSource("chat:-1001");
        QVERIFY(sheet->selectedSourceValues().isEmpty());
        m_script->release = true;
        QTRY_VERIFY(!topModal(m_window->navigator));
        QCOMPARE(m_script->submits[0].keywords, QStringLiteral(" 显卡；MacBook\n"));
        QCOMPARE(m_script->submits[0].enabled, false);
        QCOMPARE(m_script->submits[0].sources,
                 QList<SubscriptionSourceSelection>{SubscriptionSourceSelection{}});
        // A new sheet has no record to hand on.
        QVERIFY(!m_script->submits[0].existing);
    }

    // A refused save keeps everything entered: a second save sends the same
    // sources again, the edited record first.
    void partialFailureKeepsTheInput_data() {
        QTest::addColumn<bool>("editing");
        QTest::newRow("new") << false;
        QTest::newRow("editing") << true;
    }
    void partialFailureKeepsTheInput() {
        QFETCH(bool, editing);
        // The record's own chat is already ticked when editing, and a new sheet gets it by the
        // click below. Both rows therefore reach the same three ticks in the same order: -1003,
        // -1001, -1002.
        auto *sheet = editing ? open(record({"a"}, {}, "-1003", "远程工作机会")) : open();
        QTRY_VERIFY(!sheet->loadingSources());
        setKeywords(sheet, QStringLiteral("a"));
        if (!editing)
            QVERIFY(clickPickerRow(sheet, "chat:-1003"));
        QVERIFY(clickPickerRow(sheet, "chat:-1001"));
        QVERIFY(clickPickerRow(sheet, "chat:-1002"));
        const QStringList ticked = sheet->selectedSourceValues();
        QCOMPARE(ticked.size(), 3);
        // The second of the three fails, so the first has already gone through when the sheet
        // learns of it.
        m_script->failAt = 1;
        clickButton(sheet, "subscriptionEditorSaveButton");
        QTRY_VERIFY(!sheet->saving());
        // The service's own message is shown here unchanged.
        QCOMPARE(toastText(), QStringLiteral("来源已失效"));
        QVERIFY(topModal(m_window->navigator));
        QCOMPARE(sheet->selectedSourceValues(), ticked);
        QCOMPARE(keywords(sheet), QStringLiteral("a"));
        // Nothing may claim that a part was saved; the sheet looks as it did before the save.
        QVERIFY(!sheet->findChild<QLabel *>("subscriptionEditorSavedNotice"));

        // The script has cleared its fault, so this save passes with no change to the form in
        // between.
        clickButton(sheet, "subscriptionEditorSaveButton");
        QTRY_VERIFY(!topModal(m_window->navigator));
        QCOMPARE(m_script->submits.size(), 2);
        QCOMPARE(m_script->submits[1].existing.has_value(), editing);
        // All three sources are sent again, including the one that went through the first time.
        QCOMPARE(m_script->submits[1].sources, m_script->submits[0].sources);
        QCOMPARE(m_script->submits[1].sources.size(), 3);
    }

    // A failure that is not the service's shows nothing; the sheet stays.
    void otherFailureShowsNothing() {
        auto *sheet = open();
        QTRY_VERIFY(!sheet->loadingSources());
        setKeywords(sheet, QStringLiteral("a"));
        m_script->failAt = 0;
        // Makes the script throw a std::runtime_error, which is not the service's exception type.
        m_script->failOther = true;
        clickButton(sheet, "subscriptionEditorSaveButton");
        // With no toast to wait for, this count is the proof that the save has really ended in its
        // failure.
        QTRY_COMPARE(m_script->finishedSubmits, 1);
        QTRY_VERIFY(!sheet->saving());
        // Gives a toast that was posted late the chance to appear before its absence is checked.
        flushPostedEvents();
        QVERIFY(toastText().isEmpty());
        QVERIFY(topModal(m_window->navigator));
        QCOMPARE(keywords(sheet), QStringLiteral("a"));
    }

    void failureOfFirstSourceKeepsEverything() {
        auto *sheet = open();
        QTRY_VERIFY(!sheet->loadingSources());
        setKeywords(sheet, QStringLiteral("a"));
        QVERIFY(clickPickerRow(sheet, "chat:-1001"));
        m_script->failAt = 0;
        clickButton(sheet, "subscriptionEditorSaveButton");
        QTRY_VERIFY(!sheet->saving());
        QCOMPARE(sheet->selectedSourceValues(), QStringList{"chat:-1001"});
        QCOMPARE(keywords(sheet), QStringLiteral("a"));
        // The label returns from "保存中…", so the button does not look busy after the failure.
        QCOMPARE(sheet->findChild<QPushButton *>("subscriptionEditorSaveButton")->text(),
                 QStringLiteral("保存"));
    }

    // The sheet closed while its save was out: the save goes on and its end
    // shows nothing.
    void closedWhileSavingStaysQuiet_data() {
        QTest::addColumn<int>("failAt");
        // -1 lets both sources pass; the other two rows stop at the first and at the second of the
        // two ticked below.
        QTest::newRow("all saved") << -1;
        QTest::newRow("first fails") << 0;
        QTest::newRow("second fails") << 1;
    }
    void closedWhileSavingStaysQuiet() {
        QFETCH(int, failAt);
        auto *sheet = open();
        QTRY_VERIFY(!sheet->loadingSources());
        // Becomes null when the sheet is destroyed, which allows the test to wait for that without
        // touching a deleted object.
        QPointer<SubscriptionEditorSheet> guard(sheet);
        setKeywords(sheet, QStringLiteral("a"));
        QVERIFY(clickPickerRow(sheet, "chat:-1001"));
        QVERIFY(clickPickerRow(sheet, "chat:-1002"));
        m_script->failAt = failAt;
        m_script->holdSubmit = true;
        clickButton(sheet, "subscriptionEditorSaveButton");
        QTRY_COMPARE(m_script->submits.size(), 1);
        topModal(m_window->navigator)->close();
        // The order matters: the save is released only after the sheet is gone, so its end finds
        // no sheet to report to.
        QTRY_VERIFY(!guard);
        m_script->release = true;
        QTRY_COMPARE(m_script->finishedSubmits, 1);
        flushPostedEvents(); // the end of the save runs on from there
        QVERIFY(toastText().isEmpty());
        // The save's end must not open anything either, nor bring the sheet back.
        QVERIFY(!topModal(m_window->navigator));
    }

    void cancelSavesNothing() {
        auto *sheet = open();
        // Valid text, so the save would have been possible and the cancel alone accounts for the
        // missing call.
        setKeywords(sheet, QStringLiteral("a"));
        clickButton(sheet, "subscriptionEditorCancelButton");
        QTRY_VERIFY(!topModal(m_window->navigator));
        QVERIFY(m_script->submits.isEmpty());
    }

    // ---- loading failures -------------------------------------------------------

    void loadFailureShowsErrorAndReload() {
        m_script->loadError = QStringLiteral("请先在 Telegram API 详情中完成账号登录。");
        auto *sheet = open(record({"a"}, {}, "-5", "老群"));
        QTRY_VERIFY(!sheet->loadingSources());
        // The sheet keeps the service's message word for word.
        QCOMPARE(sheet->sourcesError(), m_script->loadError);
        auto *row = sheet->findChild<QWidget *>("subscriptionSourcesErrorRow");
        QVERIFY(row->isVisible());
        auto *reload = sheet->findChild<QToolButton *>("subscriptionSourcesReloadButton");
        QCOMPARE(reload->toolTip(), QStringLiteral("重新加载来源"));
        // Earlier choices stay and saving still works.
        QCOMPARE(sheet->sources().size(), 1);
        // Cleared before the click, because the script reads the error when the load ends.
        m_script->loadError.reset();
        reload->click();
        QTRY_VERIFY(!sheet->loadingSources());
        // One load on opening and one by the button; the failure in between starts none by itself.
        QCOMPARE(m_script->loads, 2);
        QVERIFY(!sheet->sourcesError());
        QVERIFY(!row->isVisible());
        // The record's own chat, which is not among the loaded ones, and the three that are. It
        // stays ticked across both loads.
        QCOMPARE(sheet->sources().size(), 4);
        QCOMPARE(sheet->selectedSourceValues(), QStringList{"chat:-5"});
    }

    // ---- forms ------------------------------------------------------------------

    void formFollowsTheRoom_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("tall");
        QTest::newRow("tall") << QSize(1000, 820) << true;
        QTest::newRow("short") << QSize(900, 440) << false;
    }
    void formFollowsTheRoom() {
        QFETCH(QSize, window);
        QFETCH(bool, tall);
        // The room is set by the window, so the one from init is replaced before the sheet is
        // opened.
        m_window = std::make_unique<TestWindow>(window);
        auto *sheet = open();
        QTRY_VERIFY(!sheet->loadingSources());
        QCoreApplication::processEvents();
        QCOMPARE(sheet->tallForm(), tall);
        QVERIFY(sheet->width() <= SubscriptionEditorSheet::kMaxWidth);
        auto *list = sheet->findChild<QListView *>("subscriptionSourcesList");
        // The short form promises the picker a minimum height. The tall one fills nine tenths of
        // the window, with 2 pixels allowed for rounding: for 820 that is 738, so at least 736.
        if (!tall)
            QVERIFY(list->height() >= SubscriptionEditorSheet::kShortPickerMinHeight);
        else
            QVERIFY(sheet->height() >= int(window.height() * 0.9) - 2);
    }

    void keywordsFieldGrows_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("maxLines");
        QTest::newRow("tall: three lines") << QSize(1000, 820) << 3;
        QTest::newRow("short: five lines") << QSize(900, 440) << 5;
    }
    // The field grows line by line, without scrolling, up to its form's
    // limit; only then does it scroll.
    void keywordsFieldGrows() {
        QFETCH(QSize, window);
        QFETCH(int, maxLines);
        m_window = std::make_unique<TestWindow>(window);
        auto *sheet = open();
        QTRY_VERIFY(!sheet->loadingSources());
        auto *field = sheet->findChild<QPlainTextEdit *>(QStringLiteral("subscriptionKeywordsField"));
        QStringList lines;
        // Goes one line past the limit. With three lines allowed, 1 to 3 must not scroll and the
        // fourth must, so a limit that is off by one fails in either direction.
        for (int n = 1; n <= maxLines + 1; ++n) {
            lines << QStringLiteral("关键词%1").arg(n);
            field->setPlainText(lines.join(QLatin1Char('\n')));
            // The field's new height takes effect through events, so these run before the scroll
            // range is read; otherwise it would still belong to the old height.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const bool scrolls = field->verticalScrollBar()->maximum() > 0;
            QVERIFY2(scrolls == (n > maxLines), qPrintable(QStringLiteral("%1 lines").arg(n)));
        }
        // A long line that wraps counts by its wrapped lines.
        field->setPlainText(QString(400, QChar(0x5B57)));
        // The text set above is 400 characters without a line break: a single paragraph, yet it
        // must pass the limit of both forms.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(field->verticalScrollBar()->maximum() > 0);
    }
};

QTEST_MAIN(SubscriptionsEditorTest)
#include "tst_subscriptions_editor.moc"
