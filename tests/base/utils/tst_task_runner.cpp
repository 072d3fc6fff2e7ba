/*
 * Tests TaskContext::guard, runTask, runningTasks and captureFailure with small coroutines that
 * end at once or later through a QTimer. The guard tests start awaitInto detached and read its
 * outcome from a shared Probe, while the runTask tests count calls of the failure handler. Delayed
 * work moves on only while the event loop turns, so a test can destroy the owner or end the
 * session right after the start and be sure that no answer has come yet. Where the expected result
 * is that nothing happens, the test first waits for the inner work to end, since an earlier check
 * would prove nothing.
 */
#include "base/utils/running_tasks.h"
#include "base/utils/task_runner.h"
#include "flush_events.h"

#include <QObject>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <memory>
#include <stdexcept>

namespace {

// The timer lives in the coroutine frame and so survives the wait. Even with `ms` at 0 it fires
// only from the event loop, so the caller goes on before the value exists.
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

// There is nothing to wait for here and QCoro tasks start eagerly, so the task is already finished
// when the caller gets it.
QCoro::Task<int> valueNow(int value) {
    co_return value;
}

// `task`, noting in `done` when it has ended.
QCoro::Task<int> noted(QCoro::Task<int> task, std::shared_ptr<bool> done) {
    // A failure of `task` leaves through this line, so `done` is set only after a value.
    const int value = co_await std::move(task);
    *done = true;
    co_return value;
}

// With no flag set, the awaiting coroutine has not got past its await, neither by value nor by
// exception.
struct Probe {
    bool resumed = false;
    bool stale = false;
    bool failed = false;
    int value = 0;
};

// Awaits `task` through a context of `owner` and records what came back.
QCoro::Task<> awaitInto(TaskContext context, QCoro::Task<int> task, std::shared_ptr<Probe> probe) {
    // StaleAnswer is caught ahead of std::exception, so a stale answer sets `stale` and not
    // `failed`, whatever its base class is.
    try {
        probe->value = co_await context.guard(std::move(task));
        probe->resumed = true;
    } catch (const StaleAnswer &) {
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
        awaitInto(TaskContext(&owner), fail ? failLater() : immediate ? valueNow(7) : valueLater(7), probe);
        // Checked before the event loop has turned: a finished task has to pass through the guard
        // without suspending.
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
        auto answered = std::make_shared<bool>(false);
        awaitInto(TaskContext(owner.get()), noted(valueLater(1, 5), answered), probe);
        // The 5 ms timer is still pending here, as no events have been processed since the start.
        owner.reset();
        // `answered` shows that the inner task gave its value; the flush then lets a queued
        // resumption run. Only after both do three unset flags mean that the waiting coroutine was
        // dropped.
        QTRY_VERIFY(*answered);
        flushPostedEvents();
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
        // `generation` is captured by reference and `started` by value, so the increment below
        // turns the check from 1 == 1 into 2 == 1 before the answer arrives. The failure row
        // expects `stale` too: the session's end outranks the error.
        awaitInto(TaskContext(&owner, [&generation, started] { return generation == started; }),
                  fail ? failLater() : valueLater(3), probe);
        ++generation;
        QTRY_VERIFY(probe->stale);
        QVERIFY(!probe->resumed);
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
        // One call has been seen by now; waiting for the task to end and flushing events gives a
        // second call the chance to show up.
        QTRY_COMPARE(runningTasks(), 0);
        flushPostedEvents();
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
        // The flags go in as parameters, which the coroutine frame keeps. Captures would live in
        // the closure, which is gone after this statement while the coroutine is still suspended.
        runTask(
            owner.get(),
            [](bool stale, std::shared_ptr<bool> finished) -> QCoro::Task<> {
                // Suspends even at 0 ms, so the owner can be destroyed before either exception is
                // thrown.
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
        QTRY_COMPARE(runningTasks(), 0);
        flushPostedEvents();
        QCOMPARE(calls, 0);
    }

    // Tests wait on this count for background work to end: a task counts
    // while it runs and its owner lives, and only for the owners asked about.
    void runningTasksCountsLiveOwners() {
        QCOMPARE(runningTasks(), 0);
        QObject view;
        auto area = std::make_unique<QObject>();
        runTask(
            &view, []() -> QCoro::Task<> { co_await valueLater(0, 5); }(), "view work");
        runTask(
            area.get(), []() -> QCoro::Task<> { co_await valueLater(0, 60000); }(), "area work");
        runTask(
            &view, []() -> QCoro::Task<> { co_return; }(), "done at once");
        // The third task ended inside runTask, so only the view's and the area's first tasks
        // count. The area's 60 seconds outlast the waits below.
        QCOMPARE(runningTasks(), 2);
        QCOMPARE(runningTasks([&](const QObject *owner) { return owner == &view; }), 1);
        QTRY_COMPARE(runningTasks([&](const QObject *owner) { return owner == &view; }), 0);
        QCOMPARE(runningTasks(), 1);
        area.reset(); // its task never ends now, and no longer counts
        QCOMPARE(runningTasks(), 0);
    }

    void captureFailureKeepsValueOrFailure() {
        bool done = false;
        int value = 0;
        bool failed = false;
        [](int &value, bool &failed, bool &done) -> QCoro::Task<> {
            auto good = co_await captureFailure(valueLater(5));
            value = good.take();
            auto bad = co_await captureFailure(failLater());
            failed = bad.failed();
            // `failed` ends up true only if failed() said so and rethrow() really threw: a rethrow
            // that returns sets it back to false.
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
