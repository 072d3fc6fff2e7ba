// The support chat's widgets under the application's theme, without the
// service: the composer's field (its hint and its growth), the message
// list (measured near the viewport only, opened at its end, kept in place)
// and the side lists, in both layout directions.
#include "cjk_fonts.h"
#include "widgets/support/support_composer.h"
#include "widgets/support/support_image_preview_page.h"
#include "widgets/support/support_media_images.h"
#include "widgets/support/support_message_delegate.h"
#include "widgets/support/support_message_model.h"
#include "widgets/support/support_message_view.h"
#include "widgets/support/support_side_list.h"
#include "widgets/support/support_video_preview_page.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

constexpr QRgb kHint = 0xFF98A2B3;

// A conversation of `count` messages a minute apart, some long, some with
// line breaks, every seventh a photo.
QList<ChannelSupportMessage> conversation(int count, int offset = 0) {
    static const char *const kTexts[] = {
        "你好，请问这款还有货吗？", "好的",
        ("We shipped it this morning; the tracking number follows in a minute. Thanks for your patience, "
         "and tell us when it arrives!"),
        "可以开发票吗？\n税号稍后发您。\n谢谢"};
    QList<ChannelSupportMessage> list;
    for (int i = offset; i < offset + count; ++i) {
        const QDateTime created = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(qint64(i) * 60);
        const QString direction = i % 2 ? QStringLiteral("outbound") : QStringLiteral("inbound");
        if (i % 7 == 3)
            list.append(ChannelSupportMessage(direction, {}, QStringLiteral("photo"),
                                              QStringLiteral("/media/%1").arg(i), {}, 0, 0,
                                              QStringLiteral("sent"), created));
        else
            list.append(ChannelSupportMessage(direction, QString::fromUtf8(kTexts[i % 4]), {}, {}, {}, 0, 0,
                                              QStringLiteral("sent"), created));
    }
    return list;
}

struct ListRig {
    SupportMessageModel model;
    SupportMessageView view{&model, nullptr};
    ListRig() {
        view.messageDelegate()->setBaseUrl(QStringLiteral("https://api.test.example"));
        view.resize(520, 640);
        view.show();
    }
    QScrollBar *bar() const { return view.verticalScrollBar(); }
    QRect rectOf(int row) const { return view.visualRect(model.index(row, 0)); }
    int measuredRows() const {
        int n = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            n += view.messageDelegate()->isMeasured(row) ? 1 : 0;
        return n;
    }
    // Every row in the viewport has its measured height there.
    bool shownRowsExact() const {
        const int height = view.viewport()->height();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QRect r = rectOf(row);
            if (r.bottom() < 0 || r.top() >= height)
                continue;
            const int exact = int(std::ceil(view.messageDelegate()->layoutFor(model, row).height));
            if (r.height() != exact) {
                qWarning("row %d shown %d high, measured %d", row, r.height(), exact);
                return false;
            }
        }
        return true;
    }
    void open(int count) {
        model.setMessages(conversation(count));
        view.doItemsLayout();
        view.scrollToBottom();
        view.viewport()->repaint();
    }
    // As the page does once a conversation's messages are in.
    void openAnimated(int count) {
        model.setMessages(conversation(count));
        view._scrollToBottom();
        auto *scroll = view.findChild<QVariantAnimation *>();
        QVERIFY(scroll);
        QTRY_COMPARE(scroll->state(), QAbstractAnimation::Stopped);
        QCoreApplication::processEvents();
    }
};

// Where the pixels of exactly `color` lie across `area`: their mean x, or
// -1 without any.
qreal meanXOf(const QImage &image, const QRect &area, QRgb color) {
    qreal sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == color) {
                sum += x;
                ++count;
            }
    return count ? sum / count : -1;
}

// The columns of `area` holding dark ink (the messages' black text).
std::pair<int, int> inkColumns(const QImage &image, const QRect &area) {
    int left = area.right() + 1;
    int right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 80) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

} // namespace

class TestSupportChatWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        QVERIFY(ensureCjkFonts());
    }
    void cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    // In right to left the user's bubbles stand at the left, the customer's
    // at the right, and every part turns round inside them: the picture,
    // the file card's badge, the time. Taps open what is painted there. A
    // single line stands at the interface's start; a wider paragraph
    // aligns by its own direction and never runs into the time. A language
    // change turns a list already shown.
    void bubblesFollowTheDirection_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("ltr") << false;
        QTest::newRow("rtl") << true;
    }
    void bubblesFollowTheDirection() {
        QFETCH(bool, rightToLeft);
        const QDateTime at(QDate(2026, 3, 1), QTime(9, 30));
        auto message = [&at](const char *direction, const QString &text, const QString &type = {},
                             const QString &url = {}, const QString &file = {}) {
            return ChannelSupportMessage(QString::fromLatin1(direction), text, type, url, file, 0, 0,
                                         QStringLiteral("sent"), at);
        };
        enum { kReply, kPhoto, kFile, kChinese, kArabic };
        SupportMessageModel model;
        model.setMessages({message("outbound", QStringLiteral("好的，已为您备注。")),
                           message("inbound", {}, QStringLiteral("photo"), QStringLiteral("/media/1")),
                           message("inbound", {}, QStringLiteral("document"), QStringLiteral("/files/1"),
                                   QStringLiteral("invoice.pdf")),
                           message("inbound", QStringLiteral("可以开发票吗？\n税号稍后发您。\n谢谢")),
                           message("inbound", QStringLiteral("مرحبا\nهل يمكنني الحصول على فاتورة؟"))});
        SupportMediaImages images(nullptr);
        QImage picture(160, 240, QImage::Format_RGB32);
        picture.fill(QColor(0xFFFF00FF));
        images.insert(QStringLiteral("https://api.test.example/media/1"), picture);
        SupportMessageView view(&model, &images);
        view.messageDelegate()->setBaseUrl(QStringLiteral("https://api.test.example"));
        view.resize(600, 1400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.viewport()->repaint();
        // Shown left to right, then the language changes.
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QCoreApplication::processEvents();
        view.viewport()->repaint();
        const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int width = view.viewport()->width();
        SupportMessageDelegate *delegate = view.messageDelegate();
        auto bubbleOf = [&](int row) {
            return delegate->layoutFor(model, row)
                .bubble.translated(view.visualRect(model.index(row)).topLeft());
        };
        auto inBubble = [&](int row, const QRectF &part) { return part.translated(bubbleOf(row).topLeft()); };
        auto standsRight = [&](int row) {
            const QRectF bubble = bubbleOf(row);
            if (qAbs(bubble.right() - (width - SupportMessageDelegate::kSidePadding)) < 1)
                return true;
            [&] { QCOMPARE(bubble.left(), qreal(SupportMessageDelegate::kSidePadding)); }();
            return false;
        };
        QCOMPARE(standsRight(kReply), !rightToLeft);
        for (int row : {kPhoto, kFile, kChinese, kArabic})
            QCOMPARE(standsRight(row), rightToLeft);
        // The reply's green fill, beside its text.
        const QRectF reply = bubbleOf(kReply);
        QCOMPARE(image.pixel(QPointF(reply.left() + 5, reply.center().y()).toPoint()),
                 QColor(0xFFE7FFDB).rgb());
        // Its one line stands at the start, its time at the end, apart.
        const SupportBubbleLayout &replyLayout = delegate->layoutFor(model, kReply);
        const QRectF text = inBubble(kReply, replyLayout.textRect);
        const int inkLeft = inkColumns(image, text.toAlignedRect()).first;
        QVERIFY2(rightToLeft ? inkLeft > text.left() + 40 : inkLeft < text.left() + 4,
                 qPrintable(QString::number(inkLeft - text.left())));
        const QRectF meta = inBubble(kReply, replyLayout.metaRect);
        QVERIFY(rightToLeft ? meta.center().x() < reply.center().x()
                            : meta.center().x() > reply.center().x());
        const QRect time = meta.toAlignedRect();
        QCOMPARE(inkColumns(image, time), std::make_pair(time.right() + 1, time.left() - 1));

        // The picture is painted where a tap opens it; the same spot on the
        // other side is wallpaper.
        const QRectF photo = inBubble(kPhoto, delegate->layoutFor(model, kPhoto).mediaRect);
        const QPoint photoCentre = photo.center().toPoint();
        QCOMPARE(image.pixel(photoCentre), QColor(0xFFFF00FF).rgb());
        QSignalSpy opened(&view, &SupportMessageView::mediaActivated);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, photoCentre);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.last().at(0).toInt(), int(kPhoto));
        QCOMPARE(opened.last().at(1).value<SupportMessageView::Hit>(), SupportMessageView::Hit::visual);
        const QPoint otherSide(width - 1 - photoCentre.x(), photoCentre.y());
        QCOMPARE(view.hitAt(otherSide), SupportMessageView::Hit::none);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, otherSide);
        QCOMPARE(opened.size(), 1);

        // The file card's badge sits at the card's start.
        const QRectF card = inBubble(kFile, delegate->layoutFor(model, kFile).mediaRect);
        const qreal badge = meanXOf(image, card.toAlignedRect(), 0xFF3390EC);
        QVERIFY(badge >= 0);
        QVERIFY(rightToLeft ? badge > card.center().x() : badge < card.center().x());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, card.center().toPoint());
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last().at(1).value<SupportMessageView::Hit>(), SupportMessageView::Hit::file);

        // Paragraphs keep to their own direction's edge and leave the time
        // its room, whichever way the interface reads.
        for (int row : {kChinese, kArabic}) {
            const SupportBubbleLayout &l = delegate->layoutFor(model, row);
            const QRectF area = inBubble(row, l.textRect);
            const auto [left, right] = inkColumns(image, area.toAlignedRect());
            QVERIFY(right > left);
            if (row == kChinese)
                QVERIFY2(left < area.left() + 4, qPrintable(QString::number(left - area.left())));
            else
                QVERIFY2(right > area.right() - 4, qPrintable(QString::number(area.right() - right)));
            const QRect time = inBubble(row, l.metaRect).toAlignedRect();
            QCOMPARE(inkColumns(image, time), std::make_pair(time.right() + 1, time.left() - 1));
        }
    }

    // A side row paints its avatar at the row's start, its badge and manage
    // button at the end and the selected row's bar at the start edge, and
    // taps land where they are painted: in right to left all mirrored.
    void sideRowsFollowTheDirection_data() {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("desktop, ltr") << true << false;
        QTest::newRow("desktop, rtl") << true << true;
        QTest::newRow("mobile, ltr") << false << false;
        QTest::newRow("mobile, rtl") << false << true;
    }
    void sideRowsFollowTheDirection() {
        QFETCH(bool, desktop);
        QFETCH(bool, rightToLeft);
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        using Form = SupportSideRowDelegate::Form;
        SupportSideListView view(desktop ? Form::desktop : Form::mobile, QStringLiteral("sideList"));
        SupportSideRow first{.id = 11,
                             .selected = true,
                             .initial = QStringLiteral("L"),
                             .title = QStringLiteral("Lin"),
                             .subtitle = QStringLiteral("请问可以开发票吗？"),
                             .badge = 120,
                             .customer = true,
                             .time = QStringLiteral("14:58"),
                             .manage = desktop};
        SupportSideRow second;
        second.id = 12;
        second.initial = QStringLiteral("陈");
        second.title = QStringLiteral("陈 先生");
        view.rowModel()->setRows({first, second});
        view.resize(360, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect row = view.visualRect(view.rowModel()->index(0));
        const qreal middle = row.center().x();
        const auto atStart = [&](qreal x) { return rightToLeft ? x > middle : x < middle; };

        const QPoint avatar = view.avatarCentre(0);
        QVERIFY(atStart(avatar.x()));
        // The circle left of its letter is the avatar's dark grey.
        QCOMPARE(image.pixel(avatar - QPoint(11, 0)), QColor(0xFF2B3440).rgb());
        const qreal badge = meanXOf(image, row, desktop ? 0xFF1677FF : 0xFFFA5151);
        QVERIFY(badge >= 0);
        QVERIFY2(!atStart(badge), qPrintable(QString::number(badge)));
        if (desktop) {
            const int edge = rightToLeft ? row.right() - 1 : row.left() + 1;
            QCOMPARE(image.pixel(edge, row.center().y()), QColor(0xFF1677FF).rgb());
            const QRectF manage = view.rowDelegate()->manageRect(view.visualRect(view.rowModel()->index(0)),
                                                                 view.layoutDirection());
            QVERIFY(!atStart(manage.center().x()));
        }

        QSignalSpy rows(&view, &SupportSideListView::rowActivated);
        QSignalSpy avatars(&view, &SupportSideListView::avatarActivated);
        QSignalSpy manages(&view, &SupportSideListView::manageActivated);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, avatar);
        QCOMPARE(avatars.size(), 1);
        QCOMPARE(avatars.first().first().toLongLong(), 11);
        // Where the avatar would be in the other direction is the row.
        const QPoint other(2 * row.left() + row.width() - 1 - avatar.x(), avatar.y());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, other);
        QCOMPARE(avatars.size(), 1);
        QCOMPARE(rows.size(), desktop ? 0 : 1);
        QCOMPARE(manages.size(), desktop ? 1 : 0);
        if (desktop) {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(int(middle), avatar.y()));
            QCOMPARE(rows.size(), 1);
        }
    }

    // A last message of several lines shows as one grey line, as the same
    // words with spaces would.
    void sideRowSubtitleIsOneLine_data() {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("subtitle");
        const QString lines = QStringLiteral("第一行\n第二行\r\n第三行\u2029第四行");
        QTest::newRow("desktop") << true << lines;
        QTest::newRow("mobile") << false << lines;
    }
    void sideRowSubtitleIsOneLine() {
        QFETCH(bool, desktop);
        QFETCH(QString, subtitle);
        using Form = SupportSideRowDelegate::Form;
        SupportSideListView view(desktop ? Form::desktop : Form::mobile, QStringLiteral("sideList"));
        view.resize(360, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto shot = [&view](const QString &text) {
            SupportSideRow row;
            row.id = 1;
            row.initial = QStringLiteral("L");
            row.title = QStringLiteral("Lin");
            row.subtitle = text;
            view.rowModel()->setRows({row});
            return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage shown = shot(subtitle);
        const QImage oneLine = shot(QStringLiteral("第一行 第二行 第三行 第四行"));
        QVERIFY(shown == oneLine);
    }

    // The empty field shows its hint inside the white box: pixels of the
    // hint's grey, none darker, inside the field.
    void composerHintPaints_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh-cn") << "zh_CN";
        QTest::newRow("en") << "en";
    }
    void composerHintPaints() {
        QFETCH(QString, locale);
        QWidget window;
        window.setLocale(QLocale(locale));
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        auto *composer = new SupportComposer(&document, false, &window);
        window.resize(420, 70);
        composer->resize(420, 70);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPlainTextEdit *field = composer->field();
        QVERIFY(field->isVisible());
        const int line = field->fontMetrics().height();
        QVERIFY2(field->viewport()->height() >= line,
                 qPrintable(QStringLiteral("viewport %1 high for a %2 px line")
                                .arg(field->viewport()->height())
                                .arg(line)));
        const QImage shot = window.grab().toImage();
        const QRect area(field->viewport()->mapTo(&window, QPoint(0, 0)), field->viewport()->size());
        int hint = 0;
        int darker = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (qAbs(c.red() - qRed(kHint)) <= 12 && qAbs(c.green() - qGreen(kHint)) <= 12 &&
                    qAbs(c.blue() - qBlue(kHint)) <= 12)
                    ++hint;
                if (c.lightness() < QColor(kHint).lightness() - 30)
                    ++darker;
            }
        QVERIFY2(hint >= 15, qPrintable(QStringLiteral("%1 pixels of the hint's grey").arg(hint)));
        QCOMPARE(darker, 0);
    }

    // The field grows a line at a time up to five lines, then scrolls.
    void composerGrows_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("shown");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("five") << 5 << 5;
        QTest::newRow("eight") << 8 << 5;
    }
    void composerGrows() {
        QFETCH(int, lines);
        QFETCH(int, shown);
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        SupportComposer composer(&document, false);
        composer.resize(420, 200);
        composer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&composer));
        QPlainTextEdit *field = composer.field();
        const int one = field->height();
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text.append(QStringLiteral("第 %1 行").arg(i + 1));
        document.setPlainText(text.join(QLatin1Char('\n')));
        QApplication::processEvents();
        // Every line shown at once up to five, each adding one line's height.
        const qreal font = QFontMetricsF(field->font()).height();
        const qreal step = shown > 1 ? qreal(field->height() - one) / (shown - 1) : font;
        QVERIFY2(
            step >= font && step <= 1.6 * font,
            qPrintable(
                QStringLiteral("%1 px for %2 lines, %3 for one").arg(field->height()).arg(lines).arg(one)));
        QCOMPARE(field->verticalScrollBar()->maximum() > 0, lines > 5);
        // Emptied, it is one line again.
        document.clear();
        QApplication::processEvents();
        QCOMPARE(field->height(), one);
    }

    // The field's box has corners of radius 22 (a one-line box is lower
    // than 44, so there the ends are half circles). What a corner leaves
    // of the composer's #F1F3F5 is r² (1 - π/4): 104 px² for 22, 86 for 20.
    void composerBoxCornerRadius() {
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        SupportComposer composer(&document, false);
        composer.resize(420, 200);
        composer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&composer));
        auto *box = composer.findChild<QWidget *>(QStringLiteral("supportComposerFieldBox"));
        QVERIFY(box);
        // Three empty lines: the box grows, and no glyph lies in the corner.
        document.setPlainText(QStringLiteral("\n\n"));
        QTRY_VERIFY2(box->height() >= 60, qPrintable(QStringLiteral("box %1 px high").arg(box->height())));
        const QImage shot = composer.grab().toImage();
        const QPoint origin = box->mapTo(&composer, QPoint(0, 0));
        qreal outside = 0;
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 26; ++x) {
                const int red = shot.pixelColor(origin + QPoint(x, y)).red();
                outside += qBound(0.0, qreal(0xFF - red) / (0xFF - 0xF1), 1.0);
            }
        QVERIFY2(outside > 95 && outside < 113, qPrintable(QStringLiteral("%1 px² outside").arg(outside)));
    }

    // Coordinates give a location card: alone for a location, below the
    // media block for a picture; a tap on the card is a location tap.
    void coordinatesGiveLocationCard_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<bool>("visual");
        QTest::addColumn<bool>("card");
        QTest::newRow("photo with coordinates") << "photo" << 31.2 << true << true;
        QTest::newRow("photo without") << "photo" << 0.0 << true << false;
        QTest::newRow("video with coordinates") << "video" << 31.2 << true << true;
        QTest::newRow("location without") << "location" << 0.0 << false << true;
    }
    void coordinatesGiveLocationCard() {
        QFETCH(QString, type);
        QFETCH(double, latitude);
        QFETCH(bool, visual);
        QFETCH(bool, card);
        ListRig rig;
        rig.model.setMessages({ChannelSupportMessage(
            QStringLiteral("inbound"), {}, type, QStringLiteral("/media/1"), {}, latitude,
            latitude == 0 ? 0.0 : 121.5, QStringLiteral("sent"), std::nullopt)});
        rig.view.doItemsLayout();
        const SupportBubbleLayout &l = rig.view.messageDelegate()->layoutFor(rig.model, 0);
        QCOMPARE(l.media == SupportBubbleLayout::Media::visual, visual);
        const QRectF location = visual ? l.locationRect : l.mediaRect;
        QCOMPARE(!location.isEmpty(), card);
        if (!visual || !card)
            return;
        QCOMPARE(location.height(), 56.0);
        QVERIFY(location.top() >= l.mediaRect.bottom() + 8);
        QVERIFY(l.bubble.height() >= location.bottom());
        // Without text the media keeps its own mark and the card has one
        // under it.
        QVERIFY(l.metaOnMedia);
        QVERIFY(l.mediaRect.contains(l.mediaMetaRect.center()));
        QVERIFY(l.metaRect.top() >= location.bottom());
        const QPoint inCard = (rig.rectOf(0).topLeft() + l.bubble.topLeft() + location.center()).toPoint();
        QCOMPARE(rig.view.hitAt(inCard), SupportMessageView::Hit::location);
        const QPoint inMedia =
            (rig.rectOf(0).topLeft() + l.bubble.topLeft() + l.mediaRect.center()).toPoint();
        QCOMPARE(rig.view.hitAt(inMedia), SupportMessageView::Hit::visual);
    }

    // The mark on media-only media stands on a plate 8 from the media's
    // right edge and 6 from its bottom, in both directions.
    void mediaMarkPlateDistances_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void mediaMarkPlateDistances() {
        QFETCH(Qt::LayoutDirection, direction);
        QApplication::setLayoutDirection(direction);
        ListRig rig;
        rig.view.setLayoutDirection(direction);
        rig.model.setMessages({ChannelSupportMessage(
            QStringLiteral("outbound"), {}, QStringLiteral("photo"), QStringLiteral("/media/1"), {}, 0, 0,
            QStringLiteral("sent"), QDateTime(QDate(2026, 3, 1), QTime(9, 0)))});
        rig.view.doItemsLayout();
        const SupportBubbleLayout &l = rig.view.messageDelegate()->layoutFor(rig.model, 0);
        QVERIFY(l.metaOnMedia);
        const QRectF plate = l.mediaMetaRect.adjusted(-6, -2, 6, 2);
        QCOMPARE(l.mediaRect.bottom() - plate.bottom(), 6.0);
        if (direction == Qt::LeftToRight)
            QCOMPARE(l.mediaRect.right() - plate.right(), 8.0);
        else
            QCOMPARE(plate.left() - l.mediaRect.left(), 8.0);
    }

    // A failed outbound message off media shows its error mark in the
    // outbound green, not in a colour of its own.
    void failedMarkIsOutboundGreen() {
        ListRig rig;
        rig.model.setMessages(
            {ChannelSupportMessage(QStringLiteral("outbound"), QStringLiteral("好的"), {}, {}, {}, 0, 0,
                                   QStringLiteral("failed"), QDateTime(QDate(2026, 3, 1), QTime(9, 0)))});
        rig.view.doItemsLayout();
        const SupportBubbleLayout &l = rig.view.messageDelegate()->layoutFor(rig.model, 0);
        const QImage image = rig.view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const qreal ratio = image.devicePixelRatio();
        const QRect meta =
            QRectF(QPointF(rig.rectOf(0).topLeft()) + l.bubble.topLeft() + l.metaRect.topLeft(),
                   l.metaRect.size())
                .toAlignedRect();
        const QRect area =
            QRectF(QPointF(meta.topLeft()) * ratio, QSizeF(meta.size()) * ratio).toAlignedRect() &
            image.rect();
        int green = 0;
        int red = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                green += c.green() > c.red() + 40 ? 1 : 0;
                red += c.red() > c.green() + 60 ? 1 : 0;
            }
        QVERIFY(green > 0);
        QCOMPARE(red, 0);
    }

    // Wrapped lines count as lines: a long paragraph grows the field to five
    // lines and no further, however long it is.
    void composerCapsWrappedLines_data() {
        QTest::addColumn<double>("widths");
        QTest::addColumn<int>("shown");
        QTest::newRow("wraps once") << 1.5 << 2;
        QTest::newRow("1,000 characters") << -1000.0 << 5;
        QTest::newRow("100,000 characters") << -100000.0 << 5;
    }
    void composerCapsWrappedLines() {
        QFETCH(double, widths);
        QFETCH(int, shown);
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        SupportComposer composer(&document, false);
        composer.resize(420, 200);
        composer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&composer));
        QPlainTextEdit *field = composer.field();
        // The height of `shown` short lines is the height to reach.
        QStringList short_;
        for (int i = 0; i < shown; ++i)
            short_.append(QStringLiteral("行"));
        document.setPlainText(short_.join(QLatin1Char('\n')));
        QApplication::processEvents();
        const int expected = field->height();
        // A negative row gives the number of characters, a positive one the
        // paragraph's width in field widths.
        const qreal advance = field->fontMetrics().horizontalAdvance(QStringLiteral("字"));
        const int count = widths < 0 ? int(-widths) : int(widths * field->viewport()->width() / advance);
        document.setPlainText(QString(count, QChar(0x5B57)));
        QApplication::processEvents();
        QCOMPARE(field->height(), expected);
        QCOMPARE(field->verticalScrollBar()->maximum() > 0, shown == 5);
    }

    // A long conversation opens at its end with only the rows near the
    // viewport measured, each shown at its measured height.
    void listOpensAtEndMeasuringShownRows() {
        ListRig rig;
        rig.open(3000);
        QCOMPARE(rig.bar()->value(), rig.bar()->maximum());
        const QRect last = rig.rectOf(2999);
        QCOMPARE(last.bottom(), rig.view.viewport()->height() - 1);
        QVERIFY(rig.shownRowsExact());
        QVERIFY2(rig.measuredRows() < 60, qPrintable(QString::number(rig.measuredRows())));
        // A day divider opens the second day.
        const int firstOfDay = 15 * 60;
        QVERIFY(!rig.view.messageDelegate()->layoutFor(rig.model, firstOfDay).dividerLabel.isEmpty());
        QVERIFY(rig.view.messageDelegate()->layoutFor(rig.model, firstOfDay + 1).dividerLabel.isEmpty());
    }

    // Scrolling up to rows not measured yet keeps what was shown in place;
    // scrolling through keeps every shown row at its measured height.
    void scrollingKeepsShownRowsInPlace() {
        ListRig rig;
        rig.open(3000);
        const int row = rig.view.indexAt(QPoint(1, 0)).row() + 1;
        const int top = rig.rectOf(row).top();
        rig.bar()->setValue(rig.bar()->value() - 300);
        rig.view.viewport()->repaint();
        QCOMPARE(rig.rectOf(row).top(), top + 300);
        QVERIFY(rig.shownRowsExact());
        for (int value = rig.bar()->value(); value > 0; value -= 5000) {
            rig.bar()->setValue(value);
            rig.view.viewport()->repaint();
            QVERIFY(rig.shownRowsExact());
        }
    }

    // The list goes to its end once per applied load and follows nothing
    // after that: rows arriving later leave it where it stood, at the end
    // or scrolled up.
    void appendLeavesThePosition_data() {
        QTest::addColumn<bool>("atEnd");
        QTest::newRow("at the end") << true;
        QTest::newRow("scrolled up") << false;
    }
    void appendLeavesThePosition() {
        QFETCH(bool, atEnd);
        ListRig rig;
        rig.openAnimated(400);
        QCOMPARE(rig.bar()->value(), rig.bar()->maximum());
        if (!atEnd) {
            rig.bar()->setValue(rig.bar()->value() - 900);
            QWheelEvent wheel(QPointF(10, 10), rig.view.mapToGlobal(QPointF(10, 10)), {}, {0, 0},
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(rig.view.viewport(), &wheel);
        }
        rig.view.viewport()->repaint();
        const int value = rig.bar()->value();
        for (const ChannelSupportMessage &m : conversation(3, 400))
            rig.model.appendMessage(m);
        QApplication::processEvents();
        rig.view.viewport()->repaint();
        QCOMPARE(rig.bar()->value(), value);
        QVERIFY(rig.bar()->maximum() > value);
        QVERIFY(rig.shownRowsExact());
        // The next applied load animates to the new end once.
        rig.view._scrollToBottom();
        auto *scroll = rig.view.findChild<QVariantAnimation *>();
        QCOMPARE(scroll->duration(), 220);
        QCOMPARE(scroll->easingCurve().type(), QEasingCurve::OutCubic);
        QTRY_COMPARE(scroll->state(), QAbstractAnimation::Stopped);
        QCOMPARE(scroll->endValue().toInt(), rig.bar()->value());
    }
    // A preview page is made before it joins the window, so its texts must
    // follow the window's language once it does.
    void previewPagesSpeakTheWindowsLanguage_data() {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("title");
        QTest::newRow("picture") << false << QStringLiteral("صورة");
        QTest::newRow("video") << true << QStringLiteral("فيديو");
    }
    void previewPagesSpeakTheWindowsLanguage() {
        QFETCH(bool, video);
        QFETCH(QString, title);
        SupportMediaImages images(nullptr);
        QWidget *page = video ? static_cast<QWidget *>(new SupportVideoPreviewPage(QString(), title))
                              : static_cast<QWidget *>(new SupportImagePreviewPage(QString(), &images));
        QWidget window;
        window.setLocale(QLocale(QStringLiteral("ar")));
        page->setParent(&window);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("supportPreviewTitle"))->text(), title);
        QCOMPARE(page->findChild<QToolButton *>(QStringLiteral("supportPreviewBackButton"))->toolTip(),
                 QStringLiteral("رجوع"));
        if (video)
            QCOMPARE(page->findChild<QLabel *>(QStringLiteral("supportVideoPreviewError"))->text(),
                     QStringLiteral("فشل تحميل الفيديو"));
    }
};

QTEST_MAIN(TestSupportChatWidgets)
#include "tst_support_chat_widgets.moc"
