#pragma once

#include "core/i18n/app_language.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppBackground;
class AppMessenger;
class AppNavigator;
class OstrelController;
class QTranslator;

// The root view: background, navigator with its overlay, toasts, the splash
// screen while the controller starts and the home afterwards. Everything it
// shows follows from the controller.
class OstrelApp : public QWidget {
    Q_OBJECT
public:
    explicit OstrelApp(OstrelController &controller, QWidget *parent = nullptr);
    ~OstrelApp() override;

    // The interface locale: the controller's choice, else the system's
    // preferred languages resolved against the supported locales.
    AppLocale resolvedLocale() const;
    bool showsSplash() const;
    QWidget *homeView() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void applyLocale(const AppLocale &locale);
    void applyWindowTitle();

    OstrelController &m_controller;
    AppBackground *m_background = nullptr;
    AppMessenger *m_messenger = nullptr;
    AppNavigator *m_navigator = nullptr;
    QPointer<QWidget> m_splash;
    QPointer<QWidget> m_home;
    std::optional<AppLocale> m_appliedLocale;
    QList<QTranslator *> m_qtTranslators;
};
