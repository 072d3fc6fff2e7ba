#pragma once

#include <QWidget>

class OstrelController;

// The sign-in screen. Shown as a responsive modal; it closes itself as soon
// as the controller holds a signed-in user.
class AuthScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuthScreen(OstrelController &controller, QWidget *parent = nullptr);

private:
    OstrelController &m_controller;
};
