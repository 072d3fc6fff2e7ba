// The start-up floor: a main window with a list of 20 Chinese and Latin rows
// in the fonts the feed uses, written as plainly as Qt allows. It prints its
// memory once its first frame is painted and ends there, skipping the
// teardown: the real program is stopped at that moment too, so neither count
// holds work after the frame.
#include "common/memory_line.h"

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QMainWindow>
#include <QStringListModel>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // After the paint event has been handled and flushed.
            QTimer::singleShot(0, [] {
                std::printf("frame %s\n", memoryLine().constData());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const char *const lines[] = {
        "远程工作机会\n远程招聘：后端工程师（Go / Rust），全职，时区灵活。",
        "Open Source News\nRelease 2.4 is out: faster sync and a new plugin API.",
        "远程工作机会\n招聘 UI 设计师，支持 remote，作品集请私信。",
        "Open Source News\nWeekly digest: three new releases and a security fix.",
        "远程工作机会\n我们正在招聘测试工程师，可远程。",
    };
    QStringList rows;
    for (int i = 0; i < 20; ++i)
        rows << QString::fromUtf8(lines[i % 5]);
    QStringListModel model(rows);

    QMainWindow window;
    auto *list = new QListView(&window);
    // The feed's text size and the application's font, as the program's theme sets them.
    QFont font = QApplication::font();
    font.setPixelSize(14);
    list->setFont(font);
    list->setUniformItemSizes(true);
    list->setModel(&model);
    window.setCentralWidget(list);
    window.resize(1280, 840);
    FirstPaint watch;
    list->viewport()->installEventFilter(&watch);
    window.show();
    return app.exec();
}
