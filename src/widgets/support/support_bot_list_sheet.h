#pragma once

#include "models/channel_bot.h"
#include "models/telegram_account_record.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class SupportSideListView;

enum class BotListActionType { select, add, edit, refresh };

struct BotListAction {
    BotListActionType type = BotListActionType::refresh;
    qint64 botId = 0; // select and edit
};

// All the user's bots with their unread totals; closes with the chosen action.
class ChannelBotListSheet : public QWidget {
    Q_OBJECT
public:
    ChannelBotListSheet(
        const QList<ChannelBot> &bots, std::optional<qint64> selectedBotId,
        const std::function<qint64(qint64)> &unreadForBot,
        const std::function<std::optional<TelegramAccountRecord>(const ChannelBot &)> &accountForBot,
        QWidget *parent = nullptr);
    SupportSideListView *list() const { return m_list; }
    // 0.72 of the window's height, between 360 and 620.
    void setWindowHeight(int windowHeight);
    QSize sizeHint() const override;
    static QVariant actionValue(const BotListAction &action);
    static std::optional<BotListAction> actionFrom(const QVariant &value);

protected:
    void changeEvent(QEvent *event) override;

private:
    // The header and the list (or the empty state), in the language where
    // the sheet is shown; built again when that changes.
    void build();

    QList<ChannelBot> m_bots;
    std::optional<qint64> m_selectedBotId;
    QList<qint64> m_unread;
    QList<std::optional<TelegramAccountRecord>> m_accounts;
    QWidget *m_content = nullptr;
    SupportSideListView *m_list = nullptr;
    int m_height = 480;
};
