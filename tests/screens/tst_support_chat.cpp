// The support chat page against the dev service: loading and picking,
// late answers, realtime support events, sending text and media, uploads,
// the bot sheets and the two arrangements.
#include "base/utils/bidi_isolate.h"
#include "hostile_links.h"
#include "old_language_texts.h"
#include "support_chat_fixture.h"

#include "state/support_state.h"
#include "widgets/auth/auth_button.h"
#include "widgets/common/app_switch.h"
#include "widgets/common/progress_ring.h"
#include "widgets/support/support_bot_sheets.h"
#include "widgets/support/support_chat_pane.h"
#include "widgets/support/support_composer.h"
#include "widgets/support/support_media.h"
#include "widgets/support/support_media_images.h"
#include "widgets/support/support_message_delegate.h"
#include "widgets/support/support_message_model.h"
#include "widgets/support/support_message_view.h"
#include "widgets/support/support_pane_empty.h"
#include "widgets/support/support_side_list.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QVariantAnimation>

namespace {

// Compared in full to find bot list loads and bot creations, and as a prefix to find the PATCH
// that a saved bot sheet sends.
const QString kBots = QStringLiteral("/api/v1/channels/bots");
// The base of the paths for one conversation: tests append "/<id>/messages" or "/<id>/reply". An
// exact match means a load of the list itself, so conversationLoads() does not count requests for
// a single conversation.
const QString kConversations = QStringLiteral("/api/v1/channels/support/conversations");

// Gives 0 when the object has no "id" or one that is not an integer, so such an object matches a
// real id only if that id is 0.
qint64 idOf(const QJsonObject &o) {
    return o.value(QLatin1String("id")).toInteger();
}

// Returns an empty string both when there is no toast and when a toast has no text, so a check for
// emptiness does not tell the two apart.
QString toastText() {
    AppToast *toast = currentAppToast();
    return toast ? toast->message() : QString();
}

// The painted span of a label's text: the first and last columns that
// differ from its background.
std::pair<int, int> inkSpan(QWidget *widget) {
    // The image is measured in device pixels, while headerTextsStartAtTheInterfaceStart()
    // subtracts the result from the label's logical width. The two agree only at a device pixel
    // ratio of 1.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Two opposite corners of the same colour are taken as the background. If they differ, at
    // least one is not plain background, and the middle of the bottom row, below the text, is used
    // instead.
    const QRgb ground = image.pixel(image.width() - 1, image.height() - 1) == image.pixel(0, 0)
                            ? image.pixel(0, 0)
                            : image.pixel(image.width() / 2, image.height() - 1);
    // The span starts inverted so that the first differing pixel sets both ends. A label 120 wide
    // with nothing painted returns {120, -1}, which the caller's check that right is greater than
    // left turns into a failure.
    int left = image.width();
    int right = -1;
    // Colours must match exactly to count as background, so the faint antialiased edge of a letter
    // belongs to the span too.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// The support page's debug lines, caught while a test turns them on.
QStringList g_supportLines;
// Qt takes a plain function pointer as a category filter, with no place for context, so the filter
// to chain to and the caught lines live in globals. goneLoadsStillLog() is the test that installs
// and removes them.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

// Installing a filter runs it at once over the categories that already exist, before
// installFilter() has returned the old one. During that first pass g_previousFilter can still be
// null, hence the check before chaining.
void supportLinesOn(QLoggingCategory *category) {
    if (g_previousFilter)
        g_previousFilter(category);
    // Done after the previous filter has run, because that filter may switch debug output off
    // again for this category. The names must be equal, so a category that merely begins the same
    // is left as it was.
    if (qstrcmp(category->categoryName(), "ostrel.support") == 0)
        category->setEnabled(QtDebugMsg, true);
}

// While this handler is installed it replaces the normal output: messages of other categories,
// warnings included, are dropped and not passed on. It should therefore stay installed only for
// the short stretch that needs it.
void catchSupportLine(QtMsgType, const QMessageLogContext &context, const QString &message) {
    if (context.category && qstrcmp(context.category, "ostrel.support") == 0)
        g_supportLines.append(message);
}

} // namespace

// Qt Test calls each private slot as a test, and once for each row of its _data function. Tests
// build their own SupportChatRig on the stack and share only the certificates made here. What
// outlives a rig is process-wide: the layout direction and the URL opener, which cleanup() resets,
// and the log filter and handler, which goneLoadsStillLog() restores itself.
class TestSupportChat : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();

    // Collects the replies in the order the service lists them. The result is a copy, so a test
    // can keep it and index into it while further requests arrive. An empty list is the proof used
    // for "nothing was sent", which holds only after the sending task has ended or the network is
    // idle.
    static QList<DevRequest> replies(const SupportChatRig &rig) {
        QList<DevRequest> found;
        for (const auto &r : rig.service->envelopedRequests())
            if (r.method == "POST" && r.path.endsWith(QLatin1String("/reply")))
                found.append(r);
        return found;
    }
    // Counts GETs of the conversation list since the service started. Tests take the number before
    // an action and compare it afterwards: a higher count shows that the page reloaded, an equal
    // one that it did not.
    static int conversationLoads(const SupportChatRig &rig) {
        int n = 0;
        for (const auto &r : rig.service->envelopedRequests())
            n += r.method == "GET" && r.path == kConversations ? 1 : 0;
        return n;
    }
    // Call this before pushing an event, so that there is a connection to carry it. It gives up
    // after 8 seconds and returns false, which callers turn into a failure with QVERIFY.
    static bool connectRealtime(SupportChatRig &rig) {
        return QTest::qWaitFor([&rig] { return rig.realtime->openConnections() > 0; }, 8000);
    }
    // The event names a bot and a conversation but carries no text, and its message_id of 77 is
    // not the 9999 that addCustomerMessage() stores. Text that a page shows after such an event
    // must therefore have come from a message load.
    static QJsonObject supportEvent(qint64 bot, qint64 conversation) {
        return {{QStringLiteral("type"), QStringLiteral("support_message")},
                {QStringLiteral("bot_id"), bot},
                {QStringLiteral("conversation_id"), conversation},
                {QStringLiteral("message_id"), 77}};
    }
    // A new customer message in a conversation of the dev service's data.
    static void addCustomerMessage(SupportChatRig &rig, qint64 conversationId, const QString &text) {
        // Changes only the service's data; the page learns of it through a pushed event or a
        // refresh. Edit first and push second, or the load that the event starts could still read
        // the old list. The message id is fixed, so a second call for the same conversation would
        // store a duplicate id.
        rig.api->editSupportSample([&](QList<QJsonObject> &, QList<QJsonObject> &conversations,
                                       QHash<qint64, QList<QJsonObject>> &messages) {
            for (auto &c : conversations)
                if (idOf(c) == conversationId) {
                    // A conversation without the field counts as 0 unread and becomes 1. One that
                    // starts with 1 unread ends with 2, the number the realtime tests expect.
                    c.insert(QStringLiteral("unread_count"),
                             c.value(QLatin1String("unread_count")).toInteger() + 1);
                    c.insert(QStringLiteral("last_message_text"), text);
                }
            // The index operator creates the list if the conversation had no messages. It does not
            // depend on the loop above, so an unknown id would still get a message but no unread
            // count.
            messages[conversationId].append({{QStringLiteral("id"), 9999},
                                             {QStringLiteral("direction"), QStringLiteral("inbound")},
                                             {QStringLiteral("text"), text}});
        });
    }

private Q_SLOTS:
    // Runs once before the tests. The tests of font sizes and colours read what the application
    // theme sets, and the Chinese texts need a font with glyphs before their painted extent can be
    // measured.
    void initTestCase() {
        applyAppTheme(*qApp);
        ensureCjkFonts();
    }
    // Runs after each test and each data row, also after a failed one. The openers that tests
    // install capture local lists by reference, so an opener left in place would write to a list
    // that no longer exists. A right-to-left direction left behind would mirror the next test's
    // page.
    void cleanup() {
        setReaderUrlOpener({});
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // A tap on a photo opens its preview where the photo is painted, which
    // in right to left is the other side of the chat; Escape closes it.
    void photoOpensWhereItIsPainted_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("ltr") << false;
        QTest::newRow("rtl") << true;
    }
    void photoOpensWhereItIsPainted() {
        QFETCH(bool, rightToLeft);
        // Set before the rig is built, so that the widgets are created in this direction and do
        // not have to change to it later.
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), rightToLeft ? "ar" : "en"));
        QVERIFY(rig.waitLoaded());
        SupportMessageView *view = rig.page->messageView();
        SupportMessageModel *model = view->messageModel();
        int row = -1;
        // Takes the first photo that the customer sent without a caption; the loop ends once row
        // is set. An outbound photo would stand on the other side and turn the comparison of sides
        // below around.
        for (int i = 0; i < model->rowCount() && row < 0; ++i)
            if (normalizedSupportMediaType(model->message(i).mediaType()) == u"photo" &&
                model->message(i).text().isEmpty() && !model->message(i).isOutbound())
                row = i;
        QVERIFY(row >= 0);
        // Brings the row into the viewport so that it is painted, which is what makes its picture
        // load.
        view->scrollTo(model->index(row), QAbstractItemView::PositionAtCenter);
        // Shown, its picture loads and the rows settle around it.
        const QString url = view->messageDelegate()->layoutFor(*model, row).mediaUrl;
        QTRY_COMPARE(rig.page->images().peekState(url), SupportMediaImages::State::ready);
        // Positions are only worth reading once nothing moves. Animations with a loop count of -1
        // run for ever, as a spinner does, and are left out because waiting for them would never
        // end.
        QVERIFY(QTest::qWaitFor([view] {
            const auto animations = view->findChildren<QVariantAnimation *>();
            return std::none_of(animations.begin(), animations.end(), [](const QVariantAnimation *a) {
                return a->state() == QAbstractAnimation::Running && a->loopCount() != -1;
            });
        }));
        drainEvents();
        // The rows may have changed height while the picture loaded, so the photo may have moved
        // since the first scroll. The immediate repaint makes the geometry read below that of the
        // rows as they now stand.
        view->scrollTo(model->index(row), QAbstractItemView::PositionAtCenter);
        view->viewport()->repaint();
        const SupportBubbleLayout &l = view->messageDelegate()->layoutFor(*model, row);
        const QRect rect = view->visualRect(model->index(row));
        // The customer's photo stands at the interface's start.
        const qreal middle = view->viewport()->width() / 2.0;
        // Both sides are booleans: in left to right the bubble's centre is left of the middle,
        // giving false and false; in right to left it is beyond it, giving true and true.
        QCOMPARE(l.bubble.center().x() > middle, rightToLeft);
        // Three coordinate systems are added up: the row in the viewport, the bubble in the row
        // and the media in the bubble. With a row at (0, 200), a bubble at (16, 8) and a media
        // centre at (120, 90), the tap goes to (136, 298).
        const QPoint photo = (QPointF(rect.topLeft()) + l.bubble.topLeft() + l.mediaRect.center()).toPoint();
        int hitRow = -1;
        QCOMPARE(view->hitAt(photo, &hitRow), SupportMessageView::Hit::visual);
        QCOMPARE(hitRow, row);
        // The mirror image of the tap within the viewport: at a width of 800, x = 136 becomes 663.
        // A page that painted on one side and tested hits on the other would react here.
        const QPoint otherSide(view->viewport()->width() - 1 - photo.x(), photo.y());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, otherSide);
        // Gives a preview wrongly opened by the tap time to load and appear, so that the absence
        // checked next means something.
        QVERIFY(waitNetworkIdle(*rig.controller));
        QVERIFY(!rig.window->findChild<QWidget *>(QStringLiteral("supportImagePreviewPage")));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, photo);
        QTRY_VERIFY(rig.window->findChild<QWidget *>(QStringLiteral("supportImagePreviewPage")));
        // Escape closes it, as it does every viewer.
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        // Sent to the window and not to the preview widget, so the key takes the route of a real
        // key press. That route needs an active window, which is why the test waits for one first.
        QTest::keyClick(rig.window->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.window->findChild<QWidget *>(QStringLiteral("supportImagePreviewPage")));
    }

    // The header's and the stats strip's texts start where the page reads
    // from, the Latin-only and Chinese ones included: their painted text
    // touches the start edge of the label and ends well before the other.
    void headerTextsStartAtTheInterfaceStart_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("en") << "en" << false;
        QTest::newRow("ar") << "ar" << true;
        QTest::newRow("he") << "he" << true;
    }
    void headerTextsStartAtTheInterfaceStart() {
        QFETCH(QString, locale);
        QFETCH(bool, rightToLeft);
        // The direction is set by hand as well as the locale, because the two are separate
        // settings in Qt and the rig is given only the locale.
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), locale));
        QVERIFY(rig.waitLoaded());
        // This label is looked up by its text and the others by object name, so changing the
        // wording breaks the lookup. The QVERIFY after the loop catches that before the pointer is
        // used.
        QLabel *eyebrow = nullptr;
        for (QLabel *label : rig.page->findChildren<QLabel *>())
            if (label->text() == u"CUSTOMER CHAT")
                eyebrow = label;
        QVERIFY(eyebrow);
        QList<QLabel *> labels{eyebrow};
        for (const char *name :
             {"supportDesktopTitle", "supportDesktopBotLabel", "supportSummaryName", "supportSummaryLine",
              "supportStatChats", "supportStatUnread", "supportChatName", "supportChatLabel"})
            labels.append(rig.find<QLabel>(QLatin1String(name)));
        // The label holds the name wrapped by isolatedName(), not the bare name. The wrapping
        // keeps the direction of the name from mixing with that of the text around it.
        QCOMPARE(rig.find<QLabel>("supportDesktopBotLabel")->text(),
                 isolatedName(QStringLiteral("@demo_support_bot")));
        for (QLabel *label : std::as_const(labels)) {
            QVERIFY(label && label->isVisible());
            // The next line rejects a label with nothing painted, whose span comes back inverted,
            // before its numbers are used as distances.
            const auto [left, right] = inkSpan(label);
            QVERIFY2(right > left, qPrintable(label->objectName()));
            // Turns left and right into the gaps at the reading start and the reading end. A label
            // 200 wide with ink from 2 to 80 has a start of 2 and an end of 119 in left to right.
            // In right to left the same ink gives 119 and 2, and fails.
            const int start = rightToLeft ? label->width() - 1 - right : left;
            const int end = rightToLeft ? left : label->width() - 1 - right;
            // Three pixels allow for the space a font leaves beside a glyph. The gap of more than
            // 8 at the end shows that the label is wider than its text; a label that fits its text
            // tightly would touch both edges and prove nothing about alignment.
            QVERIFY2(start <= 3 && end > 8,
                     qPrintable(QStringLiteral("%1 \"%2\": painted from %3 to %4 of %5")
                                    .arg(label->objectName(), label->text())
                                    .arg(left)
                                    .arg(right)
                                    .arg(label->width())));
        }
    }

    // The page's texts take their looks from the application style sheet by
    // the variant each label carries; the chat's name is larger on a phone,
    // and back again when the window widens.
    void textsTakeTheirLooks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("color");
        const QColor ink(0x111827);
        const QColor meta(0x8A96A3);
        const QColor note(0x667085);
        QTest::newRow("page title") << "supportDesktopTitle" << 22 << true << ink;
        QTest::newRow("bot label") << "supportDesktopBotLabel" << 13 << false << note;
        QTest::newRow("summary name") << "supportSummaryName" << 16 << true << ink;
        QTest::newRow("summary line") << "supportSummaryLine" << 12 << false << meta;
        QTest::newRow("stat value") << "supportStatUnread" << 16 << true << ink;
        QTest::newRow("chat name") << "supportChatName" << 15 << true << ink;
        QTest::newRow("chat label") << "supportChatLabel" << 12 << false << meta;
        QTest::newRow("compact title") << "supportCompactTitle" << 18 << true << ink;
        QTest::newRow("compact line") << "supportCompactLine" << 12 << false << note;
    }
    // Reads the font and palette that the style sheet produced, not the variant property, so both
    // a missing variant and a changed rule fail here. Each row opens a page of its own at desktop
    // width, also for the two compact labels.
    void textsTakeTheirLooks() {
        QFETCH(QString, name);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(QColor, color);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900)));
        QVERIFY(rig.waitLoaded());
        auto *label = rig.find<QLabel>(name);
        QVERIFY(label);
        // A widget normally gets its style sheet look when it is first shown. A label that is
        // hidden at this width would otherwise still report the default font and colour.
        label->ensurePolished();
        QCOMPARE(label->font().pixelSize(), pixelSize);
        // Accepts bold or anything heavier, so the test does not depend on the exact weight. The
        // row's false means strictly lighter than bold.
        QCOMPARE(label->font().weight() >= QFont::Bold, bold);
        QCOMPARE(label->palette().color(label->foregroundRole()), color);
    }
    void chatNameGrowsOnAPhone() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900)));
        QVERIFY(rig.waitLoaded());
        auto *name = rig.find<QLabel>("supportChatName");
        QCOMPARE(name->font().pixelSize(), 15);
        rig.window->resize(420, 860);
        QTRY_VERIFY(!rig.page->desktopArrangement());
        // The narrow form shows one pane at a time, so the chat pane must be chosen before the
        // name can become visible there.
        rig.state().setMobilePane(SupportMobilePane::chat);
        QTRY_VERIFY(name->isVisible());
        QCOMPARE(name->font().pixelSize(), 16);
        // Going back shows that the larger size belongs to the arrangement and does not stick to
        // the label, which is the same object throughout.
        rig.window->resize(1440, 900);
        QTRY_VERIFY(rig.page->desktopArrangement());
        QCOMPARE(name->font().pixelSize(), 15);
    }

    // Toolkit, then bots and conversations together, then the first
    // conversation's messages, marked read.
    void bootstrapLoadsInOrder() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        const auto requests = rig.service->envelopedRequests();
        // For the toolkit the latest request is kept, for the other kinds the first. A list load
        // that comes after the last toolkit request therefore comes after each of them. The -1
        // stands for "not seen".
        int lastToolkit = -1;
        int bots = -1;
        int conversations = -1;
        int messages = -1;
        for (int i = 0; i < requests.size(); ++i) {
            const QString &path = requests.at(i).path;
            if (path.startsWith(QLatin1String("/api/v1/ostrel/me/telegram-")))
                lastToolkit = i;
            if (path == kBots && bots < 0)
                bots = i;
            if (path == kConversations && conversations < 0)
                conversations = i;
            if (path.endsWith(QLatin1String("/messages")) && messages < 0)
                messages = i;
        }
        // With this known, the comparisons that follow also prove that the other requests were
        // found: an index still at -1 cannot be greater than one that is at least 0. Bots and
        // conversations are not compared with each other, because they load together and may
        // arrive in either order.
        QVERIFY(lastToolkit >= 0);
        QVERIFY(bots > lastToolkit);
        QVERIFY(conversations > lastToolkit);
        QVERIFY(messages > bots && messages > conversations);
        // The target is searched because the path compared above does not show the query. A load
        // that the user sees leaves the parameter out, and the count checked below is then 0.
        QVERIFY(!requests.at(messages).target.contains("mark_read=false"));
        const SupportChatState &s = rig.state();
        QCOMPARE(s.bots().size(), 2);
        QCOMPARE(*s.selectedBotId(), s.bots().first().id());
        QCOMPARE(*s.selectedConversationId(), s._visibleConversations().first().id());
        QCOMPARE(s._visibleConversations().first().unreadCount(), 0);
        QVERIFY(s.messages().size() > 10);
        QVERIFY(s._accountForBot(s.bots().first()).has_value());
    }

    // A failed toolkit load no longer leaves the page in its spinner.
    void toolkitFailureStillLoadsLists() {
        SupportChatRig rig;
        // Uses setUp() and the separate steps instead of open(), so that the faults are queued
        // before anything is signed in or loaded.
        QVERIFY(rig.setUp(m_certificates));
        const DevReply failure = DevReply::json({{QStringLiteral("error"), QStringLiteral("服务繁忙")}}, 503);
        // Queued several times so that a repeated request for the same path can fail as well and
        // the page does not recover through it.
        for (int i = 0; i < 4; ++i)
            rig.service->queueFaultFor("GET", QStringLiteral("/api/v1/ostrel/me/telegram-apis"), failure);
        rig.signIn();
        rig.showPage();
        QVERIFY(rig.waitLoaded());
        QCOMPARE(rig.state().bots().size(), 2);
        QVERIFY(!rig.state().messages().isEmpty());
        // The button is disabled for a guest page; here it being enabled shows that the page is
        // usable and the user can try the load again.
        QVERIFY(rig.find<QToolButton>("supportHeaderRefreshButton")->isEnabled());
    }

    // Goes through the three outcomes of a refresh on one page. A selection that still exists is
    // kept, a vanished conversation is cleared without a replacement, and a vanished bot makes the
    // page start again from the first one. Each step builds on the selection the previous one
    // left, so their order matters.
    void pickingRules() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        SupportChatState &s = rig.state();
        const qint64 firstBot = s.bots().at(0).id();
        const qint64 secondBot = s.bots().at(1).id();
        const qint64 lin = s._visibleConversations().at(0).id();
        const qint64 chen = s._visibleConversations().at(1).id();
        // Kept: the same bot and conversation stay selected.
        awaitSync(s._refresh());
        QCOMPARE(*s.selectedConversationId(), lin);
        // The selected conversation leaves the bot: cleared, no other picked.
        s._selectConversation(chen);
        // Selecting starts the message load without waiting for it. The wait ends that load first,
        // so that the refresh is tested alone.
        QVERIFY(rig.waitLoaded());
        // The change is made only in the service's data, so the page still shows the conversation
        // as selected until the refresh brings a list without it.
        rig.api->editSupportSample([chen](QList<QJsonObject> &, QList<QJsonObject> &conversations, auto &) {
            conversations.removeIf([chen](const QJsonObject &c) { return idOf(c) == chen; });
        });
        awaitSync(s._refresh());
        // The bot must stay although its conversation went. Jumping to another customer unasked
        // could put a reply in front of the wrong person.
        QCOMPARE(*s.selectedBotId(), firstBot);
        QVERIFY(!s.selectedConversationId());
        QVERIFY(s.messages().isEmpty());
        // The selected bot disappears: the first bot and its first conversation.
        s._selectBot(secondBot);
        QVERIFY(rig.waitLoaded());
        QCOMPARE(*s.selectedBotId(), secondBot);
        rig.api->editSupportSample([secondBot](QList<QJsonObject> &bots, auto &, auto &) {
            bots.removeIf([secondBot](const QJsonObject &b) { return idOf(b) == secondBot; });
        });
        awaitSync(s._refresh());
        QVERIFY(rig.waitLoaded());
        QCOMPARE(*s.selectedBotId(), firstBot);
        // The second conversation was removed earlier in the test, but the first one was not, so
        // the restart lands on the same conversation as the initial load.
        QCOMPARE(*s.selectedConversationId(), lin);
        QVERIFY(!s.messages().isEmpty());
    }

    // Selecting A, then B before A's answer: only B's messages are shown,
    // and nothing of A stands under B meanwhile.
    void lateAnswersDropped() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        // Loads left over from opening must be finished first, so that the earlier list of
        // messages copied below is final and the only load in flight is the one this test holds
        // back.
        QVERIFY(waitNetworkIdle(*rig.controller));
        SupportChatState &s = rig.state();
        const qint64 chen = s._visibleConversations().at(1).id();
        const qint64 quiet = s._visibleConversations().at(2).id();
        const QList<ChannelSupportMessage> before = s.messages();
        QVERIFY(!before.isEmpty());
        // Eight seconds is longer than the steps in between normally take, so the answer comes
        // late by design. answerDelayedNow() releases it early and the test does not have to sit
        // the delay out.
        rig.service->queueHeadDelayFor(
            QByteArray("GET"),
            QStringLiteral("/api/v1/channels/support/conversations/%1/messages").arg(quiet),
            std::chrono::milliseconds(8000));
        s._selectConversation(quiet);
        // The previous messages stay until an answer for the new one comes.
        QCOMPARE(s.messages().size(), before.size());
        QCOMPARE(s.messages().first().text(), before.first().text());
        // The service holds the answer once it has the request.
        const QString quietPath =
            QStringLiteral("/api/v1/channels/support/conversations/%1/messages").arg(quiet);
        // Without this wait the second selection could be made before the first request had
        // reached the service, and there might be no late answer to drop.
        QTRY_VERIFY(std::any_of(rig.service->requests().begin(), rig.service->requests().end(),
                                [&](const DevRequest &r) { return r.path == quietPath; }));
        s._selectConversation(chen);
        QTRY_COMPARE_WITH_TIMEOUT(s.messages().size(), 1, 5000);
        // One flag for all visible loads: the first to end clears it while
        // the held one still runs.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loadingMessages(), 5000);
        // The late answer arrives and is dropped.
        rig.service->answerDelayedNow();
        // Lets the late answer arrive and be handled. Checking straight after the release would
        // pass even if the page stored it a moment later.
        QVERIFY(waitNetworkIdle(*rig.controller));
        QCOMPARE(*s.selectedConversationId(), chen);
        QCOMPARE(s.messages().size(), 1);
        QCOMPARE(s.messages().first().text(), QStringLiteral("订单什么时候发货？"));
    }

    // A refresh or a message load whose page goes while it waits still
    // writes its lines to the end, naming the page's last selection.
    void goneLoadsStillLog_data() {
        QTest::addColumn<bool>("refresh");
        QTest::newRow("message load") << false;
        QTest::newRow("refresh") << true;
    }
    void goneLoadsStillLog() {
        QFETCH(bool, refresh);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        QVERIFY(waitNetworkIdle(*rig.controller));
        SupportChatState &s = rig.state();
        // The numbers for the expected log lines are copied out while the page exists. Nothing may
        // read s after the page has been deleted below.
        const qint64 bot = *s.selectedBotId();
        const qint64 selected = *s.selectedConversationId();
        const qint64 shown = s.messages().size();
        const qint64 quiet = s._visibleConversations().at(2).id();
        const QString held =
            refresh ? kBots : QStringLiteral("/api/v1/channels/support/conversations/%1/messages").arg(quiet);
        // Holds back the bot list for a refresh and the messages of another conversation for a
        // message load, so that the page goes away while exactly this answer is awaited.
        rig.service->queueHeadDelayFor(QByteArray("GET"), held, std::chrono::milliseconds(8000));
        // Started in the background and not awaited: the test has to go on and delete the page
        // while the task is suspended.
        if (refresh)
            runTask(&s, s._refresh(), "test");
        else
            runTask(&s, s._loadMessages(quiet), "test");
        QTRY_VERIFY(std::any_of(rig.service->requests().begin(), rig.service->requests().end(),
                                [&](const DevRequest &r) { return r.path == held; }));
        // Catching starts only after the request is with the service, so the lines collected are
        // those written from here to the end of the load. The list is emptied first because it is
        // a global and still holds the previous row's lines.
        g_supportLines.clear();
        g_previousFilter = QLoggingCategory::installFilter(supportLinesOn);
        const QtMessageHandler previous = qInstallMessageHandler(catchSupportLine);
        // Deleted at once and not with deleteLater(), so that the page is certainly gone before
        // the answer is released. The rig's pointer is cleared so that it does not keep pointing
        // at the deleted page.
        delete rig.page;
        rig.page = nullptr;
        rig.service->answerDelayedNow();
        // Both lines report the numbers of the old selection. For the message load that means the
        // count of messages shown before, not the count in the late answer, because that answer is
        // not stored.
        const QString done =
            refresh ? QStringLiteral("[channel-support] refresh done silent=false selected_bot=%1 "
                                     "selected_conversation=%2 messages=%3")
                          .arg(bot)
                          .arg(selected)
                          .arg(shown)
                    : QStringLiteral("[channel-support] load_messages done conversation_id=%1 "
                                     "messages=%2")
                          .arg(quiet)
                          .arg(shown);
        // Only the part before the first "=" is waited for, such as "[channel-support] refresh
        // done silent". A final line with wrong values still ends the wait, and the exact check
        // below then fails with the caught lines in its output, not with a bare timeout.
        const bool written = QTest::qWaitFor(
            [&] {
                return std::any_of(g_supportLines.begin(), g_supportLines.end(), [&](const QString &line) {
                    return line.startsWith(done.section(u'=', 0, 0));
                });
            },
            30000);
        // Both are restored before the first QVERIFY2, because a failing check returns from the
        // function at once. Left installed, the handler would swallow the output of later tests,
        // and the next installation would return this same filter as its predecessor, which would
        // then call itself.
        qInstallMessageHandler(previous);
        QLoggingCategory::installFilter(g_previousFilter);
        const QString all = g_supportLines.join(u'\n');
        QVERIFY2(written, qPrintable(all));
        if (refresh) {
            QVERIFY2(all.contains(done), qPrintable(all));
            // Nothing of the gone page is stored or loaded.
            QVERIFY(!all.contains(QStringLiteral("refresh loaded")));
        } else {
            // The selected value is the conversation that was open before, since loading the
            // messages of another conversation directly does not change the selection.
            QVERIFY2(all.contains(QStringLiteral("[channel-support] load_messages ignored conversation_id=%1 "
                                                 "mounted=false selected=%2")
                                      .arg(quiet)
                                      .arg(selected)),
                     qPrintable(all));
            QVERIFY2(all.contains(done), qPrintable(all));
        }
    }

    // With a conversation open, an event for another bot moves the page to
    // that bot and its conversation and loads it unread. The reply being
    // typed stays with its own customer: the other conversation shows its
    // own empty draft, and the reply comes back, and is sent, where it was
    // typed.
    void realtimeEventForAnotherBotSwitches() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        QVERIFY(connectRealtime(rig));
        SupportChatState &s = rig.state();
        const qint64 firstBot = *s.selectedBotId();
        const qint64 otherBot = s.bots().at(1).id();
        QVERIFY(s.selectedConversationId());
        const qint64 opened = *s.selectedConversationId();
        // Looked up by bot and not by position. If the bot had no conversation the id would stay
        // 0, and the waits for it would have to fail or mean nothing.
        qint64 maria = 0;
        for (const auto &c : s.conversations())
            if (c.botId() == otherBot)
                maria = c.id();
        // A field can only get the keyboard focus in an active window, and the focus is part of
        // what this test checks after the switch.
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        QTRY_VERIFY(rig.page->composer());
        QPlainTextEdit *field = rig.page->composer()->field();
        field->setFocus();
        field->insertPlainText(QStringLiteral("正在回复"));
        addCustomerMessage(rig, maria, QStringLiteral("Hello?"));
        QVERIFY(rig.realtime->push(supportEvent(otherBot, maria)));
        // An optional may be empty for a moment while the page switches. value_or(0) lets the
        // check be repeated safely, where a dereference would be undefined.
        QTRY_COMPARE_WITH_TIMEOUT(s.selectedBotId().value_or(0), otherBot, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.selectedConversationId().value_or(0), maria, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.messages().size(), 2, 5000);
        QCOMPARE(s.messages().last().text(), QStringLiteral("Hello?"));
        // One unread message from the service's data plus the one added above. It would be 0 if
        // the load after the event had marked the conversation read.
        QCOMPARE(s._botUnread(otherBot), 2);
        QVERIFY(!s.loading());
        QCOMPARE(s.draftText(), QString());
        // The composer and its field are fetched again after the switch, because the earlier
        // pointer may belong to a composer that is no longer in use.
        QTRY_VERIFY(rig.page->composer());
        field = rig.page->composer()->field();
        QCOMPARE(field->toPlainText(), QString());
        // The field must not keep the focus. The user was typing to another customer, and keys
        // still on their way would otherwise go to the one the event brought up.
        QVERIFY(!field->hasFocus());
        QTest::keyClick(field, Qt::Key_Return);
        // Gives a reply wrongly sent by the Return key time to reach the service before the count
        // of 0 is checked.
        QVERIFY(waitNetworkIdle(*rig.controller));
        QCOMPARE(replies(rig).size(), 0);

        s._selectBot(firstBot);
        // No wait is needed here: selecting a bot picks its conversation within the call, and it
        // is the one that was open before, not just the bot's first.
        QCOMPARE(*s.selectedConversationId(), opened);
        QTRY_VERIFY(rig.page->composer());
        field = rig.page->composer()->field();
        QCOMPARE(field->toPlainText(), QStringLiteral("正在回复"));
        field->setFocus();
        // Sent as key events and not set as text, so this also shows that the restored draft can
        // be typed into and that the cursor stands at its end.
        QTest::keyClicks(field, QStringLiteral(" ok"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(replies(rig).size(), 1);
        QCOMPARE(replies(rig).first().path, kConversations + QStringLiteral("/%1/reply").arg(opened));
        QCOMPARE(replies(rig).first().json().value(QLatin1String("text")).toString(),
                 QStringLiteral("正在回复 ok"));
        QTRY_VERIFY(!s.busy());
        QVERIFY(s.draftText().isEmpty());
    }

    // A file goes to the conversation it was sent from, with the caption
    // typed there, also when an event moves the page on while it goes up;
    // only that conversation's draft is cleared.
    void uploadStaysWithItsConversation() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        QVERIFY(waitNetworkIdle(*rig.controller));
        QVERIFY(connectRealtime(rig));
        SupportChatState &s = rig.state();
        const qint64 firstBot = *s.selectedBotId();
        const qint64 opened = *s.selectedConversationId();
        const qint64 otherBot = s.bots().at(1).id();
        // Visits the other bot first to leave a draft there, then comes back. The two drafts
        // differ, so the end of the test can tell which one was cleared.
        s._selectBot(otherBot);
        const qint64 maria = *s.selectedConversationId();
        s.composer()->setPlainText(QStringLiteral("Maria 的草稿"));
        s._selectBot(firstBot);
        QCOMPARE(*s.selectedConversationId(), opened);
        s.composer()->setPlainText(QStringLiteral("请看附件"));
        // The two switches started loads of their own. They must end before the event below, whose
        // effect is the one being measured.
        QVERIFY(waitNetworkIdle(*rig.controller));
        rig.service->queueHeadDelayFor(QByteArray("POST"), QStringLiteral("/api/v1/channels/uploads"),
                                       std::chrono::milliseconds(8000));
        bool done = false;
        // A coroutine lambda reaches its captures through the closure object, so the closure has
        // to live as long as the coroutine. It is kept in a named variable and not called as a
        // temporary for that reason.
        auto run = [&]() -> QCoro::Task<> {
            co_await s._uploadAndSend(QByteArray("png"), QStringLiteral("a.png"), QStringLiteral("photo"));
            done = true;
        };
        // A QCoro task starts running when it is called, so the upload is on its way after this
        // line. The task object is kept until the test ends.
        auto task = run();
        // The event must come while the upload is under way. Pushed earlier, it could move the
        // page on before the upload had noted which conversation and caption it belongs to.
        QTRY_VERIFY(std::any_of(rig.service->requests().begin(), rig.service->requests().end(),
                                [](const DevRequest &r) { return r.path == u"/api/v1/channels/uploads"; }));
        QVERIFY(rig.realtime->push(supportEvent(otherBot, maria)));
        QTRY_COMPARE_WITH_TIMEOUT(s.selectedConversationId().value_or(0), maria, 5000);
        QCOMPARE(s.draftText(), QStringLiteral("Maria 的草稿"));
        rig.service->answerDelayedNow();
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        // The reply is checked for both parts: the path has to name the conversation left behind,
        // and the text has to be its caption, not the draft now on screen.
        const auto sent = replies(rig);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().path, kConversations + QStringLiteral("/%1/reply").arg(opened));
        QCOMPARE(sent.first().json().value(QLatin1String("text")).toString(), QStringLiteral("请看附件"));
        QCOMPARE(s.draftText(), QStringLiteral("Maria 的草稿"));
        s._selectBot(firstBot);
        QCOMPARE(s.draftText(), QString());
    }

    // An event for another conversation of the selected bot selects it and
    // loads its messages without marking them read.
    void realtimeEventSelectsItsConversation() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        QVERIFY(connectRealtime(rig));
        SupportChatState &s = rig.state();
        // A copy, taken before the message is added. Its unread count stays at the old value and
        // serves as the base for the comparison after the event.
        const ChannelSupportConversation chen = s._visibleConversations().at(1);
        QVERIFY(s.selectedConversationId() != chen.id());
        addCustomerMessage(rig, chen.id(), QStringLiteral("还在吗？"));
        QVERIFY(rig.realtime->push(supportEvent(chen.botId(), chen.id())));
        QTRY_COMPARE_WITH_TIMEOUT(s.selectedConversationId().value_or(0), chen.id(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.messages().size(), 2, 5000);
        QCOMPARE(s.messages().last().text(), QStringLiteral("还在吗？"));
        QCOMPARE(s._selectedConversation()->unreadCount(), chen.unreadCount() + 1);
        const QString path = kConversations + QStringLiteral("/%1/messages").arg(chen.id());
        // The loop checks only the requests it finds, so it would pass with none at all. The flag
        // makes sure that at least one load of this conversation took place.
        bool loaded = false;
        for (const auto &r : rig.service->envelopedRequests())
            if (r.path == path) {
                loaded = true;
                QVERIFY(r.target.contains("mark_read=false"));
            }
        QVERIFY(loaded);
    }

    // With nothing open, an event moves the page to its bot and conversation
    // and loads it without marking it read.
    void realtimeEventWithoutSelectionSwitches() {
        SupportChatRig rig;
        QVERIFY(rig.setUp(m_certificates));
        rig.signIn();
        qint64 firstBot = 0;
        // Done before the page is made, so that its very first load finds the first bot without
        // conversations. The page then selects that bot and no conversation, which is the starting
        // point this test needs.
        rig.api->editSupportSample(
            [&firstBot](QList<QJsonObject> &bots, QList<QJsonObject> &conversations, auto &) {
                firstBot = idOf(bots.first());
                // The inner lambda captures the id by value, although the outer one holds it by
                // reference to hand it back to the test.
                conversations.removeIf([firstBot](const QJsonObject &c) {
                    return c.value(QLatin1String("bot_id")).toInteger() == firstBot;
                });
            });
        rig.showPage();
        QVERIFY(rig.waitLoaded());
        QVERIFY(connectRealtime(rig));
        SupportChatState &s = rig.state();
        QCOMPARE(*s.selectedBotId(), firstBot);
        QVERIFY(!s.selectedConversationId());
        const qint64 otherBot = s.bots().at(1).id();
        // The first conversation left must belong to another bot, since those of the first bot
        // were just removed.
        const qint64 maria = s.conversations().first().id();
        addCustomerMessage(rig, maria, QStringLiteral("Hello?"));
        QVERIFY(rig.realtime->push(supportEvent(otherBot, maria)));
        QTRY_COMPARE_WITH_TIMEOUT(s.selectedConversationId().value_or(0), maria, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.messages().size(), 2, 5000);
        QCOMPARE(*s.selectedBotId(), otherBot);
        QCOMPARE(s._selectedConversation()->unreadCount(), 2);
        // Nothing was open before the event, so there is no ordinary load to leave out. Each
        // message load of this page has to carry the parameter.
        for (const auto &r : rig.service->envelopedRequests())
            if (r.path.endsWith(QLatin1String("/messages")))
                QVERIFY(r.target.contains("mark_read=false"));
    }

    // A page made while nobody was signed in loads when the user signs in,
    // but reacts to pushed support messages only once it is made anew.
    void pageMadeAsGuestIgnoresEvents() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, false));
        QVERIFY(!rig.state().loading());
        // Whether the page follows events is settled when it is made. The checks here and after
        // setParameters() show that signing in later does not change it.
        QVERIFY(!rig.state().following());
        rig.signIn();
        rig.page->setParameters(false, true);
        QVERIFY(!rig.state().following());
        QVERIFY(rig.waitLoaded());
        QVERIFY(connectRealtime(rig));
        SupportChatState &s = rig.state();
        const qint64 firstBot = *s.selectedBotId();
        const qint64 otherBot = s.bots().at(1).id();
        const qint64 opened = *s.selectedConversationId();
        qint64 maria = 0;
        for (const auto &c : s.conversations())
            if (c.botId() == otherBot)
                maria = c.id();
        // The counter belongs to the controller and not to the page, so it rises even when the
        // page ignores the event. Waiting for it proves that the event arrived; without it the
        // unchanged selection could just mean that the event was still on its way.
        const int revision = rig.controller->supportState().supportRevision();
        QVERIFY(rig.realtime->push(supportEvent(otherBot, maria)));
        // A following page would have moved to the other bot within the same
        // notification that counted the event.
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller->supportState().supportRevision(), revision + 1, 5000);
        QCOMPARE(*s.selectedBotId(), firstBot);
        QCOMPARE(*s.selectedConversationId(), opened);
        // The page made anew follows.
        rig.showPage();
        QVERIFY(rig.waitLoaded());
        // From here rig.state() is asked each time, because s still refers to the state of the
        // page that was replaced.
        QVERIFY(rig.state().following());
        QVERIFY(rig.realtime->push(supportEvent(otherBot, maria)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.state().selectedBotId().value_or(0), otherBot, 5000);
    }

    // Text of nothing but spaces and line breaks is dropped without a request. Other text is sent
    // with the white space at both ends removed, and the draft is cleared once the reply went out.
    // The message then appears in the list as an outbound one.
    void sendsTrimmedText() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        SupportChatState &s = rig.state();
        s.composer()->setPlainText(QStringLiteral("  \n  "));
        awaitSync(s._sendMessage());
        QCOMPARE(replies(rig).size(), 0);
        s.composer()->setPlainText(QStringLiteral("  你好，已发货  "));
        awaitSync(s._sendMessage());
        const auto sent = replies(rig);
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().json();
        QCOMPARE(body.value(QLatin1String("text")).toString(), QStringLiteral("你好，已发货"));
        // A plain text reply leaves the media fields out altogether, where sendsMedia() expects
        // them filled in.
        QVERIFY(!body.contains(QLatin1String("media_url")));
        QVERIFY(s.draftText().isEmpty());
        QVERIFY(!s.busy());
        QCOMPARE(s.messages().last().text(), QStringLiteral("你好，已发货"));
        QVERIFY(s.messages().last().isOutbound());
    }

    // The draft is cleared only by a reply that succeeded. After a refusal the text stays for
    // another try, the busy flag is released and a toast tells the user.
    void sendsTextAfterFailureKeepsDraft() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        SupportChatState &s = rig.state();
        const qint64 id = *s.selectedConversationId();
        rig.service->queueFaultFor(
            "POST", kConversations + QStringLiteral("/%1/reply").arg(id),
            DevReply::json({{QStringLiteral("error"), QStringLiteral("客户已屏蔽机器人。")}}, 400));
        s.composer()->setPlainText(QStringLiteral("稍等"));
        awaitSync(s._sendMessage());
        QCOMPARE(s.draftText(), QStringLiteral("稍等"));
        QVERIFY(!s.busy());
        QVERIFY(!toastText().isEmpty());
    }

    void sendsMedia_data() {
        // The kind is stored as an int and turned back into the enum in the test. For the file
        // tool the type follows from the name's ending, whatever its case: HEIC gives a photo, M4V
        // a video and PDF a document. The other two tools fix the type themselves. A name of
        // blanks becomes "file.bin".
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("photo") << int(SupportPickKind::image) << "shot.png"
                               << "photo"
                               << "shot.png";
        QTest::newRow("video") << int(SupportPickKind::video) << "clip.mp4"
                               << "video"
                               << "clip.mp4";
        QTest::newRow("file pdf") << int(SupportPickKind::file) << "Report.PDF"
                                  << "document"
                                  << "Report.PDF";
        QTest::newRow("file heic") << int(SupportPickKind::file) << "IMG_1.HEIC"
                                   << "photo"
                                   << "IMG_1.HEIC";
        QTest::newRow("file m4v") << int(SupportPickKind::file) << "clip.M4V"
                                  << "video"
                                  << "clip.M4V";
        QTest::newRow("file no name") << int(SupportPickKind::file) << "   "
                                      << "document"
                                      << "file.bin";
    }
    void sendsMedia() {
        QFETCH(int, kind);
        QFETCH(QString, picked);
        QFETCH(QString, type);
        QFETCH(QString, name);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        SupportChatState &s = rig.state();
        s.composer()->setPlainText(QStringLiteral(" 请看 "));
        // A picture or a video by content for those tools.
        QByteArray bytes("media bytes");
        // The length is given because the second literal contains zero bytes, at which a
        // QByteArray made from the bare pointer would stop. Its 24 bytes are 4 for the size, 8 for
        // "ftypmp42", 4 zeros and 8 for "mp42isom", and 24 is the 0x18 in the size. The file tool
        // gets the plain bytes, since it goes by the name.
        if (kind == int(SupportPickKind::image))
            bytes.prepend(QByteArray("\x89PNG\r\n\x1a\n", 8));
        else if (kind == int(SupportPickKind::video))
            bytes.prepend(QByteArray("\0\0\0\x18"
                                     "ftypmp42\0\0\0\0mp42isom",
                                     24));
        awaitSync(s.sendPicked(SupportPickKind(kind), SupportPickedFile{picked, bytes}));
        QCOMPARE(rig.api->uploadNames().size(), 1);
        // The name is checked twice, here as the upload carried it and below in the reply. The
        // case of its ending has to survive in both.
        QCOMPARE(rig.api->uploadNames().last(), name);
        QCOMPARE(rig.api->uploads().last(), bytes);
        const auto sent = replies(rig);
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().json();
        QCOMPARE(body.value(QLatin1String("text")).toString(), QStringLiteral("请看"));
        QCOMPARE(body.value(QLatin1String("media_type")).toString(), type);
        // The upload answers with a path that has no host, and the reply passes it on as it is. It
        // ends in 1 because this is the first upload to this service.
        QCOMPARE(body.value(QLatin1String("media_url")).toString(),
                 QStringLiteral("/api/v1/channels/uploads/1"));
        QCOMPARE(body.value(QLatin1String("file_name")).toString(), name);
        QVERIFY(s.draftText().isEmpty());
        QVERIFY(!s.busy());
    }

    // The upload limit is inclusive: 52,428,800 bytes go, one more does not.
    void uploadLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        // 50 × 1024 × 1024 = 52,428,800. The two rows differ by a single byte, so a comparison
        // that shuts out the limit itself fails the first one.
        QTest::newRow("exactly 50 MiB") << qint64(52428800) << true;
        QTest::newRow("one byte more") << qint64(52428801) << false;
    }
    void uploadLimit() {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        // Given two minutes because the row at the limit really sends 50 MiB through the service,
        // which can be slow on a busy machine.
        awaitSync(rig.state()._uploadAndSend(QByteArray(size, 'x'), QStringLiteral("big.bin"),
                                             QStringLiteral("document")),
                  std::chrono::seconds(120));
        // The oversized file must not even reach the upload address: it is refused before anything
        // is sent, and so no reply follows either.
        QCOMPARE(rig.api->uploads().size(), sent ? 1 : 0);
        QCOMPARE(replies(rig).size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(rig.api->uploads().first().size(), size);
        else
            QCOMPARE(toastText(), QStringLiteral("File must be under 50MB."));
    }

    // An empty picture is dropped without a word, an empty file with a message. The silent case
    // comes first, because a toast left by another case would still be there when its absence is
    // checked.
    void emptyPicks() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        SupportChatState &s = rig.state();
        const SupportPickedFile empty{QStringLiteral("empty.png"), QByteArray()};
        awaitSync(s.sendPicked(SupportPickKind::image, empty));
        QVERIFY(toastText().isEmpty());
        awaitSync(s.sendPicked(SupportPickKind::file, empty));
        QCOMPARE(toastText(), QStringLiteral("Unable to read the selected file."));
        QCOMPARE(rig.api->uploads().size(), 0);
        // Too large to read at all: the same message as an oversized upload.
        awaitSync(
            s.sendPicked(SupportPickKind::video, SupportPickedFile{QStringLiteral("huge.mkv"), {}, true}));
        // The bytes are empty here as well, and only the last field, set to true, marks the file
        // as too large. The size message shows that this mark is looked at before the emptiness.
        QCOMPARE(toastText(), QStringLiteral("File must be under 50MB."));
    }

    // Two uploads at once: the first to end leaves the other's busy flags
    // and anything typed since alone.
    void twoUploadsAtOnce() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        // Other loads have to be over first, so that the order of the two uploads is the only
        // thing in play.
        QVERIFY(waitNetworkIdle(*rig.controller));
        SupportChatState &s = rig.state();
        s.composer()->setPlainText(QStringLiteral("caption"));
        // The slow answer is held long enough that the fast upload ends first
        // also on a loaded machine under the sanitizers.
        rig.service->queueHeadDelayFor(QByteArray("POST"), QStringLiteral("/api/v1/channels/uploads"),
                                       std::chrono::milliseconds(8000));
        bool slowDone = false;
        bool fastDone = false;
        auto slow = [&]() -> QCoro::Task<> {
            co_await s._uploadAndSend(QByteArray("slow"), QStringLiteral("slow.png"),
                                      QStringLiteral("photo"));
            slowDone = true;
        };
        auto fast = [&]() -> QCoro::Task<> {
            co_await s._uploadAndSend(QByteArray("fast"), QStringLiteral("fast.png"),
                                      QStringLiteral("photo"));
            fastDone = true;
        };
        auto first = slow();
        // The slow one reaches the service first, so that its answer is the held one.
        QTRY_VERIFY(std::any_of(rig.service->requests().begin(), rig.service->requests().end(),
                                [](const DevRequest &r) { return r.path == u"/api/v1/channels/uploads"; }));
        // Only one delay was queued and the slow upload has used it up, so this one is answered at
        // once.
        auto second = fast();
        // The limit of 7 seconds is below the 8 of the delay. If it is met, the fast upload has
        // ended while the other was still held, and the next line confirms it.
        QTRY_VERIFY_WITH_TIMEOUT(fastDone, 7000);
        QVERIFY(!slowDone);
        // One pair of flags: the first upload to end clears both while the
        // other still runs.
        QVERIFY(!s.uploading());
        QVERIFY(!s.busy());
        s.composer()->setPlainText(QStringLiteral("typed since"));
        rig.service->answerDelayedNow();
        QTRY_VERIFY_WITH_TIMEOUT(slowDone, 20000);
        QVERIFY(!s.busy());
        // Each upload ends in a reply of its own; the overlap neither loses nor merges them.
        QCOMPARE(replies(rig).size(), 2);
        // What was typed during the upload leaves with the answer.
        QVERIFY(s.draftText().isEmpty());
    }

    // An upload with no progress for the stall limit is given up. The user gets a message, the
    // busy flag is released, and no reply is sent, as there is no media address to put in it.
    void stalledUploadGivesUp() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        QVERIFY(waitNetworkIdle(*rig.controller));
        // The limit is shortened to 300 ms and the answer held for 4 seconds. An end within 3
        // seconds can then only come from the limit, not from the late answer.
        rig.controller->supportState().setUploadStallLimitForTesting(std::chrono::milliseconds(300));
        rig.service->queueHeadDelayFor(QByteArray("POST"), QStringLiteral("/api/v1/channels/uploads"),
                                       std::chrono::milliseconds(4000));
        QElapsedTimer clock;
        clock.start();
        awaitSync(
            rig.state()._uploadAndSend(QByteArray("x"), QStringLiteral("a.png"), QStringLiteral("photo")));
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(!rig.state().busy());
        QCOMPARE(replies(rig).size(), 0);
        QCOMPARE(toastText(), QStringLiteral("The upload timed out. Check your network and try again."));
    }

    // While a file goes up the composer is busy, with no row of its own to
    // cancel the upload.
    void uploadShowsNoCancelRow() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        QVERIFY(waitNetworkIdle(*rig.controller));
        // Long enough to look at the composer in the meantime, and short enough to let run out, so
        // this test does not release the answer by hand.
        rig.service->queueHeadDelayFor(QByteArray("POST"), QStringLiteral("/api/v1/channels/uploads"),
                                       std::chrono::milliseconds(1500));
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await rig.state()._uploadAndSend(QByteArray("x"), QStringLiteral("a.png"),
                                                QStringLiteral("photo"));
            done = true;
        };
        auto task = run();
        QTRY_VERIFY(rig.state().uploading());
        SupportComposer *composer = rig.page->composer();
        QVERIFY(composer);
        QVERIFY(!composer->field()->isEnabled());
        // Searched for in the whole window and not just in the composer, so that a button placed
        // elsewhere would be found too.
        QVERIFY(!rig.window->findChild<QToolButton *>(QStringLiteral("supportCancelUploadButton")));
        // Checks by effect and not by name: whatever such a row were called, its text would stand
        // in a visible label.
        for (const QLabel *label : composer->findChildren<QLabel *>())
            QVERIFY2(!label->isVisible() || label->text().isEmpty(), qPrintable(label->text()));
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(replies(rig).size(), 1);
    }

    // Media and file addresses: only http and https reach the URL opener.
    void fileCardOpensOnlyWebAddresses() {
        SupportChatRig rig;
        QVERIFY(rig.setUp(m_certificates));
        rig.signIn();
        rig.api->editSupportSample(
            [](auto &, QList<QJsonObject> &conversations, QHash<qint64, QList<QJsonObject>> &messages) {
                // Replaces the whole list of the first conversation, so the rows used below are
                // known: 0 is the service's own file, 1 and 2 have schemes that must not be
                // opened, and 3 is a location.
                messages[idOf(conversations.first())] = {
                    {{QStringLiteral("direction"), QStringLiteral("inbound")},
                     {QStringLiteral("media_type"), QStringLiteral("document")},
                     {QStringLiteral("media_url"), QStringLiteral("/static/support/files/1")},
                     {QStringLiteral("file_name"), QStringLiteral("a.pdf")}},
                    {{QStringLiteral("direction"), QStringLiteral("inbound")},
                     {QStringLiteral("media_type"), QStringLiteral("document")},
                     {QStringLiteral("media_url"), QStringLiteral("javascript:alert(1)")},
                     {QStringLiteral("file_name"), QStringLiteral("b.pdf")}},
                    {{QStringLiteral("direction"), QStringLiteral("inbound")},
                     {QStringLiteral("media_type"), QStringLiteral("document")},
                     {QStringLiteral("media_url"), QStringLiteral("file:///etc/passwd")},
                     {QStringLiteral("file_name"), QStringLiteral("c.pdf")}},
                    {{QStringLiteral("direction"), QStringLiteral("inbound")},
                     {QStringLiteral("media_type"), QStringLiteral("location")},
                     {QStringLiteral("latitude"), 0},
                     {QStringLiteral("longitude"), 12.5}}};
            });
        rig.showPage();
        QVERIFY(rig.waitLoaded());
        QList<QUrl> opened;
        // Records each address and then reports failure. This lets one test see both what got
        // through to the opener and what the user is told when opening fails.
        setReaderUrlOpener([&opened](const QUrl &url) {
            opened.append(url);
            return false;
        });
        SupportMessageView *view = rig.page->messageView();
        // Sends the view's signal directly, so the test depends neither on where the cards are
        // painted nor on hit testing.
        for (int row = 0; row < 3; ++row)
            Q_EMIT view->mediaActivated(row, SupportMessageView::Hit::file);
        QCOMPARE(opened.size(), 1);
        // The stored address had no host; the service's base address was put in front of it before
        // the opener saw it.
        QCOMPARE(opened.first().toString(),
                 rig.client->baseUrl() + QStringLiteral("/static/support/files/1"));
        QCOMPARE(toastText(), QStringLiteral("Unable to open file"));
        Q_EMIT view->mediaActivated(3, SupportMessageView::Hit::location);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last().scheme(), QStringLiteral("https"));
        // The latitude of 0 is on purpose: it is a real place on the equator and must not be taken
        // for a missing value.
        QVERIFY(opened.last().query().contains(QStringLiteral("q=0,12.5")));
        QCOMPARE(toastText(), QStringLiteral("Unable to open location"));
    }

    // Every hostile address as a file card's address: none reaches the
    // opener; the service's own file beside them still does.
    void fileCardOpensNoHostileAddress() {
        SupportChatRig rig;
        QVERIFY(rig.setUp(m_certificates));
        rig.signIn();
        // The rows of the conversation follow the order of this list, so a link's index is also
        // its row. The service's own file is added after them, at row links.size().
        const auto &links = hostileLinks();
        rig.api->editSupportSample(
            [&links](auto &, QList<QJsonObject> &conversations, QHash<qint64, QList<QJsonObject>> &messages) {
                QList<QJsonObject> files;
                for (const auto &link : links)
                    files.append({{QStringLiteral("direction"), QStringLiteral("inbound")},
                                  {QStringLiteral("media_type"), QStringLiteral("document")},
                                  {QStringLiteral("media_url"), link.second},
                                  {QStringLiteral("file_name"), QString::fromLatin1(link.first)}});
                files.append({{QStringLiteral("direction"), QStringLiteral("inbound")},
                              {QStringLiteral("media_type"), QStringLiteral("document")},
                              {QStringLiteral("media_url"), QStringLiteral("/static/support/files/1")},
                              {QStringLiteral("file_name"), QStringLiteral("good.pdf")}});
                messages[idOf(conversations.first())] = files;
            });
        rig.showPage();
        QVERIFY(rig.waitLoaded());
        QList<QUrl> opened;
        // This opener reports success. A message about a failed opening can therefore only come
        // from a refusal before the opener was asked.
        setReaderUrlOpener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        SupportMessageView *view = rig.page->messageView();
        for (int row = 0; row < int(links.size()); ++row) {
            // Removes the toast of the previous row, so that the text read below belongs to this
            // one. Deleting a null pointer is allowed, which covers the first row.
            delete currentAppToast();
            Q_EMIT view->mediaActivated(row, SupportMessageView::Hit::file);
            // A file address from "/" is the service's own file.
            if (links[size_t(row)].second.startsWith(QLatin1Char('/'))) {
                // The host is compared because an address that begins with two slashes would pass
                // this test as well, yet could name another host. Taking the entry out empties the
                // list, so that the check for the next row starts from nothing.
                QCOMPARE(opened.size(), 1);
                QCOMPARE(opened.takeFirst().host(), QUrl(rig.client->baseUrl()).host());
                continue;
            }
            QVERIFY2(opened.isEmpty(), links[size_t(row)].first);
            // A refused address that the card can read fails as an open does.
            const QString resolved = resolveChannelMediaUrl(rig.client->baseUrl(), links[size_t(row)].second);
            // The message is expected only where the address resolves to something that parses as
            // a strict URL. For the rest, only the check that nothing was opened applies.
            if (!resolved.isEmpty() && QUrl(resolved, QUrl::StrictMode).isValid())
                QVERIFY2(toastText() == QStringLiteral("Unable to open file"), links[size_t(row)].first);
        }
        Q_EMIT view->mediaActivated(int(links.size()), SupportMessageView::Hit::file);
        // The good file shows that the earlier silence was a refusal and not a page that had
        // stopped reacting. The list holds just this address, so nothing late has slipped in
        // either.
        QCOMPARE(opened,
                 QList<QUrl>{QUrl(rig.client->baseUrl() + QStringLiteral("/static/support/files/1"))});
    }

    // A customer whose user name makes hostile profile links: none is tried.
    void profileOpensNoHostileLink_data() {
        // The rows mix words that Telegram links use for actions, names with extra signs, and
        // values that try to add a query, a host or a step up the path.
        QTest::addColumn<QString>("username");
        for (const char *name : {"proxy", "socks", "@@proxy", "login", "joinchat", "proxy?server=p.example",
                                 "t.me/proxy", "user:pass@t.me", "../proxy", "a b"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void profileOpensNoHostileLink() {
        QFETCH(QString, username);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        QList<QUrl> tried;
        // Would accept the link and remember it, so a single attempt is enough to fail the
        // comparison with the empty list.
        setReaderUrlOpener([&tried](const QUrl &url) {
            tried.append(url);
            return true;
        });
        // Built by hand because only the user name matters here. The customer does not have to
        // exist in the service's data or in the page's list.
        const ChannelSupportConversation customer(1, 1, 0, 0, username, {}, {}, {}, {}, std::nullopt, 0);
        awaitSync(rig.page->_openTelegramProfile(customer));
        QCOMPARE(tried, QList<QUrl>());
        QCOMPARE(toastText(), QStringLiteral("Unable to open the Telegram profile"));
    }

    // The application's own link is tried first and the web address only after that has failed. A
    // customer without a user name has neither link, so the opener is not asked at all and the
    // message comes straight away.
    void openProfileTriesLinksInOrder() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        QList<QUrl> tried;
        setReaderUrlOpener([&tried](const QUrl &url) {
            tried.append(url);
            // Accepts only https. The first link is refused as on a machine without the
            // application, which makes the page go on to the second.
            return url.scheme() == QLatin1String("https");
        });
        const ChannelSupportConversation chen = rig.state()._visibleConversations().at(1);
        awaitSync(rig.page->_openTelegramProfile(chen));
        QCOMPARE(tried.size(), 2);
        QCOMPARE(tried.at(0).toString(), QStringLiteral("tg://resolve?domain=chen_buyer"));
        QCOMPARE(tried.at(1).toString(), QStringLiteral("https://t.me/chen_buyer"));
        tried.clear();
        const ChannelSupportConversation nobody(1, 1, 0, 0, {}, {}, {}, {}, {}, std::nullopt, 0);
        awaitSync(rig.page->_openTelegramProfile(nobody));
        QVERIFY(tried.isEmpty());
        QCOMPARE(toastText(), QStringLiteral("Unable to open the Telegram profile"));
    }

    void breakpoint_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("839") << 839 << false;
        QTest::newRow("840") << 840 << true;
    }
    void breakpoint() {
        QFETCH(int, width);
        QFETCH(bool, desktop);
        SupportChatRig rig;
        // The window is 32 wider than the page, so 839 and 840 need windows of 871 and 872. The
        // wait that follows confirms this, since a wrong margin would test other widths than the
        // two on either side of the switch.
        QVERIFY(rig.open(m_certificates, false, QSize(width + 32, 800)));
        QTRY_COMPARE(rig.page->width(), width);
        QCOMPARE(rig.page->desktopArrangement(), desktop);
        QCOMPARE(rig.find<QWidget>("supportDesktop")->isVisible(), desktop);
        QCOMPARE(rig.find<QWidget>("supportNarrow")->isVisible(), !desktop);
    }

    // For a guest the page stands ready instead of loading: the refresh buttons are off, the panes
    // explain what support does, and the button to add a bot asks for a sign-in. No channel
    // address may be requested, since those lists belong to an account.
    void guestForm() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, false));
        QVERIFY(!rig.state().loading());
        QVERIFY(!rig.find<QToolButton>("supportHeaderRefreshButton")->isEnabled());
        QVERIFY(!rig.find<QToolButton>("supportBotsRefreshButton")->isEnabled());
        QVERIFY(rig.find<SupportPaneEmpty>("supportBotsEmpty")
                    ->message()
                    .startsWith(QStringLiteral("Support turns")));
        QCOMPARE(rig.find<SupportPaneEmpty>("supportConversationsEmpty")->title(),
                 QStringLiteral("What support does"));
        QCOMPARE(rig.find<SupportPaneEmpty>("supportChatEmpty")->title(),
                 QStringLiteral("Select a customer to reply"));
        QCOMPARE(rig.find<QLabel>("supportStatBot")->text(), QStringLiteral("Off"));
        rig.find<QToolButton>("supportBotsAddButton")->click();
        QTRY_COMPARE(rig.loginRequests, 1);
        QVERIFY(rig.service->envelopedRequests().isEmpty() ||
                rig.requestsTo(QStringLiteral("/api/v1/channels")).isEmpty());
    }

    // In the narrow form a chat pane that has lost its conversation gives way
    // to the conversations pane instead of standing there without a way back.
    void narrowChatWithoutConversationReturns() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(420, 860)));
        QVERIFY(rig.waitLoaded());
        SupportChatState &s = rig.state();
        const qint64 chen = s._visibleConversations().at(1).id();
        auto *list = rig.find<SupportSideListView>("supportNarrowConversationsList");
        // A real click on the second row, because in the narrow form it has to do two things:
        // select the conversation and move on to the chat pane.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QTRY_COMPARE(s.mobilePane(), SupportMobilePane::chat);
        QCOMPARE(*s.selectedConversationId(), chen);
        QTRY_VERIFY(rig.find<QWidget>("supportChatBackButton")->isVisible());
        rig.api->editSupportSample([chen](auto &, QList<QJsonObject> &conversations, auto &) {
            conversations.removeIf([chen](const QJsonObject &c) { return idOf(c) == chen; });
        });
        awaitSync(s._refresh());
        // Compared without waiting: the pane has to be changed by the time the refresh ends. Only
        // the visibility of the widgets is allowed to follow a little later.
        QCOMPARE(s.mobilePane(), SupportMobilePane::conversations);
        QTRY_VERIFY(list->isVisible());
        QVERIFY(!rig.find<QWidget>("supportChatPane")->isVisible());
    }

    // One set of panes serves both arrangements: across the breakpoint the
    // page keeps the selected conversation, the composer's draft and the
    // conversation list's place, and holds one conversation list and one
    // chat pane.
    void arrangementsShareThePanes() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1200 + 32, 800)));
        QVERIFY(rig.waitLoaded());
        // Thirty copies of the first conversation, with ids from 880000 to 880029, make the list
        // long enough to scroll. They keep its bot id and so show under the selected bot.
        rig.api->editSupportSample([](auto &, QList<QJsonObject> &conversations, auto &) {
            const QJsonObject first = conversations.first();
            for (int i = 0; i < 30; ++i) {
                QJsonObject copy = first;
                copy.insert(QStringLiteral("id"), 880000 + i);
                conversations.append(copy);
            }
        });
        SupportChatState &s = rig.state();
        awaitSync(s._refresh());
        QVERIFY(rig.waitLoaded());
        // The 21st conversation, well down the list. A page that fell back to its first
        // conversation after a resize would be noticed.
        const qint64 chosen = s._visibleConversations().at(20).id();
        s._selectConversation(chosen);
        QVERIFY(rig.waitLoaded());
        QTRY_VERIFY(rig.page->composer());
        const QString draft = QStringLiteral("运单号稍后发您");
        rig.page->composer()->field()->setPlainText(draft);

        auto *list = rig.find<SupportSideListView>("supportConversationsList");
        auto *chat = rig.find<QWidget>("supportChatPane");
        QVERIFY(list && chat);
        // The scroll range is known only after the list has been laid out with the new rows. Half
        // of a range of 0 would leave the list at the top.
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        const int topRow = list->indexAt(QPoint(1, 1)).row();
        // The list has to start away from the top, or a list that jumped back there on a resize
        // would pass.
        QVERIFY(topRow > 0);
        // A failing check inside a lambda leaves only the lambda, not the test. That is why each
        // call is followed by a look at currentTestFailed(), without which the test would go on in
        // a wrong state.
        const auto check = [&](bool desktop, const char *listName, int rowHeight) {
            QTRY_COMPARE(rig.page->desktopArrangement(), desktop);
            // The list is found under the name of the current arrangement and has to be the very
            // same object. The page renames its one list and does not keep a second.
            QCOMPARE(rig.find<SupportSideListView>(QLatin1String(listName)), list);
            QCOMPARE(rig.find<QWidget>("supportChatPane"), chat);
            int conversationLists = 0;
            for (const auto *view : rig.page->findChildren<SupportSideListView *>())
                conversationLists += view->objectName().contains(QLatin1String("Conversations")) ? 1 : 0;
            QCOMPARE(conversationLists, 1);
            QCOMPARE(rig.page->findChildren<SupportChatPane *>().size(), 1);
            QTRY_VERIFY(list->isVisible());
            QCOMPARE(list->visualRect(list->model()->index(0, 0)).height(), rowHeight);
            // Rows have different heights in the two forms, so the same pixel offset would show
            // other rows. What has to stay is the row at the top, which means that the offset is
            // worked out anew.
            QCOMPARE(list->indexAt(QPoint(1, 1)).row(), topRow);
            QCOMPARE(*s.selectedConversationId(), chosen);
            QCOMPARE(s.draftText(), draft);
            // The chat's top bar has the back button and the avatar in the
            // narrow form only.
            QCOMPARE(rig.find<QWidget>("supportChatAvatar")->isHidden(), desktop);
            // isHidden() asks whether this widget itself was hidden. isVisible() would also be
            // false here while the narrow form shows the conversations and not the chat.
            QCOMPARE(rig.find<QWidget>("supportChatBackButton")->isHidden(), desktop);
        };
        check(true, "supportConversationsList", SupportSideRowDelegate::kDesktopRowHeight);
        QVERIFY(!QTest::currentTestFailed());
        // The page becomes 700 wide, below the 840 at which the desktop form begins, and goes back
        // to 1200 at the end.
        rig.window->resize(700 + 32, 800);
        check(false, "supportNarrowConversationsList", SupportSideRowDelegate::kMobileRowHeight);
        QVERIFY(!QTest::currentTestFailed());
        s.setMobilePane(SupportMobilePane::chat);
        QTRY_VERIFY(rig.page->composer() && rig.page->composer()->isVisible());
        QCOMPARE(rig.page->composer()->field()->toPlainText(), draft);
        // Back to the conversations before widening, so that the return to the desktop form starts
        // from the pane in which the list was last seen.
        s.setMobilePane(SupportMobilePane::conversations);
        rig.window->resize(1200 + 32, 800);
        check(true, "supportConversationsList", SupportSideRowDelegate::kDesktopRowHeight);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(rig.page->composer() && rig.page->composer()->isVisible());
        QCOMPARE(rig.page->composer()->field()->toPlainText(), draft);
    }

    // The bot rows name the linked accounts from the controller's list: a
    // change of that list redraws them without a support reload.
    void accountsChangeRedrawsBotRows() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        auto *bots = rig.find<SupportSideListView>("supportBotsList");
        QVERIFY(bots);
        // Watches the list's model, so a redraw is noticed without comparing pictures. The count
        // of list loads taken next shows that the redraw did not come from a reload.
        QSignalSpy redrawn(bots->model(), &QAbstractItemModel::dataChanged);
        const int loads = conversationLoads(rig);
        QVERIFY(!rig.controller->telegramApis().isEmpty());
        awaitSync(rig.controller->createTelegramAccount(rig.controller->telegramApis().first().id(),
                                                        QStringLiteral("备用账号"),
                                                        QStringLiteral("+8613800000000")));
        QVERIFY(redrawn.count() > 0);
        QCOMPARE(conversationLoads(rig), loads);
    }

    // The stored link of a bot to an account this session does not know is
    // sent back unchanged; the token stays hidden until asked for.
    void botSheetKeepsUnknownAccount() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        const ChannelBot paused = rig.state().bots().at(1);
        QCOMPARE(paused.accountId().value_or(0), 987654);
        // Not awaited, because the test has to work in the sheet while the task that opened it is
        // still running.
        runTask(rig.page, rig.page->_openBotSheet(paused), "test");
        auto *sheet = rig.window->findChild<ChannelBotSheet *>();
        QTRY_VERIFY(sheet = rig.window->findChild<ChannelBotSheet *>());
        auto *token = sheet->findChild<QLineEdit *>(QStringLiteral("channelBotTokenField"));
        QCOMPARE(token->echoMode(), QLineEdit::Password);
        sheet->findChild<QToolButton *>(QStringLiteral("channelBotTokenShowButton"))->click();
        QCOMPARE(token->echoMode(), QLineEdit::Normal);
        QCOMPARE(sheet->status(), QStringLiteral("disabled"));
        // The drop-down holds "Not linked" and the known accounts only, and
        // shows neither for that link.
        auto *accounts = sheet->findChild<QComboBox *>(QStringLiteral("channelBotAccountField"));
        QCOMPARE(accounts->count(), 1 + rig.controller->telegramAccounts().size());
        for (int i = 0; i < accounts->count(); ++i)
            QVERIFY(!accounts->itemText(i).contains(QStringLiteral("987654")));
        // No entry is chosen, which keeps an unknown link apart from "Not linked" at index 0.
        // Showing index 0 here would look as if the bot had no account.
        QCOMPARE(accounts->currentIndex(), -1);
        const int loads = conversationLoads(rig);
        sheet->findChild<QPushButton *>(QStringLiteral("channelBotSaveButton"))->click();
        // The page loads its lists again after a save. Waiting for that means that the PATCH has
        // been answered and can be looked up in the requests.
        QTRY_VERIFY_WITH_TIMEOUT(conversationLoads(rig) > loads, 5000);
        QJsonObject body;
        for (const auto &r : rig.service->envelopedRequests())
            if (r.method == "PATCH" && r.path.startsWith(kBots))
                body = r.json();
        QCOMPARE(body.value(QLatin1String("account_id")).toInteger(), 987654);
        // Leaving the link alone, clearing it and changing it are three different requests. Here
        // the id goes back as it was, with no order to clear it, and the token is left out because
        // nobody entered one.
        QVERIFY(!body.contains(QLatin1String("clear_account")));
        QVERIFY(!body.contains(QLatin1String("bot_token")));
        QCOMPARE(body.value(QLatin1String("status")).toString(), QStringLiteral("disabled"));
        // The default is true, so a missing field fails the comparison just as a wrong one does.
        QCOMPARE(body.value(QLatin1String("support_enabled")).toBool(true), false);
    }

    void botSheetSaveRules() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        // Adding without a token sends nothing.
        runTask(rig.page, rig.page->_openBotSheet(), "test");
        ChannelBotSheet *sheet = nullptr;
        QTRY_VERIFY(sheet = rig.window->findChild<ChannelBotSheet *>());
        sheet->findChild<QPushButton *>(QStringLiteral("channelBotSaveButton"))->click();
        QCOMPARE(toastText(), QStringLiteral("Enter bot token."));
        // Neither field cuts what it is given.
        const QString name = QStringLiteral("新店") + QString(300, u'号');
        const QString token = QStringLiteral("123:") + QString(400, u'a');
        sheet->findChild<QLineEdit *>(QStringLiteral("channelBotNameField"))
            ->setText(QStringLiteral("  ") + name + QStringLiteral("  "));
        sheet->findChild<QLineEdit *>(QStringLiteral("channelBotTokenField"))
            ->setText(QLatin1Char(' ') + token + QLatin1Char(' '));
        sheet->findChild<QPushButton *>(QStringLiteral("channelBotSaveButton"))->click();
        // The third bot appears only after the service has stored it and the page has loaded the
        // list again, so the request searched for below has been made by then.
        QTRY_COMPARE_WITH_TIMEOUT(rig.state().bots().size(), 3, 5000);
        QJsonObject created;
        for (const auto &r : rig.service->envelopedRequests())
            if (r.method == "POST" && r.path == kBots)
                created = r.json();
        QCOMPARE(created.value(QLatin1String("name")).toString(), name);
        QCOMPARE(created.value(QLatin1String("bot_token")).toString(), token);
        QCOMPARE(created.value(QLatin1String("status")).toString(), QStringLiteral("active"));
        QVERIFY(created.value(QLatin1String("support_enabled")).toBool());
        // Managing the linked bot: "Not linked" clears the link, the switch
        // turned off pauses it.
        const ChannelBot shop = rig.state().bots().at(0);
        runTask(rig.page, rig.page->_openBotSheet(shop), "test");
        QTRY_VERIFY(sheet = rig.window->findChild<ChannelBotSheet *>());
        // Index 0 is "Not linked". Choosing it has to send clear_account without an account_id, as
        // a missing id alone would not tell the service to remove the link.
        sheet->findChild<QComboBox *>(QStringLiteral("channelBotAccountField"))->setCurrentIndex(0);
        sheet->findChild<AppSwitch *>(QStringLiteral("channelBotStatusSwitch"))->click();
        QCOMPARE(sheet->status(), QStringLiteral("disabled"));
        sheet->findChild<QPushButton *>(QStringLiteral("channelBotSaveButton"))->click();
        // The sheet closes when the save has succeeded, so its disappearance is the sign that the
        // PATCH can be read.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.window->findChild<ChannelBotSheet *>(), 5000);
        QJsonObject patched;
        for (const auto &r : rig.service->envelopedRequests())
            if (r.method == "PATCH" && r.path.startsWith(kBots))
                patched = r.json();
        QVERIFY(patched.value(QLatin1String("clear_account")).toBool());
        QVERIFY(!patched.contains(QLatin1String("account_id")));
        QCOMPARE(patched.value(QLatin1String("status")).toString(), QStringLiteral("disabled"));
        QCOMPARE(patched.value(QLatin1String("support_enabled")).toBool(true), false);
    }

    // While it saves, the disabled save button turns a small progress ring
    // where its check mark was, and nothing stands beside it.
    void botSheetSavingShowsRingInTheButton() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        runTask(rig.page, rig.page->_openBotSheet(), "test");
        ChannelBotSheet *sheet = nullptr;
        QTRY_VERIFY(sheet = rig.window->findChild<ChannelBotSheet *>());
        auto *save = sheet->findChild<AuthButton *>(QStringLiteral("channelBotSaveButton"));
        QVERIFY(save);
        QVERIFY(!save->ring()->isVisible());
        // Keeps the creation unanswered, so the button stays in its saving state while it is
        // examined.
        rig.service->queueHeadDelayFor(QByteArray("POST"), kBots, std::chrono::milliseconds(8000));
        sheet->findChild<QLineEdit *>(QStringLiteral("channelBotTokenField"))->setText(QStringLiteral("1:a"));
        save->click();
        QTRY_VERIFY(save->isBusy());
        QVERIFY(!save->isEnabled());
        QVERIFY(save->ring()->isVisible());
        // The ring takes exactly the place of the icon, so the button's text does not move when
        // saving begins.
        QCOMPARE(save->ring()->geometry(), save->iconRect());
        int rings = 0;
        // Counts the visible rings in the whole sheet. Together with the check of the button's own
        // ring, a total of 1 rules out a second one beside it.
        for (const AppProgressRing *ring : sheet->findChildren<AppProgressRing *>())
            rings += ring->isVisible() ? 1 : 0;
        QCOMPARE(rings, 1);
        // The answer can be released only once the request has arrived. Released too early, it
        // would still be held for its full 8 seconds, as long as the wait for the closing sheet
        // below.
        QTRY_VERIFY(rig.service->unansweredRequests() > 0);
        rig.service->answerDelayedNow();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.window->findChild<ChannelBotSheet *>(), 8000);
    }

    // Both sheets stand on the window's bottom edge, centred and at most
    // 640 wide; Escape closes them without an action.
    void botSheetsAreBottomSheets_data() {
        QTest::addColumn<bool>("list");
        QTest::addColumn<int>("width");
        QTest::newRow("bot sheet, wide") << false << 1280;
        QTest::newRow("bot list sheet, wide") << true << 1280;
        QTest::newRow("bot sheet, narrow") << false << 420;
        QTest::newRow("bot list sheet, narrow") << true << 420;
    }
    void botSheetsAreBottomSheets() {
        QFETCH(bool, list);
        QFETCH(int, width);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(width, 860)));
        QVERIFY(rig.waitLoaded());
        if (list)
            runTask(rig.page, rig.page->_openBotListSheet(), "test");
        else
            runTask(rig.page, rig.page->_openBotSheet(), "test");
        const char *name = list ? "channelBotListSheet" : "channelBotSheet";
        QWidget *sheet = nullptr;
        QTRY_VERIFY(sheet = rig.window->findChild<QWidget *>(QLatin1String(name)));
        AppModalEntry *entry = nullptr;
        // The sheet's content sits inside a modal entry that covers the window and draws the
        // frame. Climbing the parents finds it without relying on how many widgets lie in between.
        for (QWidget *w = sheet; w && !entry; w = w->parentWidget())
            entry = qobject_cast<AppModalEntry *>(w);
        QVERIFY(entry);
        // The frame has no height until it has been laid out, and its geometry would say nothing
        // before that.
        QTRY_VERIFY(entry->frame()->height() > 0);
        const QRect frame = entry->frame()->geometry();
        const QRect room = entry->rect();
        QCOMPARE(frame.bottom(), room.bottom());
        // At 1280 the sheet is 640 wide; at 420 it takes the full 420. The centre may be off by
        // one pixel, because the space beside it cannot always be halved evenly.
        QCOMPARE(frame.width(), std::min(640, room.width()));
        QVERIFY(qAbs(frame.center().x() - room.center().x()) <= 1);
        // The list sheet takes 72 percent of the window's height, kept between 360 and 620. With a
        // height of 860 that is 619.2, cut to 619, just under the upper bound.
        if (list)
            QCOMPARE(frame.height(), std::clamp(int(rig.window->height() * 0.72), 360, 620));
        // Closing a sheet by saving reloads the lists. The count has to stay the same after
        // Escape, also once the network has come to rest.
        const int loads = conversationLoads(rig);
        QTest::keyClick(entry, Qt::Key_Escape);
        QTRY_VERIFY(!rig.window->findChild<QWidget *>(QLatin1String(name)));
        QVERIFY(waitNetworkIdle(*rig.controller));
        QCOMPARE(conversationLoads(rig), loads);
    }

    // A language change reaches every text of the workspace and of a sheet
    // open over it at once; the selection and the draft stay.
    void languageSwitchLeavesNoOldText_data() {
        QTest::addColumn<int>("width");
        // An empty value leaves the page as it is, "chat" changes the pane, and "manage" opens the
        // bot sheet for an existing bot. The other two values are also the object names of the
        // sheets they open.
        QTest::addColumn<QString>("open");
        QTest::newRow("desktop") << 1440 << "";
        QTest::newRow("narrow, conversations") << 420 << "";
        QTest::newRow("narrow, chat") << 420 << "chat";
        QTest::newRow("bot sheet") << 1440 << "channelBotSheet";
        QTest::newRow("managing a bot") << 1440 << "manage";
        QTest::newRow("bot list sheet") << 1440 << "channelBotListSheet";
    }
    void languageSwitchLeavesNoOldText() {
        QFETCH(int, width);
        QFETCH(QString, open);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(width, 860), QStringLiteral("zh_CN")));
        QVERIFY(rig.waitLoaded());
        SupportChatState &s = rig.state();
        const qint64 selected = *s.selectedConversationId();
        s.composer()->setPlainText(QStringLiteral("稍等"));
        // The widget whose texts are searched. It is the page unless a sheet is opened below,
        // because a sheet belongs to the window and is not found among the page's children.
        QWidget *root = rig.page;
        if (open == u"chat") {
            s.setMobilePane(SupportMobilePane::chat);
        } else if (open == u"manage") {
            runTask(rig.page, rig.page->_openBotSheet(s.bots().at(1)), "test");
            QTRY_VERIFY(root = rig.window->findChild<QWidget *>(QStringLiteral("channelBotSheet")));
        } else if (open == u"channelBotSheet") {
            runTask(rig.page, rig.page->_openBotSheet(), "test");
            QTRY_VERIFY(root = rig.window->findChild<QWidget *>(open));
        } else if (!open.isEmpty()) {
            runTask(rig.page, rig.page->_openBotListSheet(), "test");
            QTRY_VERIFY(root = rig.window->findChild<QWidget *>(open));
        }
        // Lets the sheet or pane finish building, so that the search before the change sees its
        // texts too.
        drainEvents();
        // The check sees the old language before the change.
        QVERIFY(!oldLanguageTexts(root, QStringLiteral("de")).isEmpty());
        // Set on the window and not on the page, so that the sheet over the page is reached by the
        // same change.
        rig.window->setLocale(QLocale(QStringLiteral("de")));
        QTRY_VERIFY2(oldLanguageTexts(root, QStringLiteral("de")).isEmpty(),
                     qPrintable(oldLanguageTexts(root, QStringLiteral("de")).join(u'\n')));
        // With a sheet open, the search above covered only the sheet. The page below it has to
        // have changed as well.
        QVERIFY(oldLanguageTexts(rig.page, QStringLiteral("de")).isEmpty());
        QCOMPARE(*s.selectedConversationId(), selected);
        QCOMPARE(s.draftText(), QStringLiteral("稍等"));
        QCOMPARE(rig.page->composer()->field()->toPlainText(), QStringLiteral("稍等"));
    }

    // Opens the bot list in the narrow form, where it is the way to change bots, and checks the
    // large badge number, the hint on the manage button and the choice of a row. Choosing has to
    // select the bot and show its conversations.
    void botListSheetSelects() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(420, 860)));
        QVERIFY(rig.waitLoaded());
        rig.find<QToolButton>("supportCompactBotsButton")->click();
        ChannelBotListSheet *sheet = nullptr;
        QTRY_VERIFY(sheet = rig.window->findChild<ChannelBotListSheet *>());
        QCOMPARE(sheet->list()->rowModel()->row(0).badge, 120);
        drainEvents();
        QTRY_VERIFY(!sheet->list()->visualRect(sheet->list()->model()->index(1, 0)).isEmpty());
        // The manage button names itself when the pointer rests on it.
        SupportSideListView *list = sheet->list();
        // The rectangle depends on the row and on the reading direction, so it is asked from the
        // delegate that paints the button and not worked out here.
        const QPoint gear =
            list->rowDelegate()
                ->manageRect(list->visualRect(list->model()->index(0, 0)), list->layoutDirection())
                .center()
                .toPoint();
        // A hint normally needs the pointer to rest for a while. Sending the event directly avoids
        // the wait, and needs both the position in the viewport and the one on the screen.
        QHelpEvent help(QEvent::ToolTip, gear, list->viewport()->mapToGlobal(gear));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Manage support bot"));
        QToolTip::hideText();
        // The click goes to the middle of the second row, away from the manage button, which would
        // not choose the bot.
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {},
                          sheet->list()->visualRect(sheet->list()->model()->index(1, 0)).center());
        QTRY_COMPARE(*rig.state().selectedBotId(), rig.state().bots().at(1).id());
        QCOMPARE(rig.state().mobilePane(), SupportMobilePane::conversations);
    }
};

// Provides main() with a QApplication. The moc file is included after it because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSupportChat)
#include "tst_support_chat.moc"
