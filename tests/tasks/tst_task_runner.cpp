/*
 * Checks how the result of a coroutine reaches the object that asked for it, or is kept from it.
 * Small source tasks yield a value or an exception, at once or after a timer; awaitInto() awaits
 * them through a guarded context and notes the outcome in a shared Probe, while the runTask()
 * cases count calls of a failure handler. The tests destroy the owner or end the session while the
 * timer is still pending, then run the event loop before they read the outcome.
 */
#include "core/utils/task_runner.h"

#include <QObject>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <memory>
#include <stdexcept>

namespace {

// The timer lives in the coroutine frame, so it outlasts the suspension. Even with 0 ms the await
// suspends, because a started timer needs the event loop to fire.
QCoro::Task<int> valueLater(int value, int ms = 5) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    co_return value;
}

QCoro::Task<int> failLater(int ms = 5) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    throw std::runtime_error("boom");
}

QCoro::Task<int> valueNow(int value) {
    co_return value;
}

// A finished await sets one of the three flags; all of them false means that nothing has come
// back.
struct Probe {
    bool resumed = false;
    bool stale = false;
    bool failed = false;
    int value = 0;
};

// Awaits `task` through a context of `owner` and records what came back.
QCoro::Task<> awaitInto(TaskContext context, QCoro::Task<int> task, std::shared_ptr<Probe> probe) {
    try {
        probe->value = co_await context.guard(std::move(task));
        probe->resumed = true;
    } catch (const StaleAnswer &) {
        // This handler must stand before the one for std::exception: the first match wins, and a
        // stale answer must not count as a failure.
        probe->stale = true;
    } catch (const std::exception &) {
        probe->failed = true;
    }
}

} // namespace

class TaskRunnerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void guardPassesValueAndFailure_data() {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<bool>("immediate");
        QTest::newRow("value later") << false << false;
        QTest::newRow("value at once") << false << true;
        QTest::newRow("failure later") << true << false;
    }
    void guardPassesValueAndFailure() {
        QFETCH(bool, fail);
        QFETCH(bool, immediate);
        QObject owner;
        auto probe = std::make_shared<Probe>();
        // QCoro tasks start eagerly and run on after their Task object is dropped, so the outcome
        // is read from the probe.
        awaitInto(TaskContext(&owner), fail ? failLater() : immediate ? valueNow(7) : valueLater(7), probe);
        // A task that is already finished must come back without the event loop, so this check
        // stands before the first wait.
        if (immediate)
            QVERIFY(probe->resumed);
        QTRY_VERIFY(probe->resumed || probe->failed);
        QCOMPARE(probe->failed, fail);
        QCOMPARE(probe->stale, false);
        if (!fail)
            QCOMPARE(probe->value, 7);
    }

    // The fault this guards against: a view destroyed while its request was
    // in flight resumed and touched freed members.
    void destroyedOwnerNeverResumes() {
        auto owner = std::make_unique<QObject>();
        auto probe = std::make_shared<Probe>();
        awaitInto(TaskContext(owner.get()), valueLater(1, 5), probe);
        owner.reset();
        // 40 ms is ample for the 5 ms timer, so flags that are still false mean a dropped
        // coroutine, not a pending one.
        QTest::qWait(40);
        QVERIFY(!probe->resumed);
        QVERIFY(!probe->stale);
        QVERIFY(!probe->failed);
    }

    void endedSessionDropsAnswer_data() {
        QTest::addColumn<bool>("fail");
        QTest::newRow("value") << false;
        QTest::newRow("failure") << true;
    }
    void endedSessionDropsAnswer() {
        QFETCH(bool, fail);
        QObject owner;
        int generation = 1;
        const int started = generation;
        auto probe = std::make_shared<Probe>();
        // The predicate compares the live counter with the copy taken at the start: 1 == 1 holds
        // until the increment below makes it 2 == 1.
        awaitInto(TaskContext(&owner, [&generation, started] { return generation == started; }),
                  fail ? failLater() : valueLater(3), probe);
        ++generation;
        QTRY_VERIFY(probe->stale);
        QVERIFY(!probe->resumed);
        // In the failure row too, the task's own exception has to give way to StaleAnswer.
        QVERIFY(!probe->failed);
    }

    void runTaskHandsFailureToHandlerOnce() {
        QObject owner;
        int calls = 0;
        QString message;
        runTask(
            &owner, []() -> QCoro::Task<> { co_await failLater(); }(), "test work",
            [&](const std::exception_ptr &e) {
                ++calls;
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception &ex) {
                    message = QString::fromUtf8(ex.what());
                }
            });
        QTRY_COMPARE(calls, 1);
        // QTRY_COMPARE stops at the first match, so a second call needs time to show up.
        QTest::qWait(20);
        QCOMPARE(calls, 1);
        QCOMPARE(message, QStringLiteral("boom"));
    }

    void runTaskSkipsHandler_data() {
        QTest::addColumn<bool>("ownerGone");
        QTest::addColumn<bool>("stale");
        QTest::newRow("owner destroyed") << true << false;
        QTest::newRow("stale answer") << false << true;
    }
    void runTaskSkipsHandler() {
        QFETCH(bool, ownerGone);
        QFETCH(bool, stale);
        auto owner = std::make_unique<QObject>();
        auto finished = std::make_shared<bool>(false);
        int calls = 0;
        // State goes in as parameters, which are copied into the coroutine frame; captures would
        // die with the temporary lambda before the task resumes.
        runTask(
            owner.get(),
            [](bool stale, std::shared_ptr<bool> finished) -> QCoro::Task<> {
                co_await valueLater(0);
                *finished = true;
                if (stale)
                    throw StaleAnswer();
                throw std::runtime_error("late failure");
            }(stale, finished),
            "test work", [&](const std::exception_ptr &) { ++calls; });
        if (ownerGone)
            owner.reset();
        QTRY_VERIFY(*finished);
        QTest::qWait(10);
        QCOMPARE(calls, 0);
    }

    void captureFailureKeepsValueOrFailure() {
        bool done = false;
        int value = 0;
        bool failed = false;
        [](int &value, bool &failed, bool &done) -> QCoro::Task<> {
            auto good = co_await captureFailure(valueLater(5));
            value = good.take();
            auto bad = co_await captureFailure(failLater());
            // Withdrawn below if rethrow() returns, so it ends true only when the exception really
            // comes out.
            failed = bad.failed();
            try {
                bad.rethrow();
                failed = false;
            } catch (const std::runtime_error &) {
            }
            done = true;
        }(value, failed, done);
        QTRY_VERIFY(done);
        QCOMPARE(value, 5);
        QVERIFY(failed);
    }
};

QTEST_GUILESS_MAIN(TaskRunnerTest)
#include "tst_task_runner.moc"
