#pragma once

#include "widgets/common/glass_panel.h"

#include <QCoro/QCoroTask>

#include <functional>

class AppProgressRing;
class AppSegmentedControl;
class OstrelController;
class QToolButton;

// The main screen's top bar: logo and brand, the workspace tabs and the
// settings, refresh, feedback, guide and system-message buttons. It follows
// the session through the controller.
class DashboardTopBar : public GlassPanel {
    Q_OBJECT
public:
    struct Options {
        // The sign-in screen; ends when it closes.
        std::function<QCoro::Task<>()> signIn;
    };

    DashboardTopBar(OstrelController &controller, Options options, QWidget *parent = nullptr);

    // The tab segments, which the guide points at.
    AppSegmentedControl *workspaceTabs() const { return m_tabs; }
    void setCurrentWorkspace(int index);

Q_SIGNALS:
    void workspaceChosen(int index);
    void guideRequested();
    void settingsRequested();
    void feedbackRequested();
    // The system messages button, pressed while a user is signed in.
    void systemMessagesRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refresh();

    OstrelController &m_controller;
    Options m_options;
    AppSegmentedControl *m_tabs = nullptr;
    QToolButton *m_settingsButton = nullptr;
    QToolButton *m_refreshButton = nullptr;
    AppProgressRing *m_refreshRing = nullptr;
    QToolButton *m_feedbackButton = nullptr;
    QToolButton *m_guideButton = nullptr;
    QToolButton *m_systemMessagesButton = nullptr;
};
