#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AuthButton;
class OstrelController;
class QLabel;
class PasswordField;
class QToolButton;

// The rules of a new sign-in password, shared by the binding and the
// password pages: 6 to 72 UTF-16 code units, as typed, and not only blanks
// (e-mail sign-in refuses a blank password later). The failing rule's source
// text, none when it passes.
std::optional<QString> newPasswordProblem(const QString &password);

// Sets the first password of e-mail sign-in (`hasPassword` false) or changes
// it after asking for the current one. Closes with true after success.
class EmailPasswordChangePage : public QWidget {
    Q_OBJECT
public:
    EmailPasswordChangePage(OstrelController &controller, bool hasPassword, QWidget *parent = nullptr);
    ~EmailPasswordChangePage() override;

    // The first failing check, as its source text; none when all pass.
    static std::optional<QString> validationMessage(bool hasPassword, const QString &current,
                                                    const QString &password, const QString &confirmation);

    bool hasPassword() const { return m_hasPassword; }
    bool busy() const { return m_busy; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void refresh();
    QCoro::Task<> _submit();

    OstrelController &m_controller;
    bool m_hasPassword;
    bool m_busy = false;

    QLabel *m_barTitle = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_note = nullptr;
    PasswordField *m_current = nullptr;
    PasswordField *m_password = nullptr;
    PasswordField *m_confirmation = nullptr;
    QLabel *m_rule = nullptr;
    AuthButton *m_save = nullptr;
};
