#pragma once

#include "core/theme/app_icons.h"
#include "models/app_push_settings.h"
#include "models/notify_bot_settings.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class NotificationCardHead;
class QLabel;

// One card of the notification section: a tinted icon tile, a title, a
// status, a detail and a footnote; with `onTap` the whole card taps.
class NotificationConfigCard : public QFrame {
    Q_OBJECT
public:
    explicit NotificationConfigCard(const QString &objectName, QWidget *parent = nullptr);

    void set(AppIconGlyph icon, const QString &title, const QString &status, const QString &detail,
             const QString &footnote, bool active, std::function<void()> onTap = {});
    bool active() const { return m_active; }
    bool tappable() const { return bool(m_onTap); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_tile;
    QLabel *m_title;
    QWidget *m_chevron;
    NotificationCardHead *m_head;
    QLabel *m_status;
    QLabel *m_detail;
    QLabel *m_footnote;
    bool m_active = false;
    std::function<void()> m_onTap;
};

// How matches of a credential reach the user: the bot card and the App push
// card, side by side from 620 pixels of its own width, stacked below.
class NotificationConfigSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 620;
    static constexpr int kGap = 12;

    explicit NotificationConfigSection(QWidget *parent = nullptr);

    // Without `onOpenBotConfig` the bot card does not tap (while busy).
    void setData(QList<NotifyBotSettings> bots, QHash<qint64, qint64> routes, QSet<qint64> selectedChatIds,
                 AppPushSettings appPush, std::function<void()> onOpenBotConfig = {});

    NotificationConfigCard *botCard() const { return m_botCard; }
    NotificationConfigCard *appPushCard() const { return m_pushCard; }
    bool sideBySide() const { return width() >= kSideBySideWidth; }

    // None without bots, else the first default bot, else the first bot.
    static std::optional<NotifyBotSettings> _defaultNotifyBot(const QList<NotifyBotSettings> &bots);
    QString _botStatusText(const std::optional<NotifyBotSettings> &bot) const;
    QString _botDetailText(const std::optional<NotifyBotSettings> &bot, int readyCount) const;
    QString _botRouteText(int routedCount, int selectedCount) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void place();

    QList<NotifyBotSettings> m_bots;
    QHash<qint64, qint64> m_routes;
    QSet<qint64> m_selected;
    AppPushSettings m_appPush;
    std::function<void()> m_onOpenBotConfig;
    NotificationConfigCard *m_botCard;
    NotificationConfigCard *m_pushCard;
};
