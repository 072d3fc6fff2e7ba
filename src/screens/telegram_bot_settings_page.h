#pragma once

#include "models/notify_bot_recipient.h"
#include "models/notify_bot_settings.h"
#include "widgets/bots/notify_bot_relay_config_section.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppElidedButton;
class AppSwitchRow;
class OstrelController;
class QLabel;
class RelayBotTokenField;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The page on which the user creates a relay bot in three steps (token,
// recipients, review) or edits one (recipients, enable switch, token while
// none is stored) and deletes it. Pushed as a full page.
class TelegramBotSettingsPanel : public QWidget {
    Q_OBJECT
public:
    struct Params {
        bool createMode = false;
        // The bot to edit; none in create mode.
        std::optional<qint64> botId;
        // After a save, a delete and a change the recipients section reports.
        std::function<void()> onChanged;
    };

    TelegramBotSettingsPanel(OstrelController &controller, Params params, QWidget *parent = nullptr);
    ~TelegramBotSettingsPanel() override;

    // State, for tests.
    bool draftNewBot() const { return m_draftNewBot; }
    int wizardStep() const { return m_wizardStep; }
    bool busy() const { return m_busy; }
    // The editor may act on the bot it shows: the default bot when the page
    // was opened for it (or without a default bot), else once the requested
    // bot has been loaded.
    bool botLoaded() const { return m_botLoaded; }
    const std::optional<NotifyBotSettings> &settings() const { return m_settings; }
    const QList<NotifyBotRecipient> &relayDraft() const { return m_relayDraft; }
    bool relayDraftReady() const { return m_relayDraftReady; }
    QString offHoursMessage() const { return m_offHoursMessage; }
    NotifyBotRelayConfigSection *recipientsSection() const { return m_section; }

    // Eight bullets up to 12 characters, else the first 6, "…" and the last 4.
    static QString _maskToken(const QString &token);
    static bool _hasValidToken(const QString &token);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _loadSettings();
    void _applySettings(const NotifyBotSettings &bot);
    void _wizardNext();
    void _onEditorBack();
    void _setRelayDraft(const QList<NotifyBotRecipient> &list);
    QCoro::Task<> _saveSettings(bool creating = false, std::optional<bool> isEnabled = std::nullopt);
    QCoro::Task<> _saveDraftBot() { return _saveSettings(true); }
    QCoro::Task<> _deleteCurrentBot();
    void _buildCreateWizard(QVBoxLayout *column);
    void _buildBotEditor(QVBoxLayout *column);
    void _addLoadPending(QVBoxLayout *column);

    void startLoad();
    void startSave(bool creating, std::optional<bool> isEnabled = std::nullopt);
    void _rebuild();
    void _updateControls();
    void _placeSection(QVBoxLayout *column, const QString &key, qint64 botId, const QString &botUsername,
                       std::optional<QList<NotifyBotRecipient>> initial, bool withOnChanged, bool showStats,
                       bool statsFirst);
    bool savedBot() const;
    bool identityBlockShown() const;

    OstrelController &m_controller;
    Params m_params;

    QString m_offHoursMessage;
    std::optional<NotifyBotSettings> m_settings;
    QList<NotifyBotRecipient> m_relayDraft;
    bool m_draftNewBot;
    bool m_busy = false;
    bool m_relayDraftReady = false;
    int m_relayGeneration = 0;
    int m_wizardStep = 0;
    bool m_wizardEnabled = true;
    bool m_botLoaded = false;
    bool m_loadFailed = false;

    QToolButton *m_back;
    QLabel *m_title;
    QToolButton *m_refresh;
    QProgressBar *m_progress;
    QWidget *m_content = nullptr;
    // Kept across rebuilds: the token text is shared by the wizard and the
    // editor, and a section with the same key is the same section.
    RelayBotTokenField *m_tokenBox;
    QPointer<NotifyBotRelayConfigSection> m_section;
    QString m_sectionKey;
    bool m_sectionKeyInUse = false;

    // The controls that busy disables.
    QList<QPointer<QWidget>> m_busyControls;
    QPointer<AppElidedButton> m_saveButton;
};
