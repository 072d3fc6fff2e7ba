// The reader's views under the offscreen platform, with a fake media fetcher.
#include "await_sync.h"
#include "base/utils/running_tasks.h"
#include "core/cache/ostrel_media_cache.h"
#include "core/media/ostrel_video_controller.h"
#include "flush_events.h"
#include "hostile_links.h"
#include "painted_text.h"
#include "reader_fixture.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/dismiss_keyboard.h"
#include "widgets/feed/document_media.h"
#include "widgets/feed/feed_card.h"
#include "widgets/feed/feed_detail_content.h"
#include "widgets/feed/feed_detail_header.h"
#include "widgets/feed/image_preview_dialog.h"
#include "widgets/feed/media_group.h"
#include "widgets/feed/message_media.h"
#include "widgets/feed/reader_url_opener.h"
#include "widgets/feed/telegram_message.h"
#include "widgets/feed/video_preview_dialog.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// A window with a navigator whose home is `content`; with `rootFrame`, the
// navigator inside the keyboard dismissal, as the root view has it.
struct Window {
    // Held by value, so it goes when the test's Window goes out of scope. The frame or navigator
    // is parented to it in the constructor, which is why no test deletes its widgets by hand.
    QWidget window;
    AppNavigator *navigator;
    // Builds the tree from the outside in: size the window, parent the top widget, set the home,
    // then show. `content` is a bare pointer made with new by the tests, and they keep using it
    // for as long as the Window lives.
    explicit Window(QWidget *content, QSize size = QSize(900, 700), bool rootFrame = false) {
        window.setLocale(QLocale(QStringLiteral("zh_CN")));
        window.resize(size);
        navigator = new AppNavigator;
        // The two branches have unrelated pointer types, so one is cast to QWidget * to give the
        // conditional a common type.
        QWidget *top = rootFrame ? static_cast<QWidget *>(new DismissKeyboard(navigator)) : navigator;
        top->setParent(&window);
        // No layout manages the top widget. It takes the window's size here once, so the resize
        // above has to come first, and a test that resized the window later would have to set this
        // geometry again.
        top->setGeometry(window.rect());
        appNavigatorKey().attach(navigator);
        navigator->setHome(content);
        window.show();
        // Delivers the events that show() has posted, such as layout requests, so that a test can
        // read geometry directly after constructing a Window.
        QCoreApplication::processEvents();
    }
    // Finds the content of the uppermost media route, walking the entries from the last to the
    // first. The search ends at the first ReaderMediaRoute, whatever it holds: if its content is
    // not a T, the answer is null and routes below are not looked at. top<QWidget>() therefore
    // serves as the question whether a viewer is open.
    template <typename T> T *top() const {
        // Kept in a local because rbegin() and rend() must come from the same container.
        const auto entries = navigator->entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (auto *route = qobject_cast<ReaderMediaRoute *>(*it))
                return qobject_cast<T *>(route->content());
        return nullptr;
    }
};

// Runs the event loop until the state is reached and returns false after ten seconds, so the
// caller's QVERIFY reports its own line. The state is polled, so a state that is passed through
// quickly can be missed; wait only for one the widget stays in.
bool waitForState(MessageMedia *media, MessageMedia::State state) {
    return QTest::qWaitFor([&] { return media->state() == state; }, 10000);
}

Qt::LayoutDirection directionOf(bool rightToLeft) {
    return rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
}

// A player that starts (at once unless told to take its time) and counts how
// many are alive and how many were disposed.
int g_livePlayers = 0;
// Raised by the factory in closingWhileDownloadingLeavesNoPlayer, not by the FakePlayer
// constructor. The other test with fake players counts in a local of its own.
int g_madePlayers = 0;
// Runs on for the whole program and is not reset between tests, so a test takes its value first
// and compares against that.
int g_disposedPlayers = 0;
// Shared by every FakePlayer made while it is set. A test that changes it has to put it back to
// zero, or later players would start late as well.
std::chrono::milliseconds g_playerStartTime{0};
// Writes the base's m_initialized and m_playing itself instead of calling the base's initialize()
// and play(), so the dialog's states can be reached without playable data. Living players are
// counted in the constructor and destructor, disposals in dispose(), because being disposed and
// being released are checked apart.
class FakePlayer : public OstrelVideoController {
public:
    explicit FakePlayer(QString path) : OstrelVideoController(std::move(path)) { ++g_livePlayers; }
    ~FakePlayer() override { --g_livePlayers; }
    // With a start time of zero the co_await is skipped. A QCoro task runs at once up to its first
    // suspension, so the player is then initialized before the call returns. With a positive time
    // the coroutine suspends, and that gap is where closingWhileStartingDisposesPlayer closes the
    // dialog.
    QCoro::Task<> initialize() override {
        if (g_playerStartTime.count() > 0)
            co_await QCoro::sleepFor(g_playerStartTime);
        m_initialized = true;
    }
    void play() override { m_playing = true; }
    // Counts calls, not players: disposing one player twice would count two. The base still does
    // its own part afterwards.
    void dispose() override {
        ++g_disposedPlayers;
        OstrelVideoController::dispose();
    }
};

} // namespace

// Qt Test runs initTestCase() once, init() before every test and every data row, and
// cleanupTestCase() at the end; a slot ending in _data fills the table for the slot of the same
// name. The cache, the list of opened addresses and the handled schemes are shared by all tests.
// init() calls only clearMemory() on the cache, so a test that counts requests should use
// addresses no other test or row has used.
class TestReaderWidgets : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed before it: the cache is gone when the temporary
    // directory is removed.
    std::unique_ptr<OstrelMediaCache> m_cache;
    // Every address that reached the fake system, in order, including those it then reported as
    // not handled. An address refused by the reader itself does not appear here, and that is how
    // the tests tell a refusal from a failed opening.
    QList<QUrl> m_opened;
    QStringList m_handled; // schemes the fake system opens

private Q_SLOTS:
    // Also called by openerFailureFallsBack to put the recording opener back, so everything in
    // here has to bear being run a second time.
    void initTestCase() {
        // Tests such as headerControl and mixedMedia build widgets without a Window, so the
        // Chinese texts they expect depend on this default rather than on a window's locale.
        QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
        // The media pages' fixed looks come from the application style sheet.
        applyAppTheme(*qApp);
        OstrelMediaCache::Options options;
        options.directory = m_dir.filePath(QStringLiteral("media"));
        // The test object owns the cache and the reader gets a bare pointer. On a second run this
        // assignment destroys the previous cache, so the new pointer has to be handed over
        // directly afterwards.
        m_cache = std::make_unique<OstrelMediaCache>(options);
        setReaderMediaCacheForTesting(m_cache.get());
        // The address is recorded before the answer is worked out. With only "https" handled, a tg
        // address is still listed and false is returned, so the test can see both the failed
        // attempt and the one that followed it.
        setReaderUrlOpener([this](const QUrl &url) {
            m_opened.append(url);
            return m_handled.contains(url.scheme());
        });
    }
    // The cache is destroyed later, together with the test object. Taking the pointer back first
    // keeps the reader from holding one to a cache that is gone.
    void cleanupTestCase() { setReaderMediaCacheForTesting(nullptr); }
    void init() {
        m_cache->clearMemory();
        m_opened.clear();
        // Plain http counts as handled on purpose: when an http address is not opened, the refusal
        // must have come from the reader and not from the fake system.
        m_handled = {QStringLiteral("tg"), QStringLiteral("https"), QStringLiteral("http")};
    }

    // ---- opening addresses ----

    void allowList_data() {
        // Each row is an address and whether the reader may hand it to the system. Many refused
        // rows differ from an accepted one in a single point, such as the port, the path, the
        // credentials or one extra parameter, so a failing row names the check that has changed.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://t.me/c/123/77" << true;
        QTest::newRow("long-form host") << "https://telegram.me/name/1" << true;
        QTest::newRow("tg private post") << "tg://privatepost?channel=123&post=77" << true;
        QTest::newRow("tg resolve") << "tg://resolve?domain=name&post=1" << true;
        // QUrl turns the scheme into lower case when parsing, so the opener sees "https", which is
        // also the only form m_handled lists.
        QTest::newRow("upper case scheme") << "HTTPS://t.me/x" << true;
        QTest::newRow("plain http") << "http://t.me/name/1" << false;
        QTest::newRow("https elsewhere") << "https://example.com/x" << false;
        QTest::newRow("port") << "https://t.me:8443/x" << false;
        QTest::newRow("tg proxy") << "tg://proxy?server=p.example&port=443&secret=ee" << false;
        // Scheme and host are the same as in the first accepted row; only the path makes the
        // difference. A check of the host alone would let this row and the two after it through.
        QTest::newRow("web proxy") << "https://t.me/proxy?server=p.example&port=443&secret=ee" << false;
        QTest::newRow("web socks") << "https://t.me/socks?server=p.example&port=1080" << false;
        QTest::newRow("web login") << "https://t.me/login/12345" << false;
        QTest::newRow("tg resolve of a special path") << "tg://resolve?domain=proxy" << false;
        QTest::newRow("tg login") << "tg://login?code=12345" << false;
        QTest::newRow("tg resolve, extra parameter") << "tg://resolve?domain=name&start=go" << false;
        QTest::newRow("tg settings") << "tg://settings" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "corvella://telegram-login?code=1" << false;
        QTest::newRow("smb") << "smb://host/share" << false;
        QTest::newRow("https without host") << "https:///path" << false;
        QTest::newRow("credentials") << "https://user:pw@t.me/x" << false;
        QTest::newRow("relative") << "/c/123/77" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    }
    void allowList() {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        // The result alone would not be enough, as false also means that the system had no
        // handler. The count below shows that a refused address was not passed on at all.
        QCOMPARE(openReaderUrl(QUrl(url)), opened);
        QCOMPARE(m_opened.size(), opened ? 1 : 0);
    }

    void originalMessageFallback_data() {
        // The app link is tried first and the web link only when the app link is empty, refused or
        // not handled. `tried` lists what reached the opener, in order. In "no handler for tg"
        // only https is handled: the tg address is recorded and answered with false, then the
        // https one is recorded, which makes two entries.
        QTest::addColumn<QString>("web");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QStringList>("handled");
        QTest::addColumn<QStringList>("tried");
        QTest::newRow("app link opens") << "https://t.me/c/1/2"
                                        << "tg://privatepost?channel=1&post=2" << QStringList{"tg", "https"}
                                        << QStringList{"tg://privatepost?channel=1&post=2"};
        QTest::newRow("no handler for tg")
            << "https://t.me/c/1/2"
            << "tg://privatepost?channel=1&post=2" << QStringList{"https"}
            << QStringList{"tg://privatepost?channel=1&post=2", "https://t.me/c/1/2"};
        QTest::newRow("no app link") << "https://t.me/c/1/2"
                                     << "" << QStringList{"https"} << QStringList{"https://t.me/c/1/2"};
        // Refused addresses never reach the system, in either place.
        QTest::newRow("unsafe app link")
            << "https://t.me/c/1/2"
            << "file:///etc/passwd" << QStringList{"https", "file"} << QStringList{"https://t.me/c/1/2"};
        // The row declares the javascript scheme as handled, so an empty list can only mean that
        // the reader refused the address. The file row above does the same with "file".
        QTest::newRow("unsafe web link") << "javascript:alert(1)"
                                         << "" << QStringList{"javascript"} << QStringList{};
        // Telegram's proxy prompt, in both forms the reader would try.
        QTest::newRow("proxy link") << "https://t.me/proxy?server=p.example&port=443&secret=ee"
                                    << "tg://resolve?domain=proxy" << QStringList{"tg", "https"}
                                    << QStringList{};
    }
    void originalMessageFallback() {
        QFETCH(QString, web);
        QFETCH(QString, app);
        QFETCH(QStringList, handled);
        QFETCH(QStringList, tried);
        // Replaces the set that init() has just filled; the next row starts from the default
        // again.
        m_handled = handled;
        openTelegramMessage(web, app);
        QStringList seen;
        for (const QUrl &url : m_opened)
            seen << url.toString();
        QCOMPARE(seen, tried);
    }

    // The original message's control, for a message whose link is hostile:
    // no control, or one that opens nothing, in either link form.
    void headerOpensNoHostileLink_data() {
        QTest::addColumn<QString>("url");
        // The callback gets each row's QTestData for further columns. This table has the address
        // only, so nothing is added.
        addHostileLinkRows([](QTestData &) {});
    }
    void headerOpensNoHostileLink() {
        QFETCH(QString, url);
        ItemSpec spec;
        spec.messageUrl = url;
        FeedDetailHeader header(makeItem(spec));
        // Having no button is a valid outcome for these links. If there is one, click() runs its
        // handler directly, so m_opened is up to date without waiting.
        if (header.openButton())
            header.openButton()->click();
        // The same address goes in as the web link and as the app link, so both checks meet it
        // even when the header made no button.
        openTelegramMessage(url, url);
        QCOMPARE(m_opened, QList<QUrl>());
    }

    void openerFailureFallsBack() {
        // An opener that throws has to count as one that failed. The tg address is recorded before
        // the throw, so two entries mean that the exception was caught and the web link tried
        // next; uncaught, it would leave openTelegramMessage and end the test.
        setReaderUrlOpener([this](const QUrl &url) -> bool {
            m_opened.append(url);
            if (url.scheme() == QLatin1String("tg"))
                throw std::runtime_error("no handler");
            return true;
        });
        openTelegramMessage(QStringLiteral("https://t.me/x/5"),
                            QStringLiteral("tg://resolve?domain=x&post=5"));
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened.last(), QUrl(QStringLiteral("https://t.me/x/5")));
        initTestCase(); // the recording opener again
    }

    // ---- header ----

    void headerControl_data() {
        // The two widths on either side of the limit: at 459 the control is an icon alone, from
        // 460 on it has its label.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("labelled");
        QTest::newRow("459") << 459 << false;
        QTest::newRow("460") << 460 << true;
    }
    void headerControl() {
        QFETCH(int, width);
        QFETCH(bool, labelled);
        ItemSpec spec;
        FeedDetailHeader header(makeItem(spec));
        header.resize(width, FeedDetailHeader::kHeight);
        header.show();
        QVERIFY(header.openButton());
        QCOMPARE(header.showsLabel(), labelled);
        // The tooltip stands in for the missing label, so exactly one of the two is present at
        // either width.
        QCOMPARE(header.openButton()->toolTip(), labelled ? QString() : QStringLiteral("打开原消息"));
        // QRect::right() is the last column inside the rectangle, so a button ending at the
        // header's edge has right() equal to width - 1.
        QVERIFY(header.openButton()->geometry().right() < width);
        QTest::mouseClick(header.openButton(), Qt::LeftButton);
        // value(0) gives an empty QUrl when nothing was opened, so the comparison fails with a
        // message where indexing an empty list would stop the program. The default item has an app
        // form of its link, and that form is tried first.
        QCOMPARE(m_opened.value(0), QUrl(QStringLiteral("tg://resolve?domain=opensourcenews&post=15")));
        QCOMPARE(header.titleText(), QStringLiteral("Open Source News"));
        QCOMPARE(header.subtitleText(), QStringLiteral("频道消息"));
    }

    void headerWithoutLink() {
        ItemSpec spec;
        // Both sources of a link are taken away: the stored address is empty, and this chat id
        // gives none to build. The header must then have no button at all, not a hidden or
        // disabled one, which the search for any QToolButton confirms.
        spec.messageUrl.clear();
        spec.chatId = QStringLiteral("777");
        FeedDetailHeader header(makeItem(spec));
        QVERIFY(!header.openButton());
        QVERIFY(!header.findChild<QToolButton *>());
    }

    // ---- bubble ----

    void textLinksAreInert() {
        ItemSpec spec;
        spec.text = QStringLiteral("see javascript:alert(1) and file:///etc/passwd");
        // Offset and length count characters of the text above. "see " takes 4, the first address
        // is 19 long and ends at 23, " and " takes 5 more, so the second starts at 28 and is 18
        // long. Changing the text means counting again.
        spec.entities = {{"url", 4, 19}, {"text_url", 28, 18}};
        auto *content = new FeedDetailContent(makeItem(spec), {});
        Window w(content);
        auto *text = content->findChild<MessageText *>(QStringLiteral("messageText"));
        QVERIFY(text);
        QVERIFY(!text->openExternalLinks());
        QVERIFY(!(text->textInteractionFlags() & Qt::LinksAccessibleByMouse));
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The entities must not become anchors in the label's rich text. The two clicks below only
        // probe points along the line, so the flags and the markup are checked as well.
        QVERIFY(!text->text().contains(QLatin1String("<a")));
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(60, 10));
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(250, 10));
        QVERIFY(m_opened.isEmpty());
    }

    // The message text copies as the platform's selectable text does: a
    // mouse selection with Ctrl+C, or the copy item of its context menu.
    // Inside the application's frame, which takes the focus from a click on
    // anything that is not text.
    void messageTextCopies_data() {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("Ctrl+C") << false;
        QTest::newRow("context menu") << true;
    }
    void messageTextCopies() {
        QFETCH(bool, byMenu);
        ItemSpec spec;
        spec.text = QStringLiteral("订单已发货 tracking 12345");
        auto *content = new FeedDetailContent(makeItem(spec), {});
        Window w(content, QSize(900, 700), true);
        // The copy shortcut is sent to the window and reaches whichever widget has the focus,
        // which requires an active window.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto *text = content->findChild<MessageText *>(QStringLiteral("messageText"));
        QVERIFY(text);
        QGuiApplication::clipboard()->clear();
        // The drag runs along the middle of the label from its first to its last column. That
        // selects the whole text only while the text fits on one line.
        const int y = text->height() / 2;
        QTest::mousePress(text, Qt::LeftButton, {}, QPoint(1, y));
        QTest::mouseMove(text, QPoint(text->width() - 1, y));
        QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(text->width() - 1, y));
        QCOMPARE(text->selectedText(), spec.text);
        if (byMenu) {
            // The right press, then the menu request the platform makes of it.
            const QPoint at(10, y);
            QTest::mousePress(text, Qt::RightButton, {}, at);
            QContextMenuEvent request(QContextMenuEvent::Mouse, at, text->mapToGlobal(at));
            QCoreApplication::sendEvent(text, &request);
            QMenu *menu = nullptr;
            // The popup is polled for, as it need not be there when sendEvent returns. The inner
            // parentheses mark the assignment in the condition as intended.
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
            // Qt gives the standard copy action this object name. Its visible text depends on the
            // translation, so it is not used to find the action.
            QAction *copy = menu->findChild<QAction *>(QStringLiteral("edit-copy"));
            QVERIFY(copy);
            QVERIFY(copy->isEnabled());
            copy->trigger();
            // Triggering an action from code does not close its menu, and a popup left open would
            // take the mouse and keys of whatever comes next.
            menu->close();
            QTest::mouseRelease(text, Qt::RightButton, {}, at);
        } else {
            // Sent to the window rather than to the label, so the text is copied only if the label
            // still has the focus. This is what would fail if the surrounding frame took the focus
            // away after the drag.
            QTest::keySequence(w.window.windowHandle(), QKeySequence::Copy);
        }
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), spec.text);
    }

    void bubbleParts() {
        ItemSpec spec;
        spec.text = QStringLiteral("hello");
        // The spaces around the name are there to be trimmed: the line below reads "转发自 Rust
        // Weekly" with single spacing.
        spec.forward = FeedForwardInfo(QStringLiteral("  Rust Weekly "), {}, {});
        // A reply with an id but neither author nor text is quoted by its number, here as "消息
        // 321".
        spec.reply = FeedReplyPreview(QStringLiteral("321"), {}, {});
        spec.author = QStringLiteral("Alice");
        // 1500 views are shortened to "1.5K", while a count of zero forwards gives an empty text
        // instead of "0".
        spec.views = 1500;
        spec.forwards = 0;
        // Today's date makes the marker read "今天", and 9:05 shows that the hour is padded to two
        // digits.
        spec.published = QDateTime(QDate::currentDate(), QTime(9, 5));
        auto *content = new FeedDetailContent(makeItem(spec), {});
        Window w(content);
        auto *forward = content->findChild<QLabel *>(QStringLiteral("forwardLine"));
        QVERIFY(forward);
        QCOMPARE(forward->text(), QStringLiteral("转发自 Rust Weekly"));
        auto *reply = content->findChild<ReplyPreview *>();
        QVERIFY(reply);
        QCOMPARE(reply->quoteText(), QStringLiteral("消息 321"));
        auto *meta = content->findChild<MessageMeta *>();
        QCOMPARE(meta->authorText(), QStringLiteral("Alice"));
        QCOMPARE(meta->viewsText(), QStringLiteral("1.5K"));
        QCOMPARE(meta->forwardsText(), QString());
        QCOMPARE(meta->timeText(), QStringLiteral("09:05"));
        QCOMPARE(content->dateMarker()->label(), QStringLiteral("今天"));
        // Forward line above the quote above the text.
        QVERIFY(forward->geometry().bottom() < reply->geometry().top());
        // geometry() is relative to the parent, and these comparisons use it unmapped, so they
        // hold only while the forward line, the quote, the text and the meta line share one
        // parent.
        QVERIFY(reply->geometry().bottom() < content->message()->bubble()->text()->geometry().top());
        QVERIFY(meta->geometry().top() >= content->message()->bubble()->text()->geometry().bottom());
    }

    void bubbleWidthAndCentring() {
        ItemSpec spec;
        spec.text = QStringLiteral("short");
        auto *content = new FeedDetailContent(makeItem(spec), {});
        Window w(content, QSize(1200, 700));
        // The window is 1200 wide so that both limits apply. The row is the 760 column less 32 of
        // margins, 728, and the bubble is 528 wide even though the text is a single word.
        TelegramMessage *row = content->message();
        // The column is 760 wide at most, centred; the bubble 528 at most.
        QCOMPARE(row->width(), 760 - 32);
        QCOMPARE(row->bubble()->width(), 528);
        // The row lies several widgets deep, so its position is mapped to the viewport before it
        // is compared with the centre.
        const QPoint rowInViewport = row->mapTo(content->scrollArea()->viewport(), QPoint(0, 0));
        QCOMPARE(rowInViewport.x(), (content->scrollArea()->viewport()->width() - row->width()) / 2);
        // Short content sits in the middle of the visible area.
        const int top = content->dateMarker()->mapTo(content->scrollArea()->viewport(), QPoint(0, 0)).y();
        const int bottom = row->mapTo(content->scrollArea()->viewport(), QPoint(0, row->height())).y();
        // Top and bottom are those of the date marker and the message taken as one block. The
        // middle of that block may be up to 20 px off the middle of the viewport.
        QVERIFY(qAbs((top + bottom) / 2 - content->scrollArea()->viewport()->height() / 2) <= 20);
    }

    void mediaAndTextGap_data() {
        QTest::addColumn<bool>("invert");
        QTest::newRow("media first") << false;
        QTest::newRow("text first") << true;
    }
    void mediaAndTextGap() {
        QFETCH(bool, invert);
        auto store = std::make_shared<FakeMediaStore>();
        ItemSpec spec;
        // The store has no bytes for this address. Only the geometry is measured, and that follows
        // from the declared size without a loaded picture.
        spec.media = {photo(QStringLiteral("/p1"))};
        spec.invertMedia = invert;
        auto *content = new FeedDetailContent(makeItem(spec), fetcherFor(store));
        Window w(content);
        MessageBubble *bubble = content->message()->bubble();
        // bottom() and right() name the last pixel inside a QRect, hence the + 1 and - 1 in the
        // gaps below.
        const QRect media = bubble->mediaGroup()->geometry();
        const QRect text = bubble->text()->geometry();
        // The empty text keeps its line either way; only the gap depends on
        // the order.
        QVERIFY(text.height() > 0);
        if (invert)
            QCOMPARE(media.top() - (text.bottom() + 1), 6);
        else
            QCOMPARE(text.top() - (media.bottom() + 1), 0);
        // Media nearly reach the bubble's edge.
        QCOMPARE(media.left(), 4);
        // In a bubble 528 wide, for example, the media would cover columns 4 to 523, and 528 - 523
        // - 1 leaves 4 on the right, as on the left.
        QCOMPARE(bubble->width() - media.right() - 1, 4);
    }

    // ---- right to left ----

    // Mirrored, the avatar sits at the bottom right with the bubble to its
    // left, the bubble's flat corner beside it, and the views and time
    // against the bubble's left edge.
    void rowMirrors_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void rowMirrors() {
        QFETCH(bool, rightToLeft);
        ItemSpec spec;
        spec.text = QStringLiteral("short");
        spec.views = 1500;
        auto *content = new FeedDetailContent(makeItem(spec), {});
        Window w(content, QSize(1200, 700));
        // Set on a window already shown, so the row has to mirror while it is in use and not only
        // when built. The children inherit the direction, and the events must run before their new
        // geometry is read.
        w.window.setLayoutDirection(directionOf(rightToLeft));
        QCoreApplication::processEvents();
        TelegramMessage *row = content->message();
        const QRect bubble = row->bubble()->geometry();
        const int beside = TelegramMessage::kAvatar + TelegramMessage::kAvatarGap;
        if (rightToLeft)
            QCOMPARE(bubble.right(), row->width() - 1 - beside);
        else
            QCOMPARE(bubble.left(), beside);

        // All colours below are read from this one picture of the content, so positions in the row
        // need `origin` added to them.
        const QImage shot = content->grab().toImage();
        const QPoint origin = row->mapTo(content, QPoint(0, 0));
        // Below the avatar's initial, and the same place on the other side.
        const int half = TelegramMessage::kAvatar / 2;
        // Six pixels above the row's bottom is still inside the avatar at its middle column, and
        // below the letter drawn on it.
        const int y = origin.y() + row->height() - 6;
        const QColor avatar = avatarColor(spec.chatName);
        const QColor near = shot.pixelColor(origin.x() + (rightToLeft ? row->width() - half : half), y);
        const QColor far = shot.pixelColor(origin.x() + (rightToLeft ? half : row->width() - half), y);
        // Hue is compared with some tolerance. A grey has no usable hue, so a minimum saturation
        // is asked for as well, or a colourless pixel might pass by chance.
        QVERIFY2(qAbs(near.hue() - avatar.hue()) < 12 && near.saturation() > 80, qPrintable(near.name()));
        QCOMPARE(far, QColor::fromRgba(FeedDetailContent::kChatBackground));
        // The bottom corner by the avatar is nearly square, the other round.
        const QPoint bottomLeft = origin + bubble.bottomLeft() + QPoint(2, -2);
        // The sampled points lie 2 px inside the bubble's corners. A nearly square corner still
        // covers its point in white, while a round one leaves it outside the bubble, where
        // something else than white shows.
        const QPoint bottomRight = origin + bubble.bottomRight() + QPoint(-2, -2);
        QCOMPARE(shot.pixelColor(rightToLeft ? bottomRight : bottomLeft), QColor(Qt::white));
        QVERIFY(shot.pixelColor(rightToLeft ? bottomLeft : bottomRight) != QColor(Qt::white));

        auto *meta = content->findChild<MessageMeta *>();
        const QRect line(meta->mapTo(content, QPoint(0, 0)), meta->size());
        // The ink has to touch the edge it is aligned to and stay within its own half of the line.
        // Checking the edge alone would also accept a line painted across the whole width.
        const InkColumns ink = inkColumns(shot, line);
        QVERIFY(!ink.isEmpty());
        if (rightToLeft)
            QVERIFY(ink.left <= line.left() + 1 && ink.right < line.center().x());
        else
            QVERIFY(ink.right >= line.right() - 1 && ink.left > line.center().x());
    }

    // A message aligns by its own direction, whatever the interface's: an
    // Arabic one at the right, a Chinese or English one at the left, one of
    // several lines by its first strong character.
    // The message's lines are 1.32 font sizes apart in every script, also
    // where the glyphs come from a taller fallback font.
    void messageLineHeight_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("Chinese") << QStringLiteral("远程招聘：后端工程师。");
        QTest::newRow("English") << QStringLiteral("Remote jobs, backend.");
        QTest::newRow("Arabic") << QStringLiteral("وظائف عن بعد.");
        QTest::newRow("Japanese") << QStringLiteral("リモート求人です。");
    }
    void messageLineHeight() {
        QFETCH(QString, line);
        // Several lines make a small error per line add up to one that can be measured. Each
        // sample must be short enough not to wrap, since a wrapped line would make the label
        // taller for another reason.
        constexpr int kLines = 8;
        ItemSpec spec;
        spec.text = QStringList(kLines, line).join(QLatin1Char('\n'));
        auto *content = new FeedDetailContent(makeItem(spec), {});
        Window w(content, QSize(1200, 900));
        QCoreApplication::processEvents();
        QLabel *text = content->message()->bubble()->text();
        // 8 × 1.32 × 15 gives 158.4 px. The tolerance of 4 px is half a pixel for each line.
        const qreal expected = kLines * 1.32 * 15;
        QVERIFY2(qAbs(text->height() - expected) <= 4,
                 qPrintable(QStringLiteral("%1 px for %2").arg(text->height()).arg(expected)));
    }

    void messageTextAlignment_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("atRight");
        // The samples end in a full stop, which has no direction of its own, so the letters before
        // it decide the side.
        const QString chinese = QStringLiteral("远程招聘：后端工程师。");
        const QString arabic = QStringLiteral("وظائف عن بعد.");
        QTest::newRow("Chinese, right to left") << true << chinese << false;
        QTest::newRow("English, right to left") << true << QStringLiteral("Remote jobs.") << false;
        QTest::newRow("Arabic, left to right") << false << arabic << true;
        QTest::newRow("Arabic, right to left") << true << arabic << true;
        QTest::newRow("Chinese, left to right") << false << chinese << false;
        // Both lines are expected at the right: the Arabic first line decides for the whole
        // message. The next row is the reverse case.
        QTest::newRow("Arabic, then an English line")
            << false << arabic + QStringLiteral("\nRemote jobs.") << true;
        QTest::newRow("English, then an Arabic line")
            << true << QStringLiteral("Remote jobs.\n") + arabic << false;
    }
    void messageTextAlignment() {
        QFETCH(bool, rightToLeft);
        QFETCH(QString, text);
        QFETCH(bool, atRight);
        ItemSpec spec;
        spec.text = text;
        auto *content = new FeedDetailContent(makeItem(spec), {});
        Window w(content, QSize(1200, 700));
        w.window.setLayoutDirection(directionOf(rightToLeft));
        QCoreApplication::processEvents();
        MessageBubble *bubble = content->message()->bubble();
        const QImage shot = bubble->grab().toImage();
        const QRect area = bubble->text()->geometry();
        // Every line of a short message against the same edge.
        const int line = int(MessageText::kLineHeight);
        // The band height is cut down and the step is rounded: at 19.8 px a line, bands are 19 px
        // high and start every 20 px. One more pixel is left off at the top and bottom of each,
        // which keeps a neighbouring line's ink out of the measurement.
        for (int y = area.top(); y + line <= area.bottom() + 1; y += qRound(MessageText::kLineHeight)) {
            const InkColumns ink = inkColumns(shot, QRect(area.left(), y + 1, area.width(), line - 2));
            if (ink.isEmpty())
                continue;
            // Only used in the failure messages, to show where the ink really was.
            const QByteArray seen = QByteArray::number(ink.left) + "-" + QByteArray::number(ink.right);
            if (atRight)
                QVERIFY2(ink.right >= area.right() - 2 && ink.left > area.center().x(), seen.constData());
            else
                QVERIFY2(ink.left <= area.left() + 2 && ink.right < area.center().x(), seen.constData());
        }
    }

    // The chat's name in the header and a quoted message read in their own
    // direction in either interface: a final mark is painted at their end.
    void readerTextKeepsItsDirection_data() {
        QTest::addColumn<bool>("quote");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("text");
        // Two parts times four texts make eight rows. The part goes into the row's name because
        // the names would otherwise occur twice.
        for (bool quote : {false, true}) {
            const char *part = quote ? "quote" : "header";
            QTest::addRow("%s: Chinese, right to left", part)
                << quote << true << QStringLiteral("远程招聘。");
            QTest::addRow("%s: English, right to left", part)
                << quote << true << QStringLiteral("Remote jobs.");
            QTest::addRow("%s: Arabic, left to right", part)
                << quote << false << QStringLiteral("وظائف عن بعد.");
            QTest::addRow("%s: Arabic, right to left", part)
                << quote << true << QStringLiteral("وظائف عن بعد.");
        }
    }
    void readerTextKeepsItsDirection() {
        QFETCH(bool, quote);
        QFETCH(bool, rightToLeft);
        QFETCH(QString, text);
        // The reader with `shown` as the chat's name or the quote, and where
        // that line is painted.
        const auto shoot = [&](const QString &shown, QRect *band) {
            // Each call builds a new item, content and window, and all of them are gone when it
            // returns. The picture is handed back as a QImage of its own, so it outlives them.
            ItemSpec spec;
            spec.text = QStringLiteral("x");
            if (quote)
                spec.reply = FeedReplyPreview(QStringLiteral("1"), shown, {});
            else
                spec.chatName = shown;
            auto *content = new FeedDetailContent(makeItem(spec), {});
            Window w(content);
            w.window.setLayoutDirection(directionOf(rightToLeft));
            QCoreApplication::processEvents();
            if (!quote) {
                // The title's rows, between the avatar and the control.
                const QRect button = content->header()->openButton()->geometry();
                // Mirrored, the band begins right after the button and stops 70 px before the
                // right edge. With a width of 900 and a button ending at column 99 it would start
                // at 100 and be 900 - 70 - 99 - 1 = 730 wide, so its last column is 829.
                const int width = content->header()->width();
                *band = rightToLeft ? QRect(button.right() + 1, 0, width - 70 - button.right() - 1, 29)
                                    : QRect(70, 0, button.left() - 70, 29);
                return content->header()->grab().toImage();
            }
            // The quote's line, under "回复消息" and off the bar.
            const QRect reply = content->findChild<ReplyPreview *>()->geometry();
            *band = QRect(reply.left() + 4, reply.top() + 22, reply.width() - 8, reply.height() - 26);
            return content->message()->bubble()->grab().toImage();
        };
        QRect band;
        const QImage whole = shoot(text, &band);
        QString cut = text;
        // Removing the final mark gives a second picture that differs where the mark was painted.
        // The second call writes the band again, so the comparison relies on both pictures having
        // the line in the same place.
        cut.chop(1);
        const QImage shorter = shoot(cut, &band);
        const PunctuationPlace found = findFinalPunctuation(whole, shorter, band);
        // The end is judged by the text's own direction, not the interface's: the right for
        // Chinese and English, the left for Arabic.
        QVERIFY2(punctuationAtEnd(found, text.isRightToLeft()), found.describe().constData());
    }

    // The header mirrors: the avatar and the chat's name at the right, the
    // control that opens the message at the left, and it takes the click there.
    void headerMirrors() {
        ItemSpec spec;
        FeedDetailHeader header(makeItem(spec));
        // Set on the header itself, which has no window here to inherit a direction from.
        header.setLayoutDirection(Qt::RightToLeft);
        header.resize(640, FeedDetailHeader::kHeight);
        header.show();
        const QRect button = header.openButton()->geometry();
        QCOMPARE(button.left(), 10);
        // childAt() asks for the widget that would receive a click at this point, so it also shows
        // that no other child covers the button.
        QCOMPARE(header.childAt(QPoint(30, FeedDetailHeader::kHeight / 2)), header.openButton());
        const QImage shot = header.grab().toImage();
        // With a margin of 16 and an avatar 40 wide, 640 - 16 - 20 is its middle column, 604.
        // Twelve pixels above the bottom the point is clear of the letter.
        const QColor avatar = shot.pixelColor(640 - 16 - 20, FeedDetailHeader::kHeight - 12);
        QVERIFY2(qAbs(avatar.hue() - avatarColor(spec.chatName).hue()) < 12, qPrintable(avatar.name()));
        // The texts end 12 px before the avatar (above the bar's bottom line).
        const int textEnd = 640 - 16 - 40 - 12;
        // textEnd is 572, so the ink must reach at least column 569 and may not begin before the
        // middle at 320. The area starts after the button, whose own ink would otherwise count as
        // text.
        const InkColumns ink = inkColumns(
            shot, QRect(button.right() + 1, 0, textEnd - button.right() - 1, FeedDetailHeader::kHeight - 1));
        QVERIFY2(ink.left > 320 && ink.right >= textEnd - 3,
                 qPrintable(QStringLiteral("%1-%2").arg(ink.left).arg(ink.right)));
    }

    // An album is read in the interface's direction: its first picture at
    // the right, where a click opens that picture.
    void albumFollowsTheReadingOrder() {
        auto store = std::make_shared<FakeMediaStore>();
        // The two pictures have different colours and so different bytes, which lets the dialog's
        // bytes tell at the end which of them was opened.
        const QByteArray first = pngOf(QSize(40, 30), Qt::red);
        store->bytes.insert(QStringLiteral("/first"), first);
        store->bytes.insert(QStringLiteral("/second"), pngOf(QSize(40, 30), Qt::blue));
        auto *home = new QWidget;
        Window w(home);
        w.window.setLayoutDirection(Qt::RightToLeft);
        auto *group = new MediaGroup(
            {photo(QStringLiteral("/first"), 40, 30), photo(QStringLiteral("/second"), 40, 30)},
            fetcherFor(store), home);
        // home has no layout, so the group is placed by hand and asked for its height at this
        // width.
        group->setGeometry(0, 0, 400, group->heightForWidth(400));
        group->show();
        const QList<MessageMedia *> tiles = group->album()->tiles();
        // Both previews must be loaded before the click, since a tile without its picture opens
        // nothing.
        QVERIFY(waitForState(tiles[0], MessageMedia::State::loaded));
        QVERIFY(waitForState(tiles[1], MessageMedia::State::loaded));
        QCOMPARE(tiles[0]->geometry().right(), 399);
        QCOMPARE(tiles[1]->geometry().left(), 0);
        // The point lies in the right half of the 400 px group. It is in the group's coordinates,
        // so it is mapped to the tile's own before the click.
        auto *hit = qobject_cast<MessageMedia *>(group->childAt(QPoint(300, 100)));
        QCOMPARE(hit, tiles[0]);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(group, QPoint(300, 100)));
        auto *dialog = w.top<ImagePreviewDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->bytes(), first);
    }

    // ---- media layout ----

    void albumLayouts_data() {
        QTest::addColumn<int>("count");
        // newRow() copies the name, so the temporary behind qPrintable may go at the end of the
        // statement.
        for (int n = 1; n <= 10; ++n)
            QTest::newRow(qPrintable(QStringLiteral("%1 photos").arg(n))) << n;
    }
    void albumLayouts() {
        QFETCH(int, count);
        auto store = std::make_shared<FakeMediaStore>();
        QList<FeedMedia> media;
        for (int i = 0; i < count; ++i)
            media << photo(QStringLiteral("/p%1").arg(i), 400, 300);
        MediaGroup group(media, fetcherFor(store));
        group.resize(400, group.heightForWidth(400));
        group.show();
        // Two, three and four pictures form an album. A single one, and five or more, are stacked,
        // so the rows cover both sides of either limit.
        const bool album = count >= 2 && count <= 4;
        QCOMPARE(group.album() != nullptr, album);
        if (album) {
            QCOMPARE(group.parts().size(), 1);
            QCOMPARE(group.height(), 288);
            const QList<MessageMedia *> tiles = group.album()->tiles();
            QCOMPARE(tiles.size(), count);
            QCOMPARE(tiles[0]->geometry().left(), 0);
            QCOMPARE(tiles[0]->geometry().top(), 0);
            for (MessageMedia *tile : tiles)
                QVERIFY(tile->fillsTile());
            if (count == 2)
                QCOMPARE(tiles[0]->height(), 288);
            // One tall picture at the left and two above each other at the right. The two share a
            // left edge and have 3 px between them; the - 1 is there because bottom() is the last
            // row inside the rectangle.
            if (count == 3) {
                QCOMPARE(tiles[0]->height(), 288);
                QCOMPARE(tiles[1]->geometry().left(), tiles[2]->geometry().left());
                QCOMPARE(tiles[2]->geometry().top() - tiles[1]->geometry().bottom() - 1, 3);
            }
            if (count == 4)
                QCOMPARE(tiles[3]->geometry().topLeft(),
                         QPoint(tiles[1]->geometry().left(), tiles[2]->geometry().top()));
            QCOMPARE(tiles[1]->geometry().left() - tiles[0]->geometry().right() - 1, 3);
        } else {
            // One below another, each in its own 4:3 box.
            QCOMPARE(group.parts().size(), count);
            int y = 0;
            for (QWidget *part : group.parts()) {
                QCOMPARE(part->geometry(), QRect(0, y, 400, 300));
                // 300 px for the box and 3 px for the gap. Five pictures come to 5 × 300 + 4 × 3 =
                // 1512 px, as no gap follows the last one.
                y += 303;
            }
            QCOMPARE(group.height(), count * 300 + (count - 1) * 3);
        }
    }

    void mixedMedia() {
        auto store = std::make_shared<FakeMediaStore>();
        // One photo and a voice message: no album.
        MediaGroup single({photo(QStringLiteral("/a"), 4000, 1000), document("voice", {}, 30000, 75)},
                          fetcherFor(store));
        single.resize(370, single.heightForWidth(370));
        single.show();
        QVERIFY(!single.album());
        QCOMPARE(single.parts().size(), 2);
        // At four to one the picture is wider than the widest box allowed, so its box stops at a
        // ratio of 1.85 and 370 px of width give 200 px of height.
        QCOMPARE(single.parts()[0]->height(), qRound(370 / 1.85));
        QCOMPARE(single.parts()[1]->geometry().top(), single.parts()[0]->geometry().bottom() + 1 + 3);
        auto *voice = single.parts()[1]->findChild<DocumentMedia *>();
        QVERIFY(voice);
        QCOMPARE(voice->nameText(), QStringLiteral("语音消息"));
        // 75 seconds are written as 1:15, and 30000 bytes divided by 1024 are 29.3, shown as 29
        // KB.
        QCOMPARE(voice->descriptionText(), QStringLiteral("1:15 · 29 KB"));
        // Three photos and a file: an album, then the card.
        MediaGroup album(
            {photo("/1"), photo("/2"),
             document("document", QStringLiteral("report.pdf"), 0, 0, QStringLiteral("application/pdf")),
             photo("/3")},
            fetcherFor(store));
        album.resize(400, album.heightForWidth(400));
        album.show();
        QVERIFY(album.album());
        // The third photo comes after the file in the list and still joins the album: the photos
        // are gathered first, and the file gets its card below them.
        QCOMPARE(album.album()->tiles().size(), 3);
        QCOMPARE(album.parts().size(), 2);
        auto *file = album.parts()[1]->findChild<DocumentMedia *>();
        QCOMPARE(file->nameText(), QStringLiteral("report.pdf"));
        // With a size and a duration of zero, only the type is left to show.
        QCOMPARE(file->descriptionText(), QStringLiteral("application/pdf"));
        QCOMPARE(album.parts()[1]->geometry().top(), 288 + 3);
    }

    // ---- loading ----

    void previewLoadsThroughCache() {
        auto store = std::make_shared<FakeMediaStore>();
        store->bytes.insert(QStringLiteral("/thumb"), pngOf(QSize(40, 30), Qt::red));
        MessageMedia media(photo(QStringLiteral("/full"), 40, 30, QStringLiteral("/thumb")),
                           fetcherFor(store), false);
        media.resize(200, 150);
        // Nothing is loaded before the widget is shown, so building one costs no request.
        QCOMPARE(media.state(), MessageMedia::State::idle);
        media.show();
        QVERIFY(waitForState(&media, MessageMedia::State::loaded));
        // Only the thumbnail was asked for. The full picture's address is known but is not fetched
        // for a preview.
        QCOMPARE(store->requested, QStringList{QStringLiteral("/thumb")});
        QVERIFY(m_cache->holdsInMemory(QStringLiteral("/thumb")));
        QCOMPARE(media.picture().size(), QSize(40, 30));
        // A second view of the same address is served by the cache.
        MessageMedia again(photo(QStringLiteral("/full"), 40, 30, QStringLiteral("/thumb")),
                           fetcherFor(store), false);
        again.show();
        QVERIFY(waitForState(&again, MessageMedia::State::loaded));
        // The count covers both widgets, so one request means that the second was served without
        // the store.
        QCOMPARE(store->requested.size(), 1);
        // A rebuild with the same address keeps the load.
        media.setMedia(photo(QStringLiteral("/other-full"), 40, 30, QStringLiteral("/thumb")));
        // The full address did change. The load is kept because the preview address is the same,
        // so the state must not fall back to loading.
        QCOMPARE(media.state(), MessageMedia::State::loaded);
    }

    // Other media replace the one loading: the old answer, value or failure,
    // is dropped and the first picture shown is the new one.
    void replacedWhileLoadingDropsOldAnswer_data() {
        QTest::addColumn<bool>("oldFails");
        QTest::newRow("old answer") << false;
        QTest::newRow("old failure") << true;
    }
    void replacedWhileLoadingDropsOldAnswer() {
        QFETCH(bool, oldFails);
        auto store = std::make_shared<FakeMediaStore>();
        // Long enough for the replacement to arrive while the first thumbnail is still on its way;
        // the check for the loading state below confirms it.
        store->delay = std::chrono::milliseconds(100);
        // The row's name is part of the address, so the second row cannot be served with bytes the
        // cache kept from the first.
        const QString oldThumb = QStringLiteral("/replaced-old-%1").arg(QTest::currentDataTag());
        const QString newThumb = QStringLiteral("/replaced-new-%1").arg(QTest::currentDataTag());
        if (!oldFails)
            store->bytes.insert(oldThumb, pngOf(QSize(40, 30), Qt::red));
        store->bytes.insert(newThumb, pngOf(QSize(20, 10), Qt::green));
        MessageMedia media(photo(QStringLiteral("/full"), 40, 30, oldThumb), fetcherFor(store), false);
        QList<QPair<MessageMedia::State, QSize>> seen;
        // Records the picture's size along with each state. An old picture shown for a moment and
        // then replaced would not be seen by looking at the end result alone.
        connect(&media, &MessageMedia::stateChanged, this, [&] {
            seen.append({media.state(), media.picture().size()});
        });
        media.resize(200, 150);
        media.show();
        QCOMPARE(media.state(), MessageMedia::State::loading);
        media.setMedia(photo(QStringLiteral("/full"), 20, 10, newThumb));
        QVERIFY(waitForState(&media, MessageMedia::State::loaded));
        // The new thumbnail being loaded does not mean that the old request is over. Without this
        // wait the test could end before the late answer had a chance to replace the picture.
        QTRY_VERIFY(store->settled()); // the older thumbnail has answered too
        flushPostedEvents();
        QCOMPARE(store->requested, (QStringList{oldThumb, newThumb}));
        QCOMPARE(media.state(), MessageMedia::State::loaded);
        QCOMPARE(media.picture().size(), QSize(20, 10));
        for (const auto &[state, size] : std::as_const(seen)) {
            QVERIFY(state != MessageMedia::State::failed);
            if (state == MessageMedia::State::loaded)
                QCOMPARE(size, QSize(20, 10));
        }
    }

    void failedPreviews_data() {
        // Three ways to have no picture: the fetch fails, it succeeds with nothing, or it succeeds
        // with bytes that do not decode. All three must end in the same failed state.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("fails");
        QTest::newRow("fetch error") << QByteArray() << true;
        QTest::newRow("empty answer") << QByteArray() << false;
        QTest::newRow("not a picture") << QByteArray("garbage bytes") << false;
    }
    void failedPreviews() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, fails);
        auto store = std::make_shared<FakeMediaStore>();
        const QString address = QStringLiteral("/broken-%1").arg(QTest::currentDataTag());
        // An address missing from the fake store makes the fetch fail, which is different from one
        // stored with an empty answer.
        if (!fails)
            store->bytes.insert(address, answer);
        auto *content = new FeedDetailContent(
            [&] {
                ItemSpec spec;
                spec.text = QStringLiteral("still shown");
                spec.media = {photo(address)};
                return makeItem(spec);
            }(),
            fetcherFor(store));
        Window w(content);
        auto *media = content->findChild<MessageMedia *>();
        QVERIFY(waitForState(media, MessageMedia::State::failed));
        QVERIFY(content->message()->bubble()->text()->text().contains(QLatin1String("still shown")));
        // No retry on its own.
        QTRY_COMPARE(runningTasks(), 0);
        // The count is meaningful only when nothing is pending. Once the tasks have ended and
        // posted events are delivered, a retry started by the failure would show up as a second
        // request.
        flushPostedEvents();
        QCOMPARE(store->requested.size(), 1);
        // The placeholder takes no click.
        QTest::mouseClick(media, Qt::LeftButton);
        QVERIFY(!w.top<QWidget>());
    }

    // A video without a cover is not downloaded as its own preview.
    void videoWithoutCoverShowsNeutralCover() {
        auto store = std::make_shared<FakeMediaStore>();
        // The bytes are there, so a wrong request would succeed and be noticed in `requested` and
        // in the cache.
        store->bytes.insert(QStringLiteral("/video.mp4"), QByteArray(5000, 'v'));
        MessageMedia media(video(QStringLiteral("/video.mp4"), {}, false), fetcherFor(store), false);
        media.resize(320, 180);
        media.show();
        QTRY_COMPARE(runningTasks(), 0);
        flushPostedEvents();
        QCOMPARE(media.state(), MessageMedia::State::cover);
        QVERIFY(store->requested.isEmpty());
        QVERIFY(!m_cache->holdsInMemory(QStringLiteral("/video.mp4")));
    }

    void clickingMedia() {
        auto store = std::make_shared<FakeMediaStore>();
        const QByteArray png = pngOf(QSize(120, 80), Qt::blue);
        store->bytes.insert(QStringLiteral("/photo"), png);
        store->bytes.insert(QStringLiteral("/cover"), pngOf(QSize(64, 36), Qt::darkGreen));
        auto *home = new QWidget;
        Window w(home);
        auto *picture = new MessageMedia(photo(QStringLiteral("/photo")), fetcherFor(store), false, home);
        picture->setGeometry(0, 0, 300, 200);
        auto *still = new MessageMedia(video(QStringLiteral("/v.mp4"), QStringLiteral("/cover"), false),
                                       fetcherFor(store), false, home);
        still->setGeometry(0, 210, 300, 170);
        picture->show();
        still->show();
        QVERIFY(waitForState(picture, MessageMedia::State::loaded));
        QVERIFY(waitForState(still, MessageMedia::State::loaded));

        // A video that only has a cover opens nothing.
        QTest::mouseClick(still, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!w.top<QWidget>());

        // A photo opens the zoomable picture of the bytes on screen.
        QTest::mouseClick(picture, Qt::LeftButton);
        auto *dialog = w.top<ImagePreviewDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->bytes(), png);
        QCOMPARE(dialog->geometry(), w.navigator->rect());
        // Fitted, zooms up to five times and no further, pans while zoomed.
        QCOMPARE(dialog->scale(), 1.0);
        // Eight is beyond the limit, so the scale stops at the maximum. The picture is then larger
        // than the view, which leaves room for the pan of 40 px to take full effect.
        dialog->zoomTo(8.0, QPointF(dialog->width() / 2.0, dialog->height() / 2.0));
        QCOMPARE(dialog->scale(), ZoomableImageView::kMaxScale);
        const QRectF before = dialog->pictureRect();
        dialog->panBy(QPointF(40, 0));
        QCOMPARE(dialog->pictureRect().left(), before.left() + 40);
        // Twenty notches of 120 in one event, far more than is needed to get from the largest
        // scale back to the fitted one. The result must be exactly 1.0, so the lower limit is
        // checked too.
        QWheelEvent wheel(QPointF(10, 10), dialog->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120 * 20),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(dialog, &wheel);
        QCOMPARE(dialog->scale(), 1.0);
        // The close button belongs to the route around the dialog and not to the dialog, so it is
        // reached through the parent.
        auto *route = qobject_cast<ReaderMediaRoute *>(dialog->parentWidget());
        QCOMPARE(route->closeButton()->toolTip(), QStringLiteral("关闭"));
        // topRight() is the last column inside the button: in a navigator 900 wide that is 900 - 1
        // - 8 = 891.
        QCOMPARE(route->closeButton()->geometry().topRight(), QPoint(w.navigator->width() - 1 - 8, 8));
        // Right to left, it sits in the top left corner, and comes back.
        route->setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(route->closeButton()->geometry().topLeft(), QPoint(8, 8));
        route->setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(route->closeButton()->geometry().topRight(), QPoint(w.navigator->width() - 1 - 8, 8));
        // Filled: over a white picture the button is still plainly seen.
        QImage overWhite(route->closeButton()->size(), QImage::Format_ARGB32);
        overWhite.fill(Qt::white);
        // DrawChildren alone leaves out the widget's window background, so the white fill stays
        // behind whatever the button paints itself.
        route->closeButton()->render(&overWhite, QPoint(), QRegion(), QWidget::DrawChildren);
        // A point in the middle column near the top edge, where the button's filling is seen.
        // White has a lightness of 255, so below 160 it stands out.
        const QColor ring = overWhite.pixelColor(route->closeButton()->width() / 2, 4);
        QVERIFY2(ring.lightness() < 160, qPrintable(ring.name()));
        QTest::mouseClick(route->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!w.top<QWidget>());
    }

    // Escape closes the picture viewer opened from the reader, also after
    // a drag on the picture, inside the application's frame.
    void pictureViewerClosesOnEscape_data() {
        QTest::addColumn<bool>("dragFirst");
        QTest::newRow("at once") << false;
        QTest::newRow("after a drag") << true;
    }
    void pictureViewerClosesOnEscape() {
        QFETCH(bool, dragFirst);
        auto store = std::make_shared<FakeMediaStore>();
        store->bytes.insert(QStringLiteral("/photo"), pngOf(QSize(120, 80), Qt::blue));
        auto *home = new QWidget;
        auto *picture = new MessageMedia(photo(QStringLiteral("/photo")), fetcherFor(store), false, home);
        picture->setGeometry(0, 0, 300, 200);
        Window w(home, QSize(900, 700), true);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QVERIFY(waitForState(picture, MessageMedia::State::loaded));
        QTest::mouseClick(picture, Qt::LeftButton);
        QTRY_VERIFY(w.top<ImagePreviewDialog>());
        ImagePreviewDialog *dialog = w.top<ImagePreviewDialog>();
        if (dragFirst) {
            const QPoint centre = dialog->rect().center();
            // The drag goes to the dialog itself. It must not move the keyboard focus away, since
            // the key below is sent to the window and follows the focus.
            QTest::mousePress(dialog, Qt::LeftButton, {}, centre);
            QTest::mouseMove(dialog, centre + QPoint(30, 0));
            QTest::mouseRelease(dialog, Qt::LeftButton, {}, centre + QPoint(30, 0));
        }
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!w.top<QWidget>());
        // The home does not count as an entry, so an empty list means that Escape left nothing on
        // top of it.
        QVERIFY(w.navigator->entries().isEmpty());
    }

    // ---- video ----

    void videoDialogFailsOnThisPlatform() {
        auto store = std::make_shared<FakeMediaStore>();
        // No factory for fake players is set here, so the dialog uses the real controller, and
        // these bytes are not a playable video.
        store->bytes.insert(QStringLiteral("/play.mp4"), QByteArray(2048, 'v'));
        store->bytes.insert(QStringLiteral("/play-cover"), pngOf(QSize(64, 36), Qt::darkCyan));
        auto *home = new QWidget;
        Window w(home);
        auto *media =
            new MessageMedia(video(QStringLiteral("/play.mp4"), QStringLiteral("/play-cover"), true),
                             fetcherFor(store), false, home);
        media->setGeometry(0, 0, 320, 180);
        media->show();
        QVERIFY(waitForState(media, MessageMedia::State::loaded));
        QTest::mouseClick(media, Qt::LeftButton);
        auto *dialog = w.top<VideoPreviewDialog>();
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->state(), VideoPreviewDialog::State::failed);
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("videoPreviewError"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("视频加载失败"));
        // The player that could not start is not kept by the dialog.
        QVERIFY(!dialog->player());
        // The video itself went through the cache as .mp4.
        QVERIFY(store->requested.contains(QStringLiteral("/play.mp4")));
        QVERIFY(m_cache->holdsInMemory(QStringLiteral("/play.mp4")));
    }

    void closingWhileDownloadingLeavesNoPlayer() {
        setReaderVideoControllerFactoryForTesting([](const std::optional<QString> &path) {
            // Raised only when the dialog asks for a player, so zero after closing shows that none
            // was even made, not merely that none survived.
            ++g_madePlayers;
            return std::make_unique<FakePlayer>(path.value_or(QString()));
        });
        auto store = std::make_shared<FakeMediaStore>();
        // Keeps the download running while the dialog is closed. A fast answer could get as far as
        // making the player first.
        store->delay = std::chrono::milliseconds(300);
        store->bytes.insert(QStringLiteral("/slow.mp4"), QByteArray(4096, 's'));
        auto *home = new QWidget;
        Window w(home);
        auto task =
            showVideoPreviewDialog(home, video(QStringLiteral("/slow.mp4"), {}, true), fetcherFor(store));
        // The dialog can be found before the task is awaited, because the coroutine has run up to
        // its first suspension when the call above returns.
        auto *dialog = w.top<VideoPreviewDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->state(), VideoPreviewDialog::State::preparing);
        qobject_cast<ReaderMediaRoute *>(dialog->parentWidget())->closeButton()->click();
        // The task ends when the dialog is closed, so the close button has to be clicked before
        // waiting for it.
        awaitSync(std::move(task));
        QTRY_VERIFY(store->settled()); // the download ends with no dialog left
        flushPostedEvents();
        QCOMPARE(g_madePlayers, 0);
        QCOMPARE(g_livePlayers, 0);

        // Left open, the player is made, kept and released on closing.
        store->delay = std::chrono::milliseconds(0);
        auto open =
            showVideoPreviewDialog(home, video(QStringLiteral("/slow.mp4"), {}, true), fetcherFor(store));
        dialog = w.top<VideoPreviewDialog>();
        QTRY_COMPARE(dialog->state(), VideoPreviewDialog::State::playing);
        QVERIFY(dialog->player()->isPlaying());
        QCOMPARE(g_livePlayers, 1);
        qobject_cast<ReaderMediaRoute *>(dialog->parentWidget())->closeButton()->click();
        awaitSync(std::move(open));
        QTRY_COMPARE(g_livePlayers, 0);
        // An empty factory takes the fake players out again, so that later tests do not get them.
        setReaderVideoControllerFactoryForTesting({});
    }

    // Closed while the player starts: nobody takes the player, so it is
    // disposed and released, never played.
    void closingWhileStartingDisposesPlayer() {
        int made = 0;
        setReaderVideoControllerFactoryForTesting([&made](const std::optional<QString> &path) {
            ++made;
            return std::make_unique<FakePlayer>(path.value_or(QString()));
        });
        g_playerStartTime = std::chrono::milliseconds(200);
        // A failing check returns from the test at once, and the guard still runs then. It is
        // declared after `made`, so it runs first and removes the factory that refers to that
        // local.
        const auto restore = qScopeGuard([] {
            g_playerStartTime = std::chrono::milliseconds(0);
            setReaderVideoControllerFactoryForTesting({});
        });
        const int disposed = g_disposedPlayers;
        auto store = std::make_shared<FakeMediaStore>();
        store->bytes.insert(QStringLiteral("/starting.mp4"), QByteArray(4096, 's'));
        auto *home = new QWidget;
        Window w(home);
        auto task =
            showVideoPreviewDialog(home, video(QStringLiteral("/starting.mp4"), {}, true), fetcherFor(store));
        auto *dialog = w.top<VideoPreviewDialog>();
        QVERIFY(dialog);
        bool played = false;
        // Remembers whether playing was ever reached. Looking at the state at the end would not
        // do, as the dialog is closed by then.
        connect(dialog, &VideoPreviewDialog::stateChanged, this, [dialog, &played] {
            played = played || dialog->state() == VideoPreviewDialog::State::playing;
        });
        // The player exists from here on and is still within its 200 ms start, so the close below
        // falls between its making and its first play.
        QTRY_COMPARE(made, 1);
        QCOMPARE(g_livePlayers, 1);
        qobject_cast<ReaderMediaRoute *>(dialog->parentWidget())->closeButton()->click();
        awaitSync(std::move(task));
        // Disposing and releasing are separate steps. First the count of disposals must rise by
        // one against the value taken at the start, then no player may be left alive.
        QTRY_COMPARE(g_disposedPlayers, disposed + 1);
        QTRY_COMPARE(g_livePlayers, 0);
        QVERIFY(!played);
    }
};

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is defined in a
// .cpp, so its generated moc code has to be included after it.
QTEST_MAIN(TestReaderWidgets)
#include "tst_reader_widgets.moc"
