#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class OstrelController;

// The rail's subscriptions panel: counts, the add button, the tiles. It
// follows the controller by itself and calls back into the main screen for
// the sign-in gate and the feed filter.
class SubscriptionsPanel : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // The main screen's sign-in gate: true once a user is signed in.
        std::function<QCoro::Task<bool>()> ensureAuthenticated;
        // The feed's subscription filter (none: all).
        std::function<QCoro::Task<>(std::optional<qint64>)> selectFeedSubscription;
    };

    SubscriptionsPanel(OstrelController &controller, Hooks hooks, QWidget *parent = nullptr);

    // The add button, which the first-run guide points at.
    QWidget *addButton() const { return m_addButton; }

private:
    OstrelController &m_controller;
    Hooks m_hooks;
    QPointer<QWidget> m_addButton;
};
