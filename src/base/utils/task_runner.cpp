/*
 * Starts coroutines detached, logs their failures and counts those still running. runTask() hands
 * everything by value to runDetached(), whose frame keeps a RunningEntry in the shared owner list
 * until the coroutine ends; runningTasks() reads that list.
 */
#include "base/utils/task_runner.h"

#include "base/utils/error_text.h"
#include "base/utils/running_tasks.h"

#include <QLoggingCategory>

#include <list>

Q_LOGGING_CATEGORY(lcTasks, "ostrel.tasks")

namespace {

// The owners of the tasks still running, one entry per task (GUI thread).
std::list<QPointer<QObject>> &runningOwners() {
    static std::list<QPointer<QObject>> owners;
    return owners;
}

// Holds a task's entry while it runs.
class RunningEntry {
public:
    explicit RunningEntry(const QPointer<QObject> &owner)
        : m_entry(runningOwners().insert(runningOwners().end(), owner)) {}
    ~RunningEntry() { runningOwners().erase(m_entry); }
    // A copy would erase the same list entry a second time.
    RunningEntry(const RunningEntry &) = delete;
    RunningEntry &operator=(const RunningEntry &) = delete;

private:
    // Stays valid while other tasks add and remove their entries in any order, which std::list
    // guarantees.
    std::list<QPointer<QObject>>::iterator m_entry;
};

QCoro::Task<> runDetached(QPointer<QObject> owner, QCoro::Task<> task, QString what,
                          TaskFailureHandler onFailure) {
    const RunningEntry running(owner);
    try {
        co_await std::move(task);
    } catch (const StaleAnswer &) {
        qCDebug(lcTasks).noquote() << what << "dropped: its session ended";
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCWarning(lcTasks).noquote() << what << "failed:" << errorText(failure);
        // The owner may have been destroyed during the await; the QPointer is then null and the
        // handler is not called.
        if (owner && onFailure) {
            try {
                onFailure(failure);
            } catch (...) {
                qCWarning(lcTasks).noquote()
                    << what << "failure handler failed:" << errorText(std::current_exception());
            }
        }
    }
}

} // namespace

void runTask(QObject *owner, QCoro::Task<> task, const char *what, TaskFailureHandler onFailure) {
    runDetached(QPointer<QObject>(owner), std::move(task), QString::fromUtf8(what), std::move(onFailure));
}

int runningTasks(const std::function<bool(const QObject *owner)> &counted) {
    int count = 0;
    // A suspended task whose owner is gone still has its entry here, so the null check leaves it
    // out of the count.
    for (const QPointer<QObject> &owner : runningOwners())
        count += !owner.isNull() && (!counted || counted(owner.data())) ? 1 : 0;
    return count;
}
