#pragma once

#include "core/theme/app_icons.h"
#include "models/feed_item.h"
#include "state/ostrel_controller.h"
#include "widgets/common/feature_guide_overlay.h"
#include "widgets/feed/feed_grouping.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppProgressRing;
class AppSegmentedControl;
class DashboardTopBar;
class FeedDetailPane;
class FeedListDelegate;
class FeedListModel;
class GlassPanel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class SubscriptionsPanel;

enum class DesktopWorkspaceTab { subscriptions, relay, support };

// The home page: top bar, three workspaces (subscriptions with the rail, the
// feed and the detail pane; relay; support) and the sign-in gate. It follows
// the controller: every change the controller announces updates the screen.
class OstrelDashboard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool showFeatureGuide = false;
        // The clock of the card times; tests fix it.
        std::function<QDateTime()> now;
    };

    explicit OstrelDashboard(OstrelController &controller, QWidget *parent = nullptr);
    OstrelDashboard(OstrelController &controller, Options options, QWidget *parent = nullptr);
    ~OstrelDashboard() override;

    // The column widths of the subscriptions row at width X (at least 1080).
    struct Columns {
        int rail = 0;
        double feed = 0;
        double maxFeed = 0;
        double defaultFeed = 0;
        double detail = 0;
    };
    static constexpr int kMinRowWidth = 1080;
    static Columns subscriptionsColumns(double rowWidth, std::optional<double> draggedFeedWidth);

    // State, for the views and for tests.
    DesktopWorkspaceTab workspaceTab() const { return m_workspaceTab; }
    int relayPageGeneration() const { return m_relayPageGeneration; }
    int supportPageGeneration() const { return m_supportPageGeneration; }
    std::optional<int> featureGuideStep() const { return m_featureGuideStep; }
    std::optional<double> feedPaneWidth() const { return m_feedPaneWidth; }
    FeedGroupingMode feedGroupingMode() const { return m_feedGroupingMode; }
    const QSet<QString> &collapsedFeedGroupKeys() const { return m_collapsedFeedGroupKeys; }
    bool feedSelectionMode() const { return m_feedSelectionMode; }
    const QList<qint64> &selectedFeedItemIds() const { return m_selectedFeedItemIds; }
    FeedListModel *feedListModel() const { return m_feedModel; }
    QListView *feedListView() const { return m_feedList; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tests' way to the private actions (tests/dashboard).
    friend class DashboardTestAccess;

    // Sign-in gate.
    QCoro::Task<> _openAuth();
    QCoro::Task<bool> _ensureAuthenticated();

    // Workspaces and the guide.
    void _selectWorkspaceTab(DesktopWorkspaceTab tab);
    void _setFeatureGuideStep(int index);
    void _openOnboardingGuide();
    void _finishFeatureGuide();
    QList<AppFeatureGuideStep> _featureGuideSteps() const;
    void _dragFeedPane(double dx);

    // Feed.
    void _setFeedGroupingMode(FeedGroupingMode mode);
    void _toggleFeedGroup(const QString &key);
    void _enterFeedSelectionMode(std::optional<qint64> itemId = std::nullopt);
    void _toggleFeedItemSelection(qint64 itemId);
    void _selectVisibleFeedItems(const QList<FeedItem> &items);
    void _exitFeedSelectionMode();
    QCoro::Task<> _confirmDeleteFeedItems(QList<qint64> itemIds);
    QCoro::Task<> _confirmClearFeed();
    QCoro::Task<> _loadFeed(bool firstPage);
    QCoro::Task<> _submitSearch();
    QCoro::Task<> _selectFeedSubscription(std::optional<qint64> subscriptionId);
    QCoro::Task<> _showUnseenRealtimeMessages();

    // What the guide's overlay is given for step `index`.
    struct FeatureGuideInputs {
        AppFeatureGuideStep step;
        int number = 1;
        int count = 1;
        bool last = false;
        AppFeatureGuideOverlay::Action back, next, close;
    };
    FeatureGuideInputs featureGuideInputs(int index);
    void showFeatureGuideStep(AppFeatureGuideOverlay *overlay, int index);

    void buildSubscriptionsWorkspace();
    void buildFeedPane();
    void retranslate();
    void retranslateFeedPane();
    void rebuild();
    void updateWorkspace();
    void updateFeedPane();
    void updateFeedHeader(bool signedOut);
    void updateChips();
    void updateFeedList(bool signedOut);
    void updateFooter();
    void updateMarks();
    void relayoutSubscriptionsRow();
    void replaceWorkspacePage(int position);
    QDateTime now() const;

    OstrelController &m_controller;
    Options m_options;
    bool m_firstShown = false;

    DesktopWorkspaceTab m_workspaceTab = DesktopWorkspaceTab::subscriptions;
    int m_relayPageGeneration = 0;
    int m_supportPageGeneration = 0;
    std::optional<int> m_featureGuideStep;
    std::optional<double> m_feedPaneWidth;

    FeedGroupingMode m_feedGroupingMode = FeedGroupingMode::timeDesc;
    QSet<QString> m_collapsedFeedGroupKeys;
    bool m_feedSelectionMode = false;
    QList<qint64> m_selectedFeedItemIds; // in the order they were ticked
    QList<FeedItem> m_tickPrunedFor;

    // What the feed list was last built from (shared lists, so identity is exact).
    QList<FeedItem> m_shownFeedItems;
    QList<SubscriptionRecord> m_shownSubscriptions;
    std::optional<qint64> m_shownSubscriptionFilter;
    bool m_feedListBuilt = false;
    bool m_shownSignedOut = true;
    QList<SubscriptionRecord> m_chipSubscriptions;
    std::optional<qint64> m_chipFilter;
    bool m_chipsBuilt = false;

    DashboardTopBar *m_topBar = nullptr;

    // Workspaces.
    QStackedWidget *m_workspaces = nullptr;
    QScrollArea *m_subscriptionsScroll = nullptr;
    QWidget *m_subscriptionsRow = nullptr;
    SubscriptionsPanel *m_rail = nullptr;
    QWidget *m_feedResizeHandle = nullptr;

    // Feed pane.
    GlassPanel *m_feedPane = nullptr;
    QLabel *m_feedTitle = nullptr;
    AppProgressRing *m_feedSpinner = nullptr;
    QWidget *m_actionsNormal = nullptr;
    QWidget *m_actionsSelection = nullptr;
    QWidget *m_actionsSignedOut = nullptr;
    QToolButton *m_selectButton = nullptr;
    QToolButton *m_clearButton = nullptr;
    QLabel *m_selectedCountLabel = nullptr;
    QToolButton *m_selectAllButton = nullptr;
    QToolButton *m_deleteSelectedButton = nullptr;
    QToolButton *m_cancelSelectionButton = nullptr;
    QToolButton *m_signedOutSelectButton = nullptr;
    QToolButton *m_signedOutClearButton = nullptr;
    QLabel *m_feedSubtitle = nullptr;
    QWidget *m_subtitleGap = nullptr;
    AppSegmentedControl *m_modeSelector = nullptr;
    QWidget *m_banner = nullptr;
    QWidget *m_bannerGap = nullptr;
    QLabel *m_bannerCount = nullptr;
    QLabel *m_bannerAction = nullptr;
    QLineEdit *m_searchField = nullptr;
    QPushButton *m_searchButton = nullptr;
    QWidget *m_chips = nullptr;
    QStackedWidget *m_feedBody = nullptr;
    QWidget *m_feedLoadingPage = nullptr;
    QScrollArea *m_feedEmptyPage = nullptr;
    QString m_feedEmptyCase;
    QListView *m_feedList = nullptr;
    FeedListModel *m_feedModel = nullptr;
    FeedListDelegate *m_feedDelegate = nullptr;

    FeedDetailPane *m_detailPane = nullptr;
};
