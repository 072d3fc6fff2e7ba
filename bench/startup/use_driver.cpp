// Loaded into the real program (LD_PRELOAD) by bench_startup to use it as a
// reader does, through its widgets only (found by object and class names,
// so this links nothing but Qt): pages the feed to 200 items with its
// "加载更多" button, scrolls the list through a page at a time, then opens
// messages one after another until 20 with pictures have shown them. Prints
// the program's memory and ends it.
#include "common/event_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// FeedListModel's ItemIdRole: set on item rows only.
constexpr int kItemIdRole = Qt::UserRole + 2;
constexpr int kItems = 200;
constexpr int kPictureMessages = 20;

[[noreturn]] void finish(const QByteArray &line, int code) {
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
    std::_Exit(code);
}

QByteArray memory() {
    QFile status(QStringLiteral("/proc/self/status"));
    QByteArray rss, hwm;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0);
            else if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed().split(' ').value(0);
        }
    }
    return "rss_kb=" + rss + " hwm_kb=" + hwm;
}

bool waitFor(const std::function<bool()> &done, int ms) {
    return bench::waitUntil(done, ms);
}

// Holds `done` for `ms` without a break, or gives up after `limit` ms.
bool waitSteady(const std::function<bool()> &done, int ms, int limit) {
    QElapsedTimer clock, steady;
    clock.start();
    steady.start();
    while (clock.elapsed() < limit) {
        if (!done())
            steady.restart();
        else if (steady.elapsed() >= ms)
            return true;
        bench::waitTurn();
    }
    return false;
}

template <typename T> T *findVisible(const char *className, const QString &objectName = {}) {
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->isVisible() && widget->inherits(className) &&
            (objectName.isEmpty() || widget->objectName() == objectName))
            return static_cast<T *>(widget);
    }
    return nullptr;
}

int itemCount(const QAbstractItemModel *model) {
    int items = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        items += model->index(row, 0).data(kItemIdRole).isValid() ? 1 : 0;
    return items;
}

// The reader's pictures: media that are no file card. Settled when the
// message is in and each is on screen without its loading ring (loaded,
// failed or a bare cover).
struct ReaderMedia {
    int pictures = 0;
    bool settled = true;
};

ReaderMedia readerMedia(QWidget *reader) {
    ReaderMedia media;
    // The message itself is still being fetched.
    for (QWidget *ring : reader->findChildren<QWidget *>(QStringLiteral("detailLoading")))
        media.settled = media.settled && !ring->isVisible();
    for (QWidget *widget : reader->findChildren<QWidget *>(QStringLiteral("messageMedia"))) {
        if (!widget->inherits("MessageMedia"))
            continue;
        bool card = false;
        bool loading = false;
        for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            card = card || child->inherits("DocumentMedia");
            loading = loading || (child->inherits("AppProgressRing") && child->isVisibleTo(widget));
        }
        if (card)
            continue;
        media.pictures += widget->isVisible() ? 1 : 0;
        media.settled = media.settled && widget->isVisible() && !loading;
    }
    return media;
}

void use() {
    QListView *list = nullptr;
    if (!waitFor(
            [&] {
                return (list = findVisible<QListView>("QListView", QStringLiteral("feedList"))) &&
                       itemCount(list->model()) > 0;
            },
            60000))
        finish("use failed: no feed list", 3);
    // Signing in reloads the first page once the subscriptions are in.
    waitSteady([&] { return itemCount(list->model()) > 0; }, 1500, 10000);

    while (itemCount(list->model()) < kItems) {
        const int before = itemCount(list->model());
        list->scrollToBottom();
        QAbstractButton *more = nullptr;
        if (!waitFor(
                [&] {
                    return (more = findVisible<QAbstractButton>("QAbstractButton",
                                                                QStringLiteral("feedLoadMoreButton"))) &&
                           more->isEnabled();
                },
                30000))
            finish("use failed: no \"加载更多\" at " + QByteArray::number(before) + " items", 3);
        more->click();
        if (!waitFor([&] { return itemCount(list->model()) > before && more->isEnabled(); }, 30000))
            finish("use failed: the page after " + QByteArray::number(before) + " items did not come", 3);
    }

    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(0);
    for (;;) {
        list->viewport()->repaint();
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + bar->pageStep());
    }

    QObject *delegate = list->itemDelegate();
    int opened = 0;
    int pictures = 0;
    for (int row = 0; row < list->model()->rowCount() && opened < kPictureMessages; ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (!index.data(kItemIdRole).isValid())
            continue;
        list->scrollTo(index);
        QMetaObject::invokeMethod(delegate, "itemTapped", Qt::DirectConnection, Q_ARG(int, row));
        QWidget *reader = nullptr;
        if (!waitFor([&] { return (reader = findVisible<QWidget>("FeedDetailPane")) != nullptr; }, 10000))
            finish("use failed: no reader", 3);
        ReaderMedia media;
        if (!waitSteady([&] { return (media = readerMedia(reader)).settled; }, 300, 30000))
            finish("use failed: the pictures of row " + QByteArray::number(row) + " did not load", 3);
        if (media.pictures > 0) {
            ++opened;
            pictures += media.pictures;
        }
    }
    if (opened < kPictureMessages)
        finish("use failed: only " + QByteArray::number(opened) + " messages with pictures", 3);
    finish("use " + memory() + " items=" + QByteArray::number(itemCount(list->model())) +
               " messages=" + QByteArray::number(opened) + " media_widgets=" + QByteArray::number(pictures),
           0);
}

void startDriver() {
    QTimer::singleShot(0, qApp, [] { use(); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
