/*
 * Runs coroutine tasks that no caller awaits, ending their exceptions in the log and, while the
 * owner lives, in the caller's handler.
 */
#include "core/utils/task_runner.h"

#include "core/utils/error_text.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTasks, "ostrel.tasks")

namespace {

QCoro::Task<> runDetached(QPointer<QObject> owner, QCoro::Task<> task, QString what,
                          TaskFailureHandler onFailure) {
    try {
        co_await std::move(task);
    } catch (const StaleAnswer &) {
        qCDebug(lcTasks).noquote() << what << "dropped: its session ended";
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCWarning(lcTasks).noquote() << what << "failed:" << errorText(failure);
        // The QPointer turns null if the owner dies during the await, so its handler is skipped; a
        // null owner also means no handler call.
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
    // The label is copied because the coroutine may outlive the caller's buffer.
    runDetached(QPointer<QObject>(owner), std::move(task), QString::fromUtf8(what), std::move(onFailure));
}
