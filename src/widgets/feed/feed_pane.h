#pragma once

#include "models/feed_item.h"
#include "models/subscription_record.h"
#include "widgets/common/glass_panel.h"
#include "widgets/feed/feed_grouping.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

struct FeedItemsChange;
class AppProgressRing;
class AppSegmentedControl;
class FeedListDelegate;
class FeedListModel;
class FeedListView;
class FeedSubscriptionChips;
class OstrelController;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// The main screen's feed: header actions, grouping modes, the new-messages
// banner, search, subscription chips and the list with its footer. It follows
// the controller; which message is open is the detail pane's, told to it.
class FeedPane : public GlassPanel {
    Q_OBJECT
public:
    struct Options {
        // The clock of the card times; tests fix it.
        std::function<QDateTime()> now;
        // The sign-in screen; ends when it closes.
        std::function<QCoro::Task<>()> signIn;
    };

    FeedPane(OstrelController &controller, Options options, QWidget *parent = nullptr);

    FeedGroupingMode groupingMode() const { return m_feedGroupingMode; }
    bool selectionMode() const { return m_feedSelectionMode; }
    const QList<qint64> &selectedItemIds() const { return m_selectedFeedItemIds; }
    FeedListModel *listModel() const { return m_feedModel; }
    FeedListView *listView() const { return m_feedList; }

    // The message the detail pane shows, highlighted in the list.
    void setOpenItem(std::optional<qint64> itemId);
    // The feed's subscription filter (none: all); a refused change is a toast.
    QCoro::Task<> selectSubscription(std::optional<qint64> subscriptionId);

Q_SIGNALS:
    // A card was tapped outside the selection mode.
    void itemChosen(const FeedItem &item);
    void itemsDeleted(const QList<qint64> &itemIds);
    void feedCleared();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tests' way to the private actions (tests/screens).
    friend class DashboardTestAccess;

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
    QCoro::Task<> _showUnseenRealtimeMessages();

    void retranslate();
    void refresh();
    void updateFeedHeader(bool signedOut);
    void updateFeedList(bool signedOut);
    void arrangeRows(const QList<FeedItem> &items, bool rearranged);
    // Rows for items only added since the list was built; false when they
    // need the rows arranged anew.
    bool addRows(const QList<FeedItem> &items, const FeedItemsChange &change);
    void updateFooter();
    void updateMarks();
    void signIn();
    void fitEmptyStateToWindow();
    QDateTime now() const;

    OstrelController &m_controller;
    Options m_options;

    FeedGroupingMode m_feedGroupingMode = FeedGroupingMode::timeDesc;
    QSet<QString> m_collapsedFeedGroupKeys;
    bool m_feedSelectionMode = false;
    QList<qint64> m_selectedFeedItemIds; // in the order they were ticked
    std::optional<qint64> m_openItemId;

    // What the feed list was last built from. The items are known by the
    // state's revision: a copy here would make every next page copy the
    // whole list.
    quint64 m_shownItemsRevision = 0;
    qsizetype m_shownItemCount = 0;
    QList<SubscriptionRecord> m_shownSubscriptions;
    std::optional<qint64> m_shownSubscriptionFilter;
    bool m_feedListBuilt = false;
    bool m_shownSignedOut = true;
    // A new filter, search or session shows the list from its top, also once
    // the items of the new result have arrived.
    quint64 m_shownGeneration = 0;
    QString m_shownSearchKeyword;
    bool m_showTopPending = false;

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
    FeedSubscriptionChips *m_chips = nullptr;
    QStackedWidget *m_feedBody = nullptr;
    QWidget *m_feedLoadingPage = nullptr;
    QScrollArea *m_feedEmptyPage = nullptr;
    QString m_feedEmptyCase;
    QPointer<QWidget> m_feedEmptyState;
    QPointer<QWidget> m_followedWindow;
    FeedListView *m_feedList = nullptr;
    FeedListModel *m_feedModel = nullptr;
    FeedListDelegate *m_feedDelegate = nullptr;
};
