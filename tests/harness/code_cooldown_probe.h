#pragma once
// A stand-in for the e-mail screens' code cooldown ticker: the test runs
// each tick itself.
#include "screens/email_auth_screen.h"

#include <QCoreApplication>

#include <functional>

// The cooldown's tick, run by the test.
struct TickerProbe {
    int started = 0;
    int alive = 0;
    std::function<void()> tick;
    void fire(int times = 1) {
        for (int i = 0; i < times; ++i) {
            auto f = tick;
            if (f)
                f();
            QCoreApplication::processEvents();
        }
    }
};

class ProbeTicker final : public CodeCooldownTicker {
public:
    explicit ProbeTicker(TickerProbe *probe) : m_probe(probe) { ++m_probe->alive; }
    ~ProbeTicker() override {
        --m_probe->alive;
        m_probe->tick = {};
    }
    void start(std::chrono::milliseconds, std::function<void()> onTick) override {
        ++m_probe->started;
        m_probe->tick = std::move(onTick);
    }

private:
    TickerProbe *m_probe;
};
