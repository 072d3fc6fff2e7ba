#pragma once

#include "models/app_push_settings.h"
#include "state/notifications_state.h"

#include <QTime>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class AppElidedButton;
class AppSwitchRow;
class NotifyWindowEditor;
struct NotifyWindowEditorParams;
class QLabel;
class QScrollArea;
class QToolButton;

// Switches App push on or off and picks its daily window. It edits a copy
// of `settings` and hands the result to `onSave`; it never calls the service
// itself. Closes itself after a successful save.
class AppPushSettingsPage : public QWidget {
    Q_OBJECT
public:
    // Stores the six values; a failure is raised.
    using SaveCallback = std::function<QCoro::Task<>(AppPushSettingsInput values)>;

    static constexpr int kMaxWidth = 620;

    AppPushSettingsPage(const AppPushSettings &settings, SaveCallback onSave, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    friend class AppPushSettingsPageTestAccess;

    void _setNotifyAllDay(bool value);
    QCoro::Task<> _save();
    void startSave();
    NotifyWindowEditorParams windowParams();
    void refresh();
    void retranslate();

    SaveCallback m_onSave;
    bool m_isEnabled = true;
    bool m_notifyAllDay = true;
    QTime m_notifyStart = QTime(0, 0);
    QTime m_notifyEnd = QTime(0, 0);
    bool m_saving = false;

    QLabel *m_title;
    QToolButton *m_back;
    AppElidedButton *m_saveButton;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QLabel *m_sectionTitle;
    AppSwitchRow *m_enabledRow;
    NotifyWindowEditor *m_windowEditor;
};

class OstrelController;

// Opens the push settings of the session in a modal over `context`; saving
// goes to the controller. The caller has checked that a user is signed in.
QCoro::Task<> openAppPushSettings(QWidget *context, OstrelController &controller);
