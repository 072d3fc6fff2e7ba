#pragma once

#include "models/notify_bot_recipient.h"
#include "models/notify_bot_relay_stats.h"
#include "widgets/bots/recipient_card_delegate.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppProgressRing;
class AppSegmentedControl;
class OstrelController;
class QLabel;
class RecipientListModel;
class StatCard;
class QListView;
class QToolButton;
class QVBoxLayout;

// What the host passes, fixed for one build of
// the host; setParams() is the host's rebuild with other values.
struct NotifyBotRelayConfigParams {
    // 0 or less: the bot is not on the service yet (draft mode).
    qint64 botId = 0;
    // With or without a leading "@"; only the link help reads it.
    QString botUsername;
    std::optional<QList<NotifyBotRecipient>> initialRecipients;
    // The user added, deleted or switched a recipient.
    std::function<void()> onChanged;
    // A fresh copy of the whole working list after every change.
    std::function<void(const QList<NotifyBotRecipient> &)> onDraftChanged;
    // Only ever shown for a saved bot.
    bool showStats = false;
    bool statsFirst = false;
    std::optional<QString> description;
};

// The recipients editor of one notification bot with its relay statistics.
// It keeps a working copy of the recipients, the draft, and
// hands all of it to the host after every change; the host saves it. Only
// the enable switch of a saved recipient goes to the service at once.
class NotifyBotRelayConfigSection : public QWidget {
    Q_OBJECT
public:
    NotifyBotRelayConfigSection(OstrelController &controller, NotifyBotRelayConfigParams params,
                                QWidget *parent = nullptr);
    ~NotifyBotRelayConfigSection() override;

    // The host built the section again with other parameters: a new bot id
    // reloads; the same bot adopts non-empty initial recipients while its
    // list is empty and no load runs.
    void setParams(NotifyBotRelayConfigParams params);
    const NotifyBotRelayConfigParams &params() const { return m_params; }

    const QList<NotifyBotRecipient> &recipients() const { return m_recipients; }
    const std::optional<NotifyBotRelayStats> &stats() const { return m_stats; }
    const QString &statsRange() const { return m_statsRange; }
    bool loading() const { return m_loading; }
    bool editing() const { return m_editing; }
    qint64 nextDraftId() const { return m_nextDraftId; }

    // The statistics ranges in the selector's order: "7d", "30d", "90d", "all".
    static const QStringList &statsRanges();
    // The painted parts of a recipient card.
    using CardPart = RecipientCardPart;
    QListView *recipientList() const { return m_list; }
    // Where `part` of row `row` is in the list's viewport; empty when the
    // card does not show it.
    QRect cardPartRect(int row, CardPart part) const;

    // Widths the hosts give it: the editor modal's content, the relay page.
    static constexpr int kMaxDialogWidth = 480;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _reload();
    QCoro::Task<> _load();
    void _emitDraftChanged();
    void _setRecipients(QList<NotifyBotRecipient> list);
    void _buildRecipientsBlock();
    void _buildStatsBlock();
    QWidget *_heading(const QString &title, const QString &subtitle, QWidget *parent);
    void _toggleRecipient(int row, bool value);
    QCoro::Task<> _toggle(NotifyBotRecipient recipient, bool value);
    QCoro::Task<NotifyBotRecipient> _patchRecipientEnabled(NotifyBotRecipient recipient, bool value);
    QCoro::Task<> _deleteRecipient(NotifyBotRecipient recipient);
    QCoro::Task<> _showAddRecipientDialog();
    void _addRecipient(const QString &text);
    QCoro::Task<> _showBindHelp(NotifyBotRecipient recipient);
    void _cardClicked(int row, CardPart part);
    void _chooseRange(int index);

    void _refresh();
    void _retranslate();
    void _placeBlocks();
    void _fitList();

    OstrelController &m_controller;
    NotifyBotRelayConfigParams m_params;

    QList<NotifyBotRecipient> m_recipients;
    std::optional<NotifyBotRelayStats> m_stats;
    QString m_statsRange = QStringLiteral("all");
    bool m_loading = true;
    bool m_editing = false;
    qint64 m_nextDraftId = -1;

    QVBoxLayout *m_column;
    QWidget *m_loadingBox;
    QWidget *m_content;
    QVBoxLayout *m_contentColumn;
    QWidget *m_recipientsBlock = nullptr;
    QWidget *m_statsBlock = nullptr;
    QLabel *m_recipientsTitle = nullptr;
    QToolButton *m_addButton = nullptr;
    QToolButton *m_editButton = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_empty = nullptr;
    QListView *m_list = nullptr;
    RecipientListModel *m_model = nullptr;
    RecipientCardDelegate *m_delegate = nullptr;
    QLabel *m_footnote = nullptr;
    QLabel *m_statsTitle = nullptr;
    QLabel *m_statsSubtitle = nullptr;
    AppSegmentedControl *m_ranges = nullptr;
    QWidget *m_statGrid = nullptr;
    QList<StatCard *> m_statCards;
};
