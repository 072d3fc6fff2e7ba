#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One asynchronous result that any number of callers can await. The work
// starts once, when the SharedTask is created; every awaiter receives the
// same value or the same exception. Single-threaded, like the rest of the app.
template <typename T> class SharedTask {
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;

        void finish() {
            done = true;
            auto pending = std::exchange(waiters, {});
            for (auto handle : pending)
                handle.resume();
        }
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        T await_resume() const {
            if (state->error)
                std::rethrow_exception(state->error);
            return *state->value;
        }
    };

    static QCoro::Task<> run(std::shared_ptr<State> state, QCoro::Task<T> work) {
        try {
            state->value.emplace(co_await std::move(work));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finish();
    }

    std::shared_ptr<State> m_state;

public:
    SharedTask() = default;

    static SharedTask start(QCoro::Task<T> work) {
        SharedTask task;
        task.m_state = std::make_shared<State>();
        run(task.m_state, std::move(work)); // detached; the state outlives it
        return task;
    }

    bool isValid() const { return m_state != nullptr; }
    bool isDone() const { return m_state && m_state->done; }
    bool operator==(const SharedTask &other) const { return m_state == other.m_state; }

    // Awaitable by any number of callers.
    Awaiter operator co_await() const { return Awaiter{m_state}; }

    QCoro::Task<T> result() const { co_return co_await Awaiter{m_state}; }
};
