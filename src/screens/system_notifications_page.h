#pragma once

#include "core/theme/app_icons.h"
#include "models/system_notification_record.h"
#include "screens/system_notification_list_model.h"
#include "state/ostrel_controller.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppProgressRing;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;
class SystemNotificationTileDelegate;

// Where a system notification's action leads.
enum class SystemNotificationAction { notifyBot, telegramApi, subscriptions, appPush };
// "SystemNotificationAction." followed by the value's name.
QString systemNotificationActionText(SystemNotificationAction action);

// The system notifications the service keeps for the user, in the
// controller's order, with the unread count, a refresh and, for a known
// action, a button to the place concerned. It holds no state of its own:
// it follows the controller and never marks anything as read.
class SystemNotificationsPage : public QWidget {
    Q_OBJECT
public:
    using ActionCallback = std::function<void(SystemNotificationAction action)>;
    using RefreshCallback = std::function<QCoro::Task<>()>;

    static constexpr int kModalWidth = 780;

    SystemNotificationsPage(OstrelController &controller, ActionCallback onAction, RefreshCallback onRefresh,
                            QWidget *parent = nullptr);
    ~SystemNotificationsPage() override;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class SystemNotificationsPageTestAccess;
    // The rows' roles the tests read.
    enum TileRole {
        TimeRole = SystemNotificationListModel::TimeRole,
        ActionLabelRole = SystemNotificationListModel::ActionLabelRole,
        UnreadRole = SystemNotificationListModel::UnreadRole,
    };

    // By exact comparison of the trimmed text.
    static std::optional<SystemNotificationAction> _actionFor(const QString &actionType);
    // The button's source text; empty without an action.
    static QString _actionLabel(const QString &actionType);
    static AppIconGlyph _iconFor(const QString &actionType);
    static QColor _toneColor(const QString &tone);

    void rebuild();
    void retranslate();
    void rebuildEmptyState();
    void tap(int row);
    void refresh();
    // Wheel or drag past the top of the list: a refresh with its own indicator.
    QCoro::Task<> _pullToRefresh();
    void placePullIndicator();

    OstrelController &m_controller;
    ActionCallback m_onAction;
    RefreshCallback m_onRefresh;
    bool m_pullRefreshing = false;
    int m_wheelPull = 0;
    std::optional<int> m_dragStartY;
    bool m_dragPulled = false;

    QToolButton *m_back;
    QLabel *m_title;
    QLabel *m_unread;
    QToolButton *m_refresh;
    AppProgressRing *m_refreshRing;
    QStackedWidget *m_body;
    QWidget *m_loadingPage;
    QWidget *m_emptyPage;
    QListView *m_list;
    SystemNotificationListModel *m_model;
    SystemNotificationTileDelegate *m_delegate;
    AppProgressRing *m_pullRing;
    class QTimer *m_wheelReset;
};
