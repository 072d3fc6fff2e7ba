#pragma once

#include "screens/email_code_cooldown.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AuthButton;
class OstrelController;
class PasswordField;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

struct EmailBindPageOptions {
    // A QTimer when empty.
    EmailCodeCooldown::TickerFactory cooldownTicker;
};

// Links a login e-mail and a password to the signed-in account, proven by a
// mailed code. Closes with true after a binding.
class EmailBindPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCodeCooldownSeconds = EmailCodeCooldown::kSeconds;

    explicit EmailBindPage(OstrelController &controller, EmailBindPageOptions options = {},
                           QWidget *parent = nullptr);
    ~EmailBindPage() override;

    // The first failing check of a binding, as its source text.
    static std::optional<QString> validationMessage(const QString &email, const QString &password,
                                                    const QString &code);
    static bool isValidEmail(const QString &email);
    // "d***@example.com": enough for a log line to tell addresses apart.
    static QString maskedEmail(const QString &email);

    bool sending() const { return m_sending; }
    bool binding() const { return m_binding; }
    bool busy() const { return m_sending || m_binding; }
    bool codeSent() const { return m_codeSent; }
    int cooldown() const { return m_cooldown.remaining(); }
    QString sendCodeLabel() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void refresh();
    void showMessage(const QString &text);
    void showFailure(const std::exception_ptr &error, const char *logPrefix, const QString &prefix);
    QCoro::Task<> _sendCode();
    QCoro::Task<> _submit();
    void _startCooldown();

    OstrelController &m_controller;
    bool m_passwordVisible = false;
    bool m_sending = false;
    bool m_binding = false;
    bool m_codeSent = false;
    EmailCodeCooldown m_cooldown;

    QLabel *m_barTitle = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_emailCaption = nullptr;
    QLineEdit *m_email = nullptr;
    PasswordField *m_password = nullptr;
    QLabel *m_codeCaption = nullptr;
    QLineEdit *m_code = nullptr;
    AuthButton *m_sendCode = nullptr;
    QLabel *m_codeNote = nullptr;
    AuthButton *m_submit = nullptr;
};
