#pragma once

#include "models/notify_bot_settings.h"
#include "models/telegram_account_record.h"
#include "models/telegram_api_credential.h"
#include "models/telegram_dialog_item.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class NotificationConfigSection;
class TelegramApiDetailHeader;
class OstrelController;
class TelegramDialogListModel;
class QProgressBar;
class QScrollArea;
class QTimer;

// One credential with its login session on the service: the credential
// card, how matches reach the user, the login of the session's Telegram
// account, its subscription service and the chats it listens to. It keeps
// no copy of the credential or the session: it finds both in the controller
// at every change.
class TelegramApiDetailPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kModalWidth = 760;
    static constexpr double kModalHeightFraction = 0.92;
    static constexpr std::chrono::milliseconds kRefreshInterval{10000};

    struct Options {
        // Starts the periodic status refresh; the default is a QTimer owned
        // by the panel. Tests run the ticks themselves.
        std::function<void(QObject *owner, std::chrono::milliseconds interval, std::function<void()> tick)>
            startRefreshTimer;
    };

    TelegramApiDetailPanel(OstrelController &controller, qint64 credentialId, Options options = {},
                           QWidget *parent = nullptr);
    ~TelegramApiDetailPanel() override;

    bool busy() const { return m_busy; }
    // The credential and its login session as the controller lists them now.
    std::optional<TelegramApiCredential> api() const;
    std::optional<TelegramAccountRecord> session() const;
    const QSet<qint64> &selectedChatIds() const { return m_selectedChatIds; }
    const QList<NotifyBotSettings> &notifyBots() const { return m_notifyBots; }
    const QHash<qint64, qint64> &routeBotByChatId() const { return m_routeBotByChatId; }
    const QList<TelegramDialogItem> &dialogs() const { return m_dialogs; }
    // The bot chooser's entry for a route (none: the default bot); a bot
    // that is not among the loaded ones shows as "#" and its id.
    QString routeChoiceText(std::optional<qint64> botId) const;

    // The session card's texts for a login and a runtime status.
    static QString loginStatusSource(const TelegramAccountRecord &account);
    static QString runtimeStatusSource(const QString &status);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _bootstrap();
    QCoro::Task<> _refreshRuntimeStatus();
    QCoro::Task<> _createSession();
    QCoro::Task<> _run(qint64 sessionId, QString action);
    QCoro::Task<> _confirmLogin(qint64 sessionId);
    void _close();
    QCoro::Task<> _editCredential(TelegramApiCredential credential);
    QCoro::Task<> _loadDialogs(bool silent = false);
    QCoro::Task<> _saveListenTargets(qint64 sessionId);
    QCoro::Task<> _startListen(qint64 sessionId);
    QCoro::Task<> _peerAction(qint64 sessionId);
    QCoro::Task<> _saveNotifyRoute(qint64 telegramChatId, std::optional<qint64> notifyBotId);
    QCoro::Task<> _openNotifyBotConfig(TelegramApiCredential credential);
    // Runs an action under the busy flag: on success `onSuccess` (its toast
    // and follow-up), on a refusal its message and then `afterRefusal`, and
    // only then the flag cleared; anything else is passed on after that.
    QCoro::Task<> _action(QCoro::Task<> work, std::function<QCoro::Task<>()> onSuccess = {},
                          std::function<QCoro::Task<>()> afterRefusal = {});
    std::function<QCoro::Task<>()> _toast(QString text);
    void _start(QCoro::Task<> task, const char *what);

    // `action` while idle; none while busy, which disables its control.
    std::function<void()> whenIdle(std::function<void()> action) const {
        return m_busy ? std::function<void()>() : std::move(action);
    }

    void toggleChat(qint64 chatId, bool on);
    void openRouteChooser(qint64 chatId, QRect anchor);
    QList<qint64> sortedSelection() const;

    void rebuild();
    // The chats as the list shows them, into the list's model.
    void _showChatRows();

    OstrelController &m_controller;
    qint64 m_credentialId;
    Options m_options;
    bool m_busy = false;
    QList<TelegramDialogItem> m_dialogs;
    QSet<qint64> m_selectedChatIds;
    QList<NotifyBotSettings> m_notifyBots;
    QHash<qint64, qint64> m_routeBotByChatId;
    // The 10-second status refresh; none until the panel is first shown (or
    // when the options start the ticks themselves).
    QTimer *m_refreshTimer = nullptr;
    bool m_started = false;
    TelegramDialogListModel *m_dialogModel;

    TelegramApiDetailHeader *m_header;
    QProgressBar *m_progress;
    QScrollArea *m_scroll;
    QWidget *m_waiting;
};

// Opens the detail panel of the credential with record id `credentialId`
// and completes when it is closed.
QCoro::Task<> showTelegramApiDetailModal(QWidget *context, OstrelController &controller, qint64 credentialId);
