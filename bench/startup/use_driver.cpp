// Loaded into the real program (LD_PRELOAD) by bench_startup to use it as a
// reader does, through its widgets only (found by object and class names,
// so this links nothing but Qt): pages the feed to 200 items with its
// "加载更多" button, scrolls the list through a page at a time, then opens
// messages one after another until 20 of them have shown a picture of
// 1280 × 960 or larger. Every step returns to the program's event loop
// before the next, so deferred deletes and the work the program posts run
// as they do for a user. Prints the program's memory and what is alive at
// the end, and ends it.
#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// FeedListModel's ItemIdRole: set on item rows only.
constexpr int kItemIdRole = Qt::UserRole + 2;
constexpr int kItems = 200;
constexpr int kPictureMessages = 20;
constexpr QSize kRealSize(1280, 960);
constexpr int kPollMs = 10;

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

std::function<void()> failing(QByteArray why) {
    return [why] { finish("use failed: " + why, 3); };
}

// Calls `then` from the event loop once `done` has held for `steadyMs`
// without a break, `otherwise` after `limitMs`. Each look is a turn of the
// timer, so the loop runs fully between looks.
void when(std::function<bool()> done, int steadyMs, int limitMs, std::function<void()> then,
          std::function<void()> otherwise) {
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    auto steady = std::make_shared<QElapsedTimer>();
    clock->start();
    steady->invalidate();
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (!done())
            steady->invalidate();
        else if (!steady->isValid())
            steady->start();
        if (steady->isValid() && steady->elapsed() >= steadyMs) {
            timer->stop();
            timer->deleteLater();
            then();
        } else if (clock->elapsed() > limitMs) {
            timer->stop();
            timer->deleteLater();
            otherwise();
        }
    });
    timer->start();
}

void next(std::function<void()> step) {
    QTimer::singleShot(0, qApp, std::move(step));
}

template <typename T> T *findVisible(const char *className, const QString &objectName = {}) {
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->isVisible() && widget->inherits(className) &&
            (objectName.isEmpty() || widget->objectName() == objectName))
            return static_cast<T *>(widget);
    }
    return nullptr;
}

int alive(const char *className) {
    int count = 0;
    for (QWidget *widget : QApplication::allWidgets())
        count += widget->inherits(className) ? 1 : 0;
    return count;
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

// What the program has downloaded: the media cache's files. A picture is
// of real size when its file's header says so.
class Downloads {
public:
    // The files that came since the last call, and how many are real-size pictures.
    int newRealSizePictures() {
        int real = 0;
        const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (m_seen.contains(path))
                continue;
            const QSize size = QImageReader(path).size();
            if (!size.isValid())
                continue; // not a picture, or not written out yet
            m_seen.insert(path);
            real += size.width() >= kRealSize.width() && size.height() >= kRealSize.height() ? 1 : 0;
        }
        return real;
    }

private:
    QSet<QString> m_seen;
};

struct Use {
    QPointer<QListView> list;
    Downloads downloads;
    int row = 0;
    int opened = 0;
    int realPictures = 0;
};

void openFrom(std::shared_ptr<Use> use);

void end(std::shared_ptr<Use> use) {
    // Two more turns, so that what the last steps let go is gone.
    next([use] {
        next([use] {
            finish("use " + memory() + " items=" + QByteArray::number(itemCount(use->list->model())) +
                       " messages=" + QByteArray::number(use->opened) +
                       " real_size_pictures=" + QByteArray::number(use->realPictures) +
                       " alive: readers=" + QByteArray::number(alive("FeedDetailPane")) +
                       " media_widgets=" + QByteArray::number(alive("MessageMedia")) +
                       " widgets=" + QByteArray::number(QApplication::allWidgets().size()),
                   0);
        });
    });
}

// Opens the next item row from `use->row` on and waits for its reader to settle.
void openFrom(std::shared_ptr<Use> use) {
    QAbstractItemModel *model = use->list->model();
    while (use->row < model->rowCount() && !model->index(use->row, 0).data(kItemIdRole).isValid())
        ++use->row;
    if (use->row >= model->rowCount())
        failing("only " + QByteArray::number(use->opened) + " messages with real-size pictures")();
    const int row = use->row++;
    use->list->scrollTo(model->index(row, 0));
    QMetaObject::invokeMethod(use->list->itemDelegate(), "itemTapped", Qt::DirectConnection, Q_ARG(int, row));
    auto reader = std::make_shared<QPointer<QWidget>>();
    const auto settled = [reader] {
        if (!*reader)
            *reader = findVisible<QWidget>("FeedDetailPane");
        return *reader && readerMedia(*reader).settled;
    };
    when(
        settled, 300, 30000,
        [use, reader] {
            const int pictures = readerMedia(*reader).pictures;
            // The file is written once the picture is in; a small picture ends the wait as well.
            const auto arrived = std::make_shared<int>(0);
            const auto written = [use, arrived, pictures] {
                *arrived += use->downloads.newRealSizePictures();
                return pictures == 0 || *arrived > 0;
            };
            auto counted = [use, arrived] {
                if (*arrived > 0) {
                    ++use->opened;
                    use->realPictures += *arrived;
                }
                next([use] { use->opened < kPictureMessages ? openFrom(use) : end(use); });
            };
            // A message whose pictures are all small gives no real-size file: it is passed over.
            when(written, 0, 2000, counted, counted);
        },
        failing("the pictures of row " + QByteArray::number(row) + " did not load"));
}

void scrollThrough(std::shared_ptr<Use> use) {
    QScrollBar *bar = use->list->verticalScrollBar();
    if (bar->value() >= bar->maximum()) {
        next([use] { openFrom(use); });
        return;
    }
    bar->setValue(bar->value() + bar->pageStep());
    use->list->viewport()->repaint();
    next([use] { scrollThrough(use); });
}

void pageOn(std::shared_ptr<Use> use) {
    const int before = itemCount(use->list->model());
    if (before >= kItems) {
        use->list->verticalScrollBar()->setValue(0);
        next([use] { scrollThrough(use); });
        return;
    }
    use->list->scrollToBottom();
    auto more = std::make_shared<QPointer<QAbstractButton>>();
    when(
        [more] {
            *more = findVisible<QAbstractButton>("QAbstractButton", QStringLiteral("feedLoadMoreButton"));
            return *more && (*more)->isEnabled();
        },
        0, 30000,
        [use, more, before] {
            (*more)->click();
            when([use, more,
                  before] { return itemCount(use->list->model()) > before && *more && (*more)->isEnabled(); },
                 0, 30000, [use] { pageOn(use); },
                 failing("the page after " + QByteArray::number(before) + " items did not come"));
        },
        failing("no \"加载更多\" at " + QByteArray::number(before) + " items"));
}

void start() {
    auto use = std::make_shared<Use>();
    const auto listed = [use] {
        if (!use->list)
            use->list = findVisible<QListView>("QListView", QStringLiteral("feedList"));
        return use->list && itemCount(use->list->model()) > 0;
    };
    // Signing in reloads the first page once the subscriptions are in: the
    // list is taken once it has held items for 1.5 s.
    when(
        listed, 1500, 60000,
        [use] {
            use->downloads.newRealSizePictures(); // what came before the use
            pageOn(use);
        },
        failing("no feed list"));
}

void startDriver() {
    QTimer::singleShot(0, qApp, [] { start(); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
