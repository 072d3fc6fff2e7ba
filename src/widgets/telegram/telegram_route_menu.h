#pragma once

#include <QList>
#include <QMenu>

#include <functional>
#include <optional>

// The bot chooser of one chat: the default bot first, then every bot, the
// current one checked. Deletes itself when closed.
class TelegramRouteMenu : public QMenu {
    Q_OBJECT
public:
    struct Choice {
        // None: the default bot.
        std::optional<qint64> botId;
        QString text;
    };

    // As wide as `anchorWidth` within 200 to 480; `chosen` hears the bot
    // picked.
    TelegramRouteMenu(const QString &accessibleName, const QList<Choice> &choices,
                      std::optional<qint64> current, int anchorWidth,
                      std::function<void(std::optional<qint64>)> chosen, QWidget *parent);
};
