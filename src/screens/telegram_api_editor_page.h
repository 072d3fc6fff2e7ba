#pragma once

#include "models/notify_bot_recipient.h"
#include "models/notify_bot_settings.h"
#include "models/telegram_api_credential.h"
#include "widgets/telegram/telegram_editor_parts.h"

#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class AppElidedButton;
class AppSwitchRow;
class NotifyBotRelayConfigSection;
class NotifyWindowEditor;
struct NotifyWindowEditorParams;
class OstrelController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Adds or edits one Telegram API credential and, in the same save, the App
// push window and the credential's own notification bot with its
// recipients. Every load and save goes through the controller; a save that
// fails part way keeps what the service accepted, and the next save updates
// the credential it created.
class TelegramApiEditorPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kModalWidth = 640;
    static constexpr double kModalHeightFraction = 0.96;

    TelegramApiEditorPage(OstrelController &controller, std::optional<TelegramApiCredential> credential,
                          QWidget *parent = nullptr);
    ~TelegramApiEditorPage() override;

    bool isEdit() const { return m_credential.has_value(); }
    bool busy() const { return m_busy; }
    const std::optional<TelegramApiCredential> &savedCredential() const { return m_savedCredential; }
    const std::optional<NotifyBotSettings> &apiNotifyBot() const { return m_apiNotifyBot; }
    const QList<NotifyBotRecipient> &recipientDraft() const { return m_recipientDraft; }
    // The credential's bot could not be loaded: saving leaves it alone.
    bool botLoadFailed() const { return m_botLoadFailed; }

    // A stored api_hash as it may be shown: at most its last four
    // characters, the rest as dots; empty for an empty hash.
    static QString maskedApiHash(const QString &hash);
    // The username as sent: trimmed, then without its leading "@"s.
    static QString normalizedUsername(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class TelegramApiEditorPageTestAccess;

    QCoro::Task<> _loadApiNotifyBot();
    // Loads the bot and its recipients and puts them into the form.
    QCoro::Task<> _fetchAndApplyBot(qint64 credentialId);
    void _applyApiNotifyBot(const NotifyBotSettings &bot);
    void _setRecipientDraft(const QList<NotifyBotRecipient> &list);
    bool _validateCredentialStep();
    bool _validateBotStep();
    void _startSave();
    QCoro::Task<> _save();
    QCoro::Task<> _saveSteps();
    QCoro::Task<TelegramApiCredential> _upsertApiCredential();
    QCoro::Task<NotifyBotSettings> _persistBotNotifySettings(TelegramApiCredential saved, bool botWanted);
    QCoro::Task<bool> _reloadRecipientsAndRequireLinked(NotifyBotSettings saved);
    void _close(bool result);
    bool _hasBotTokenInput() const;

    NotifyWindowEditorParams _pushWindowParams();
    NotifyWindowEditorParams _botWindowParams();
    void _rebuildRecipientsSection();
    void _refresh();
    void _retranslate();

    OstrelController &m_controller;
    std::optional<TelegramApiCredential> m_credential;

    bool m_pushEnabled = true;
    bool m_pushNotifyAllDay = true;
    QTime m_pushNotifyStart = QTime(0, 0);
    QTime m_pushNotifyEnd = QTime(0, 0);
    bool m_botEnabled = false;
    bool m_botNotifyAllDay = true;
    QTime m_botNotifyStart = QTime(0, 0);
    QTime m_botNotifyEnd = QTime(0, 0);
    bool m_hasStoredBotToken = false;
    QString m_botUsername;
    bool m_busy = false;
    bool m_botLoadFailed = false;
    bool m_loadStarted = false;
    bool m_tokenShown = false;
    std::optional<NotifyBotSettings> m_apiNotifyBot;
    std::optional<TelegramApiCredential> m_savedCredential;
    QList<NotifyBotRecipient> m_recipientDraft;
    int m_recipientsRevision = 0;

    QLabel *m_title;
    QToolButton *m_closeButton;
    QProgressBar *m_progress;
    QScrollArea *m_scroll;
    QLabel *m_intro;
    QLabel *m_apiSectionTitle;
    QLabel *m_apiSectionSubtitle;
    TelegramApiFields m_apiFields;
    QLabel *m_pushSectionTitle;
    QLabel *m_pushSectionSubtitle;
    AppSwitchRow *m_pushRow;
    NotifyWindowEditor *m_pushWindow;
    QLabel *m_botSectionTitle;
    QLabel *m_botSectionSubtitle;
    AppSwitchRow *m_botRow;
    QLineEdit *m_botTokenField;
    QLabel *m_botTokenCaption;
    QToolButton *m_botTokenToggle;
    QWidget *m_verifiedRow;
    QLabel *m_verifiedText;
    QLabel *m_botLoadNote;
    QVBoxLayout *m_sectionSlot;
    NotifyBotRelayConfigSection *m_section = nullptr;
    QString m_sectionKey;
    NotifyWindowEditor *m_botWindow;
    AppElidedButton *m_cancelButton;
    AppElidedButton *m_saveButton;
};

// Opens the editor as a modal for `credential`, or for a new one without it;
// completes with true after a save, false when the user closed it, none when
// the dialog was dismissed.
QCoro::Task<std::optional<bool>> showTelegramApiEditorModal(QWidget *context, OstrelController &controller,
                                                            std::optional<TelegramApiCredential> credential);
