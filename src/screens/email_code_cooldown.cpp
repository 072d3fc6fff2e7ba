#include "screens/email_code_cooldown.h"

#include <QTimer>

namespace {

class QtCooldownTicker final : public CodeCooldownTicker {
public:
    void start(std::chrono::milliseconds interval, std::function<void()> onTick) override {
        QObject::connect(&m_timer, &QTimer::timeout, std::move(onTick));
        m_timer.start(interval);
    }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<CodeCooldownTicker> makeQtCooldownTicker() {
    return std::make_unique<QtCooldownTicker>();
}

EmailCodeCooldown::EmailCodeCooldown(QObject *owner, TickerFactory tickers, std::function<void()> onChange)
    : m_owner(owner), m_tickers(std::move(tickers)), m_onChange(std::move(onChange)) {}

EmailCodeCooldown::~EmailCodeCooldown() = default;

void EmailCodeCooldown::start() {
    m_ticker.reset();
    m_remaining = kSeconds;
    m_ticker = m_tickers ? m_tickers() : makeQtCooldownTicker();
    // The ticker is the page's and its destruction cancels it: no tick outlives the page.
    m_ticker->start(std::chrono::seconds(1), [this] {
        if (m_remaining > 1) {
            --m_remaining;
            m_onChange();
            return;
        }
        m_remaining = 0;
        // Dropping the ticker from inside its own tick: defer the deletion.
        QTimer::singleShot(0, m_owner, [this] {
            if (m_remaining == 0)
                m_ticker.reset();
        });
        m_onChange();
    });
    m_onChange();
}

void EmailCodeCooldown::reset() {
    m_ticker.reset();
    m_remaining = 0;
}
