#pragma once

// The one way to run coroutine work for a view or a state area.
//
//   runTask(this, load(), "feed load", toastOnFailure);   // start detached work
//   const TaskContext ctx(this, sessionStillCurrent);
//   auto page = co_await ctx.guard(api.getFeed(token));  // resumes only while `this` lives
//   auto outcome = co_await captureFailure(save());       // clean up, then outcome.rethrow()
//
// Coroutine rules (the program and the tests are both built by clang):
// temporaries inside a co_await expression live until it ends, so tasks and
// awaiters may be made in place (co_await ctx.guard(captureFailure(save()))).
// A coroutine keeps its reference parameters as references, and a coroutine
// lambda reads its captures from the lambda object: what they refer to must
// outlive the task, so detached work takes its parameters by value.

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Thrown out of a guarded await when the session the work started in has
// ended meanwhile: the answer is dropped. runTask() drops it without a log
// line or a toast.
class StaleAnswer : public std::exception {
public:
    const char *what() const noexcept override { return "answer of an ended session dropped"; }
};

// What a piece of work is tied to: an owner that must still exist when an
// awaited step ends, and optionally a check that the session the work
// started in is still the current one.
class TaskContext {
public:
    TaskContext() = default;
    explicit TaskContext(QObject *owner, std::function<bool()> current = {})
        : m_owner(owner), m_current(std::move(current)) {}

    bool ownerAlive() const { return !m_owner.isNull(); }
    // The owner lives and the session is still the one the work began in.
    bool current() const { return ownerAlive() && (!m_current || m_current()); }
    // Throws StaleAnswer unless current().
    void ensureCurrent() const {
        if (!current())
            throw StaleAnswer();
    }

    template <typename T> class Awaiter;

    // Awaits `task`. When it ends after the owner is gone, the awaiting
    // coroutine is never resumed (so it never touches the owner); its frame
    // is left suspended. When the session ended meanwhile, throws StaleAnswer
    // instead of returning the answer or the task's own failure.
    template <typename T> Awaiter<T> guard(QCoro::Task<T> task) const {
        return Awaiter<T>(*this, std::move(task));
    }

private:
    QPointer<QObject> m_owner;
    std::function<bool()> m_current;
};

template <typename T> class TaskContext::Awaiter {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        bool done = false;
        bool suspending = false;
        std::coroutine_handle<> handle;
    };

    static QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<State> state, TaskContext context) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value.emplace();
            } else {
                state->value.emplace(co_await std::move(task));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        // Finished inside await_suspend: it decides there.
        if (state->suspending)
            co_return;
        if (context.ownerAlive())
            state->handle.resume();
    }

public:
    Awaiter(TaskContext context, QCoro::Task<T> task)
        : m_context(std::move(context)), m_task(std::move(task)), m_state(std::make_shared<State>()) {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle) {
        m_state->handle = handle;
        m_state->suspending = true;
        drive(std::move(m_task), m_state, m_context);
        m_state->suspending = false;
        if (!m_state->done)
            return true;
        // Done at once: go on now, unless the owner is already gone.
        return !m_context.ownerAlive();
    }

    T await_resume() {
        if (!m_context.current())
            throw StaleAnswer();
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_state->value);
    }

private:
    TaskContext m_context;
    QCoro::Task<T> m_task;
    std::shared_ptr<State> m_state;
};

// The failure half of an Outcome.
class OutcomeFailure {
public:
    bool failed() const { return m_error != nullptr; }
    const std::exception_ptr &error() const { return m_error; }
    void rethrow() const {
        if (m_error)
            std::rethrow_exception(m_error);
    }

protected:
    std::exception_ptr m_error;
};

// A task's value or the failure that ended it, so that a caller can clean up
// across a co_await before passing the failure on.
template <typename T> class Outcome : public OutcomeFailure {
public:
    // The value, or the failure rethrown.
    T take() {
        rethrow();
        return std::move(*m_value);
    }

private:
    template <typename U> friend QCoro::Task<Outcome<U>> captureFailure(QCoro::Task<U> task);
    std::optional<T> m_value;
};

template <> class Outcome<void> : public OutcomeFailure {
public:
    void take() const { rethrow(); }

private:
    template <typename U> friend QCoro::Task<Outcome<U>> captureFailure(QCoro::Task<U> task);
};

template <typename T> QCoro::Task<Outcome<T>> captureFailure(QCoro::Task<T> task) {
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome.m_value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.m_error = std::current_exception();
    }
    co_return outcome;
}

using TaskFailureHandler = std::function<void(const std::exception_ptr &)>;

// Starts `task` detached on behalf of `owner`. A failure is logged once
// (with `what`), then handed to `onFailure` while the owner still lives (a
// view passes its toast here). A StaleAnswer is dropped quietly. Nothing
// escapes: Qt aborts on an exception leaving an event handler.
void runTask(QObject *owner, QCoro::Task<> task, const char *what, TaskFailureHandler onFailure = {});
