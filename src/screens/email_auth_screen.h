#pragma once

#include "screens/email_code_cooldown.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AuthButton;
class LegalAgreement;
class OstrelController;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

struct EmailAuthScreenOptions {
    // A QTimer when empty.
    EmailCodeCooldown::TickerFactory cooldownTicker;
};

// E-mail sign-in with a password or a mailed code, registration and password
// reset, as a full page. A successful sign-in or registration closes it.
class EmailAuthScreen : public QWidget {
    Q_OBJECT
public:
    enum class Mode { login, registration, resetPassword };
    enum class LoginMode { password, code };

    static constexpr int kCodeCooldownSeconds = EmailCodeCooldown::kSeconds;
    static constexpr int kMinPasswordLength = 6;
    static constexpr int kMaxPasswordLength = 72;

    explicit EmailAuthScreen(OstrelController &controller, QWidget *parent = nullptr);
    EmailAuthScreen(OstrelController &controller, EmailAuthScreenOptions options, QWidget *parent = nullptr);
    ~EmailAuthScreen() override;

    // The first input rule that fails, as its source text; none when all pass.
    // `password` is checked as typed, the others trimmed.
    static std::optional<QString> _validate(const QString &email, const QString &password,
                                            const QString &code, bool requirePassword = true,
                                            bool requireCode = false);

    Mode mode() const { return m_mode; }
    LoginMode loginMode() const { return m_loginMode; }
    int cooldown() const { return m_cooldown.remaining(); }
    bool codeSent() const { return m_codeSent; }
    bool legalAccepted() const { return m_legalAccepted; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void refresh();
    void styleSegments();
    void switchMode(Mode mode);
    void setLoginMode(LoginMode mode);
    bool _ensureLegalAccepted();
    QString _codeButtonLabel() const;
    void onEnterInPassword();
    void onEnterInCode();
    void submitCurrent();
    void sendCurrentCode();

    // The three ways to start a session: consent, then the fields, then the
    // call; the page closes when it succeeded.
    QCoro::Task<> startSession(std::function<std::optional<QString>()> validate,
                               std::function<QCoro::Task<>()> start, QString failurePrefix);
    QCoro::Task<> _submitPasswordLogin();
    QCoro::Task<> _submitCodeLogin();
    QCoro::Task<> _submitRegister();
    QCoro::Task<> _submitResetPassword();
    QCoro::Task<> _sendLoginCode();
    QCoro::Task<> _sendResetCode();
    QCoro::Task<> _sendRegisterCode();
    // What the three senders share.
    enum class CodePurpose { login, reset, registration };
    QCoro::Task<> sendCode(CodePurpose purpose);
    void _startCodeCooldown();
    void _resetCodeCooldown();
    // Awaits one service call of a submit; false when it failed (the failure
    // is shown). Once the screen has gone it never resumes its caller.
    QCoro::Task<bool> runCall(QCoro::Task<> call, QString failurePrefix);
    // Shows the failure of a submit action (or a send) as a toast.
    void reportFailure(std::exception_ptr error, const QString &prefix);

    OstrelController &m_controller;
    Mode m_mode = Mode::login;
    LoginMode m_loginMode = LoginMode::password;
    QIcon m_signInIcon;
    bool m_passwordShown = false;
    bool m_codeSent = false;
    bool m_legalAccepted = false;
    EmailCodeCooldown m_cooldown;

    QLabel *m_barTitle = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_segments = nullptr;
    QPushButton *m_passwordSegment = nullptr;
    QPushButton *m_codeSegment = nullptr;
    QLabel *m_emailCaption = nullptr;
    QLineEdit *m_email = nullptr;
    QWidget *m_passwordBox = nullptr;
    QLabel *m_passwordCaption = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_eye = nullptr;
    QWidget *m_codeRow = nullptr;
    QLabel *m_codeCaption = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_sendCode = nullptr;
    QLabel *m_codeHint = nullptr;
    AuthButton *m_submit = nullptr;
    LegalAgreement *m_legal = nullptr;
    QPushButton *m_modeLink = nullptr;
    QPushButton *m_forgotLink = nullptr;
};
