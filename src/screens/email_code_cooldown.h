#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;

// The one-second tick of the code cooldown; tests inject one and run it by
// hand. Destroying it cancels it.
class CodeCooldownTicker {
public:
    virtual ~CodeCooldownTicker() = default;
    virtual void start(std::chrono::milliseconds interval, std::function<void()> onTick) = 0;
};

// The ticker of a running program: a QTimer.
std::unique_ptr<CodeCooldownTicker> makeQtCooldownTicker();

// The wait of the e-mail pages before a mailed code may be asked for again:
// counts down once a second from `kSeconds`, calling `onChange` after each
// step. Lives inside its page, `owner`, and never ticks after it.
class EmailCodeCooldown {
public:
    using TickerFactory = std::function<std::unique_ptr<CodeCooldownTicker>()>;
    static constexpr int kSeconds = 60;

    // A QTimer when `tickers` is empty.
    EmailCodeCooldown(QObject *owner, TickerFactory tickers, std::function<void()> onChange);
    ~EmailCodeCooldown();
    EmailCodeCooldown(const EmailCodeCooldown &) = delete;
    EmailCodeCooldown &operator=(const EmailCodeCooldown &) = delete;

    // Seconds left; 0 when a code may be sent.
    int remaining() const { return m_remaining; }
    // Starts the count anew (and calls `onChange`).
    void start();
    // Stops it at 0 without calling `onChange`.
    void reset();

private:
    QObject *m_owner;
    TickerFactory m_tickers;
    std::function<void()> m_onChange;
    int m_remaining = 0;
    std::unique_ptr<CodeCooldownTicker> m_ticker;
};
