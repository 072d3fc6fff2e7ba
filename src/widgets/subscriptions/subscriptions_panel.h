#pragma once

#include "models/subscription_record.h"
#include "widgets/subscriptions/subscription_editor_types.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class GlassPanel;
class OstrelController;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SubscriptionTile;

// The rail's subscriptions panel: counts, the add button, the tiles. It
// follows the controller by itself and calls back into the main screen for
// the sign-in gate, the feed filter and the editor.
class SubscriptionsPanel : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // The main screen's sign-in gate: true once a user is signed in.
        std::function<QCoro::Task<bool>()> ensureAuthenticated;
        // The feed's subscription filter (none: all).
        std::function<QCoro::Task<>(std::optional<qint64>)> selectFeedSubscription;
        // Shows the editor for a new (none) or an existing subscription, with
        // the panel's source list and save, and completes when it closes.
        // Without it the add and edit actions do nothing.
        std::function<QCoro::Task<>(std::optional<SubscriptionRecord> existing,
                                    SubscriptionSourceLoader loadSources, SubscriptionSubmit submit)>
            openEditor;
    };

    SubscriptionsPanel(OstrelController &controller, Hooks hooks, QWidget *parent = nullptr);

    // The add button, which the first-run guide points at.
    QWidget *addButton() const;

    static inline const QString kTelegramApiPortal = QStringLiteral("https://my.telegram.org/apps");
    static inline const QString kPlaceholderWebsite = QStringLiteral("https://example.com");

    QList<SubscriptionTile *> tiles() const { return m_tiles; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // The empty state's explanation (the two addresses are fixed texts).
    QString _subscriptionSetupGuideText() const;

    // Actions, run through run(); each ends quietly when the panel is gone.
    QCoro::Task<> _openSubscriptionEditor(std::optional<SubscriptionRecord> existing = std::nullopt);
    QCoro::Task<> _toggleSubscription(SubscriptionRecord subscription, bool enabled);
    QCoro::Task<> _confirmDeleteSubscription(SubscriptionRecord subscription);

    // Saves what the editor hands over: the first source updates `existing`
    // when there is one, the others are created.
    static QCoro::Task<> _saveSubscriptions(OstrelController *controller,
                                            std::optional<SubscriptionRecord> existing, QString keywordsText,
                                            QList<SubscriptionSourceSelection> sources, bool enabled);

    void _buildSubscriptionsPanel();
    void rebuild();
    void rebuildBody(bool guest);
    void run(QCoro::Task<> task, const char *what);
    void onTileTapped(qint64 id);

    OstrelController &m_controller;
    Hooks m_hooks;
    GlassPanel *m_panel = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_counts = nullptr;
    QToolButton *m_add = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QPointer<QWidget> m_body;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_tileColumn = nullptr;
    QList<SubscriptionTile *> m_tiles;
    // What the body shows now: the empty state for a guest or a user, or tiles.
    enum class BodyKind { none, emptyGuest, emptyUser, failed, tiles };
    BodyKind m_bodyKind = BodyKind::none;
    std::optional<qint64> m_shownSelection; // the feed filter the tiles show
};
