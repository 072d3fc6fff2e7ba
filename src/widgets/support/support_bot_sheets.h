#pragma once

#include "models/channel_bot.h"
#include "models/telegram_account_record.h"
#include "widgets/support/support_bot_list_sheet.h"

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AuthButton;
class AppSwitch;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// What the bot sheet hands to its callbacks.
struct ChannelBotFormInput {
    std::optional<qint64> accountId;
    QString name;
    QString token; // empty: keep the stored one (managing only)
    QString status;
};

using ChannelBotSubmit = std::function<QCoro::Task<ChannelBot>(ChannelBotFormInput)>;

// Adds a support bot (no bot) or manages one. Closes with true after a save.
class ChannelBotSheet : public QWidget {
    Q_OBJECT
public:
    ChannelBotSheet(std::optional<ChannelBot> bot, QList<TelegramAccountRecord> accounts,
                    ChannelBotSubmit onCreate, ChannelBotSubmit onUpdate, QWidget *parent = nullptr);

    bool editing() const { return m_bot.has_value(); }
    bool saving() const { return m_saving; }
    const QString &status() const { return m_status; }
    const std::optional<qint64> &accountId() const { return m_accountId; }
    QCoro::Task<> _submit();
    // As wide as the modal allows.
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void setSaving(bool saving);
    void updateStatusLine();
    void updateShowTokenTip();

    std::optional<ChannelBot> m_bot;
    QList<TelegramAccountRecord> m_accounts;
    ChannelBotSubmit m_onCreate;
    ChannelBotSubmit m_onUpdate;
    std::optional<qint64> m_accountId;
    QString m_status;
    bool m_saving = false;
    QLabel *m_title;
    AppSwitch *m_switch = nullptr;
    QLabel *m_statusLine = nullptr;
    QLabel *m_accountLabel;
    QLabel *m_nameLabel;
    QLabel *m_tokenLabel;
    QComboBox *m_account;
    QLineEdit *m_name;
    QLineEdit *m_token;
    QToolButton *m_showToken;
    AuthButton *m_save;
};

// The bots' row subtitle: "已暂停"/"已开启", then " · " and the linked account.
QString supportBotSubtitle(const QWidget *context, const ChannelBot &bot,
                           const std::optional<TelegramAccountRecord> &account);
