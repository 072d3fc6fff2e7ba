// The support chat's message list over 5,000 messages of every kind (a third
// with media): opening it at its bottom (the newest messages, as a chat
// opens), scrolling it through a page at a time and appending 100 messages
// one by one, beside a plain QListView with uniform item sizes over the same
// texts in the same font.
#include "common/bench_common.h"
#include "widgets/support/support_media_images.h"
#include "widgets/support/support_message_delegate.h"
#include "widgets/support/support_message_model.h"
#include "widgets/support/support_message_view.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr int kMessages = 5000;
constexpr int kAppends = 100;
const QSize kViewSize(760, 820);
const QString kBase = QStringLiteral("https://api.bench.example");

const char *const kTexts[] = {
    "你好，请问这款还有货吗？",
    "有的，今天下单明天发货。",
    "Is the blue one still available in size M?",
    "订单号 2026-0412，麻烦帮我查一下物流，谢谢！",
    "好的",
    "We shipped it this morning; the tracking number follows in a minute. Thanks for your patience!",
    "可以开发票吗？公司抬头稍后发您。\n税号也一起发。",
    "👍"};
constexpr int kTextCount = int(sizeof(kTexts) / sizeof(kTexts[0]));

// Every kind in turn; every third message carries visual media or a card.
ChannelSupportMessage makeMessage(int i) {
    const QString direction = i % 2 == 0 ? QStringLiteral("inbound") : QStringLiteral("outbound");
    const QDateTime created = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(qint64(i) * 97);
    const QString text = QString::fromUtf8(kTexts[i % kTextCount]);
    if (i % 3 != 0)
        return ChannelSupportMessage(direction, text, {}, {}, {}, 0, 0, QStringLiteral("sent"), created);
    static const char *const kKinds[] = {"photo",    "video",    "sticker", "animation",
                                         "document", "location", "voice"};
    const int kind = (i / 3) % 7;
    const QString type = QString::fromLatin1(kKinds[kind]);
    const QString url = kind == 5 ? QString() : QStringLiteral("/media/%1/%2").arg(type).arg(i % 40);
    const QString caption = (i / 3) % 2 == 0 ? QString() : text;
    const double lat = kind == 5 ? 31.2304 : 0;
    const double lon = kind == 5 ? 121.4737 : 0;
    return ChannelSupportMessage(direction, caption, type, url,
                                 kind == 4 ? QStringLiteral("价目表.pdf") : QString(), lat, lon,
                                 QStringLiteral("sent"), created);
}

QString plainText(const ChannelSupportMessage &m) {
    return m.text().isEmpty() ? m.mediaType() : m.text();
}

void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Scrolls from the top to the end a page at a time, painting each page.
void scrollThrough(QAbstractItemView *view) {
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(0);
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        view->viewport()->repaint();
    }
}

double report(const char *what, double ours, double plain) {
    const double ratio = ours / std::max(plain, 1e-3);
    std::printf("%-8s support list %8.2f ms, plain list %8.2f ms: %5.2f x\n", what, ours, plain, ratio);
    return ratio;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    applyAppTheme(app);
    QList<ChannelSupportMessage> messages;
    QStringList texts;
    for (int i = 0; i < kMessages + kAppends; ++i) {
        messages.append(makeMessage(i));
        texts.append(plainText(messages.last()));
    }
    const QList<ChannelSupportMessage> first = messages.mid(0, kMessages);
    const QStringList firstTexts = texts.mid(0, kMessages);

    // The pictures are in the cache already, as after a first visit.
    SupportMediaImages images(nullptr);
    for (int n = 0; n < 40; ++n) {
        QImage photo(800, 600, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(n * 9, 120, 200));
        images.insert(kBase + QStringLiteral("/media/photo/%1").arg(n), photo);
        QImage sticker(256, 256, QImage::Format_ARGB32);
        sticker.fill(QColor::fromHsv(n * 9, 200, 220));
        images.insert(kBase + QStringLiteral("/media/sticker/%1").arg(n), sticker);
        QImage gif(100, 50, QImage::Format_RGB32);
        gif.fill(QColor::fromHsv(n * 9, 90, 180));
        images.insert(kBase + QStringLiteral("/media/animation/%1").arg(n), gif);
    }

    SupportMessageModel model;
    SupportMessageView ours(&model, &images);
    ours.messageDelegate()->setBaseUrl(kBase);
    ours.resize(kViewSize);
    ours.show();
    QStringListModel plainModel;
    QListView plain;
    plain.setUniformItemSizes(true);
    plain.setFont(SupportMessageDelegate::textFont());
    plain.setModel(&plainModel);
    plain.resize(kViewSize);
    plain.show();
    settle();

    // Open: the list filled and its last page painted. The chat is opened in
    // a program that has drawn messages before, so the first open, which
    // pays one-time costs (fonts, glyphs, the delegate's caches) that fade
    // over its next rounds, is not timed: with it the ratio of the same code
    // read anything from 1.1 to 4.0 x.
    const auto [openOurs, openPlain] = bench::pairedMedians(
        9, true,
        [&] {
            model.setMessages({});
            settle();
            model.setMessages(first);
            ours.doItemsLayout();
            ours.scrollToBottom();
            ours.viewport()->repaint();
        },
        [&] {
            plainModel.setStringList({});
            settle();
            plainModel.setStringList(firstTexts);
            plain.doItemsLayout();
            plain.scrollToBottom();
            plain.viewport()->repaint();
        });
    const double open = report("open", openOurs, openPlain);

    const auto [scrollOurs, scrollPlain] = bench::pairedMedians(
        5, false, [&] { scrollThrough(&ours); }, [&] { scrollThrough(&plain); });
    const double scroll = report("scroll", scrollOurs, scrollPlain);

    // Appends: each new message goes in at the end and the end is painted.
    const auto [appendOurs, appendPlain] = bench::pairedMedians(
        3, false,
        [&] {
            model.setMessages(first);
            ours.doItemsLayout();
            ours.scrollToBottom();
            settle();
            for (int i = 0; i < kAppends; ++i) {
                model.appendMessage(messages.at(kMessages + i));
                ours.doItemsLayout();
                ours.scrollToBottom();
                ours.viewport()->repaint();
            }
        },
        [&] {
            plainModel.setStringList(firstTexts);
            plain.doItemsLayout();
            plain.scrollToBottom();
            settle();
            for (int i = 0; i < kAppends; ++i) {
                const int row = plainModel.rowCount();
                plainModel.insertRows(row, 1);
                plainModel.setData(plainModel.index(row), texts.at(kMessages + i));
                plain.doItemsLayout();
                plain.scrollToBottom();
                plain.viewport()->repaint();
            }
        });
    report("appends", appendOurs, appendPlain);
    std::printf("the goals\n");
    bench::Goals goals;
    goals.judge("support chat of 5000 opened at its bottom to the uniform list", open, 2);
    goals.judge("support chat of 5000 scrolled through to the uniform list", scroll, 3);
    return goals.exitCode();
}
