#pragma once

#include "models/notify_bot_relay_stats.h"
#include "models/notify_bot_settings.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

// One relay bot in the workspace list: avatar, name, status and, once
// loaded, its counts of the last 7 days. Tappable only with a handler.
class RelayBotCard : public QFrame {
    Q_OBJECT
public:
    RelayBotCard(NotifyBotSettings bot, std::optional<NotifyBotRelayStats> stats, std::function<void()> onTap,
                 QWidget *parent = nullptr);

    const NotifyBotSettings &bot() const { return m_bot; }
    bool tappable() const { return bool(m_onTap); }
    QString nameText() const;
    QString statusText() const;
    // Empty without statistics.
    QString statsText() const;

    static constexpr QRgb kReadyColor = 0xFF0F7B3F;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    NotifyBotSettings m_bot;
    std::optional<NotifyBotRelayStats> m_stats;
    std::function<void()> m_onTap;
    QLabel *m_name;
    QLabel *m_status;
    QLabel *m_statsLine;
};

// The sum over all relay bots: messages, sent and failed side by side.
// One figure of the overview: a large number above its label, both at the
// interface's start.
class OverviewMetric : public QWidget {
    Q_OBJECT
public:
    OverviewMetric(const QString &objectName, const QString &label, qint64 value, QWidget *parent = nullptr);

    void setLabel(const QString &label);

private:
    QLabel *m_label;
};

class RelayOverviewStatsCard : public QFrame {
    Q_OBJECT
public:
    explicit RelayOverviewStatsCard(const NotifyBotRelayStats &stats, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    QLabel *m_title;
    QList<OverviewMetric *> m_metrics;
};
