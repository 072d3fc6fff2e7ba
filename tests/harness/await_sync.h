#pragma once

#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

// Runs a task to its end in a nested event loop and returns its value or
// rethrows its exception. (QCoro::waitFor never returns when the task throws.)
// A task still running after `limit` fails the wait instead of hanging the test.
template <typename T>
T awaitSync(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QEventLoop loop;
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    auto runner = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(inner));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner(std::move(task));
    if (!done) {
        QTimer::singleShot(limit, &loop, [&loop] { loop.quit(); });
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("awaitSync: the task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}
