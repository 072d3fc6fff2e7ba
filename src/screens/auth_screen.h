#pragma once

#include "base/platform/device_profile.h"
#include "screens/email_auth_screen.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class AuthButton;
class GoogleSignInService;
class InlineNotice;
class LegalAgreement;
class OstrelController;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class TelegramLoginService;

// What the sign-in screen signs in with; empty members take the program's own.
struct AuthScreenServices {
    // Shared so that a sign-in still waiting for the browser keeps its
    // service after the screen has closed.
    std::shared_ptr<TelegramLoginService> telegram;
    std::shared_ptr<GoogleSignInService> google;
    std::function<DeviceAppVersion()> appVersion;
    EmailAuthScreenOptions email;
};

// The sign-in screen. Shown as a responsive modal; it closes itself (with any
// page opened above it) as soon as the controller holds a signed-in user.
class AuthScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuthScreen(OstrelController &controller, QWidget *parent = nullptr);
    AuthScreen(OstrelController &controller, AuthScreenServices services, QWidget *parent = nullptr);

    bool legalAccepted() const { return m_legalAccepted; }
    bool telegramRunning() const { return m_telegramRunning; }
    QString versionLabel() const { return m_versionLabel; }
    // "v1.2.3 (45)", or "v1.2.3" without a build number.
    static QString formatVersionLabel(const DeviceAppVersion &version);
    // The language button's label for a preferred language code.
    static QString _languageButtonLabel(const QWidget *context, const QString &preferredLanguage);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void refresh();
    bool busy() const;
    bool _ensureLegalAccepted();
    void _loadAppVersion();
    void closeWithPagesAbove();
    void placeCornerButtons();
    void _buildLanguageButton();

    QCoro::Task<> _submitTelegramLogin();
    QCoro::Task<> _submitGoogleLogin();
    QCoro::Task<> _openEmailLogin();
    QCoro::Task<> _openLanguageSettings();

    OstrelController &m_controller;
    AuthScreenServices m_services;
    QHBoxLayout *m_holderRow = nullptr;
    QString m_versionLabel;
    bool m_legalAccepted = false;
    bool m_telegramRunning = false;
    bool m_closeScheduled = false;

    QLabel *m_logo = nullptr;
    QLabel *m_intro = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_subtitle = nullptr;
    InlineNotice *m_notice = nullptr;
    QWidget *m_noticeGap = nullptr;
    AuthButton *m_telegram = nullptr;
    AuthButton *m_google = nullptr;
    QPushButton *m_emailLink = nullptr;
    LegalAgreement *m_legal = nullptr;
    QLabel *m_footnote = nullptr;
    QLabel *m_version = nullptr;
    QToolButton *m_back = nullptr;
    QPushButton *m_language = nullptr;
};
