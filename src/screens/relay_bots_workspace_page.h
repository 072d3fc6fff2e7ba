#pragma once

#include "models/notify_bot_relay_stats.h"
#include "models/notify_bot_settings.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class OstrelController;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The main screen's relay tab: the user's relay bots with their counts of
// the last 7 days and a sum over all of them; creating and editing go to
// the settings panel, pushed as a full page.
class RelayBotsWorkspacePage : public QWidget {
    Q_OBJECT
public:
    struct Params {
        // Nobody is signed in.
        bool guestMode = true;
        // Signed in and this tab is the one shown.
        bool active = false;
        std::function<void()> onRequireLogin;
    };

    RelayBotsWorkspacePage(OstrelController &controller, Params params, QWidget *parent = nullptr);
    ~RelayBotsWorkspacePage() override;

    // The main screen built the page again with other values.
    void setParams(Params params);
    const Params &params() const { return m_params; }

    const QList<NotifyBotSettings> &bots() const { return m_bots; }
    const std::optional<NotifyBotRelayStats> &overview() const { return m_overview; }
    bool loading() const { return m_loading; }
    bool activated() const { return m_activated; }

    // Starts a refresh; a silent one shows no loading state.
    void refresh(bool silent = false);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _refresh(bool silent);
    QCoro::Task<> _openBotEditor(qint64 botId);
    QCoro::Task<> _createBot();
    QCoro::Task<> _pushPanel(bool createMode, std::optional<qint64> botId);
    void _buildBody();
    QWidget *_buildEmptyState(QWidget *parent);
    void _placeAddButton();
    void _retranslate();

    OstrelController &m_controller;
    Params m_params;

    QList<NotifyBotSettings> m_bots;
    QHash<qint64, NotifyBotRelayStats> m_statsByBot;
    std::optional<NotifyBotRelayStats> m_overview;
    bool m_loading = true;
    bool m_activated = false;

    QProgressBar *m_progress;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    QToolButton *m_addButton;
};
