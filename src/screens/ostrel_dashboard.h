#pragma once

#include "screens/app_settings_page.h"
#include "screens/relay_bots_workspace_page.h"
#include "screens/system_notifications_page.h"
#include "state/ostrel_controller.h"
#include "widgets/common/feature_guide_overlay.h"
#include "widgets/layout/dashboard_account_card.h"

#include <QDateTime>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class DashboardAccountCard;
class GoogleSignInService;
class DashboardRail;
class DashboardTopBar;
class FeedDetailPane;
class FeedPane;
class QScrollArea;
class QStackedWidget;

enum class DesktopWorkspaceTab { subscriptions, relay, support };

// The home page: the top bar over three workspaces (subscriptions with the
// rail, the feed and the detail pane; relay; support). It wires the panes
// together and owns what lies between them: the workspaces, the subscriptions
// row with its width rules and drag handle, the sign-in gate and the guide.
class OstrelDashboard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool showFeatureGuide = false;
        // The clock of the card times; tests fix it.
        std::function<QDateTime()> now;
        // The Google sign-in behind the profile's binding; the platform's
        // when empty. Tests give one of their own.
        std::function<std::shared_ptr<GoogleSignInService>()> googleSignIn;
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
    bool openingSystemNotifications() const { return m_openingSystemNotifications; }
    bool handlingSystemNotificationAction() const { return m_handlingSystemNotificationAction; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tests' way to the private actions (tests/screens).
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

    // The account card's actions.
    void _handleDesktopAccountAction(DesktopAccountAction action);
    QCoro::Task<> _signOutAndReturnHome();
    QCoro::Task<bool> _confirmSignOut();
    QCoro::Task<> _openLanguageSettings();
    QCoro::Task<> _openAppPushSettings();
    QCoro::Task<> _openProfileSettings();
    // Links a Google sign-in; false when the user cancelled it.
    QCoro::Task<bool> _bindGoogle();

    // The top bar's settings and feedback.
    QCoro::Task<> _openAppSettings();
    QCoro::Task<> _openFeedback();
    QCoro::Task<> _openTelegramApis();

    // System messages.
    QCoro::Task<> _openSystemNotifications();
    QCoro::Task<> _markSystemNotificationsPageOpened();
    SystemNotificationsPage *_buildSystemNotificationsPage();
    QCoro::Task<> _handleSystemNotificationAction(SystemNotificationAction action);
    void _openRelayBots();

    // The rail's filter goes to the feed.
    QCoro::Task<> _selectFeedSubscription(std::optional<qint64> subscriptionId);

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
    void updateWorkspace();
    void relayoutSubscriptionsRow();
    void replaceWorkspacePage(int position);
    RelayBotsWorkspacePage::Params relayPageParams();
    void updateRelayPage();
    void updateSupportPage();

    OstrelController &m_controller;
    Options m_options;
    bool m_firstShown = false;

    DesktopWorkspaceTab m_workspaceTab = DesktopWorkspaceTab::subscriptions;
    int m_relayPageGeneration = 0;
    int m_supportPageGeneration = 0;
    std::optional<int> m_featureGuideStep;
    // The guide's target keys, each naming one view on screen.
    const QString m_telegramApiGuideKey = QStringLiteral("telegramApiGuide");
    const QString m_subscriptionGuideKey = QStringLiteral("subscriptionGuide");
    const QString m_appPushGuideKey = QStringLiteral("appPushGuide");
    const QString m_relayTabGuideKey = QStringLiteral("relayTabGuide");
    const QString m_supportTabGuideKey = QStringLiteral("supportTabGuide");
    const QString m_feedGuideKey = QStringLiteral("feedGuide");
    std::optional<double> m_feedPaneWidth;
    bool m_openingSystemNotifications = false;
    bool m_handlingSystemNotificationAction = false;

    DashboardTopBar *m_topBar = nullptr;
    QStackedWidget *m_workspaces = nullptr;
    QScrollArea *m_subscriptionsScroll = nullptr;
    QWidget *m_subscriptionsRow = nullptr;
    DashboardRail *m_rail = nullptr;
    DashboardAccountCard *m_accountCard = nullptr;
    FeedPane *m_feedPane = nullptr;
    QWidget *m_feedResizeHandle = nullptr;
    FeedDetailPane *m_detailPane = nullptr;
    // What the settings page opens that this screen provides.
    AppSettingsHooks m_appSettingsHooks;
};
