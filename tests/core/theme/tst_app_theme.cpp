// The theme's font preload: it fills the splash screen's wait with opening
// font files, so it must never hold the event loop for more than one file.
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QTest>

#include <memory>

namespace {

// Records each preload step delivered to the context and, at each, posts a
// marker behind it, so the order shows whether other work runs in between.
class StepRecorder : public QObject {
public:
    QStringList order;
    QObject marker;

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MetaCall) {
            order << QStringLiteral("file");
            QMetaObject::invokeMethod(
                &marker, [this] { order << QStringLiteral("other"); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

void drain() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestAppTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void fontPreloadOpensOneFilePerTurn() {
        QObject context;
        StepRecorder recorder;
        context.installEventFilter(&recorder);
        preloadThemeFonts(&context);
        QVERIFY2(recorder.order.isEmpty(), "nothing is opened before the event loop runs");
        drain();
        // Latin and Chinese, regular and bold; work queued meanwhile runs
        // between the files.
        const QStringList expected{QStringLiteral("file"),  QStringLiteral("other"), QStringLiteral("file"),
                                   QStringLiteral("other"), QStringLiteral("file"),  QStringLiteral("other"),
                                   QStringLiteral("file"),  QStringLiteral("other")};
        QCOMPARE(recorder.order, expected);
    }

    void fontPreloadEndsWithItsContext() {
        auto context = std::make_unique<QObject>();
        StepRecorder recorder;
        context->installEventFilter(&recorder);
        preloadThemeFonts(context.get());
        QCoreApplication::processEvents(); // the first file
        QCOMPARE(recorder.order.count(QStringLiteral("file")), 1);
        context.reset();
        drain();
        QCOMPARE(recorder.order.count(QStringLiteral("file")), 1);
    }
};

QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
