#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class AuthButton;
class AppUser;
class OstrelController;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The three names the sheet edits, each trimmed.
struct ProfileNames {
    QString displayName;
    QString firstName;
    QString lastName;
};

// One sign-in method row of the sheet: icon, title over a status line, and a
// bind button.
class ProfileLoginMethodRow : public QWidget {
    Q_OBJECT
public:
    ProfileLoginMethodRow(const QString &objectName, QWidget *parent = nullptr);

    void setContent(const QIcon &icon, const QString &title, const QString &status, bool linked, bool busy,
                    bool hasAction, const QString &linkedLabel, const QString &bindLabel);
    QPushButton *button() const { return m_button; }
    QString statusText() const;

Q_SIGNALS:
    void tapped();

private:
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_status;
    QPushButton *m_button;
};

// The signed-in user's profile: names, sign-in source and bindings, the
// e-mail password, the legal documents and account deletion. It only runs
// the opener's callbacks and reports their outcome; it follows the session.
class ProfileSettingsSheet : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<QCoro::Task<>(ProfileNames names)> onSave;
        // Each yields whether an account was linked: false when the user
        // cancelled the sign-in, which is not a binding.
        std::function<QCoro::Task<bool>()> onBindGoogle;
        std::function<QCoro::Task<bool>()> onBindApple;
        std::function<QCoro::Task<>()> onDeleteAccount;
        bool appleAvailable = false;
    };

    static constexpr int kMaxWidth = 560;
    // Content at least this wide puts the first and last name side by side.
    static constexpr int kSideBySideWidth = 420;

    ProfileSettingsSheet(OstrelController &controller, Callbacks callbacks, QWidget *parent = nullptr);

    // The nickname field starts from the stored name, or for an empty one
    // from the name the user is shown by ("用户" and the id).
    static QString prefilledDisplayName(const AppUser &user);

    bool saving() const { return m_saving; }
    bool deleting() const { return m_deleting; }
    bool binding() const { return m_binding; }
    bool namesSideBySide() const { return m_sideBySide; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void prepareFields();
    void refresh();
    void updateNamesLayout(int contentWidth);
    void placeScrollBarRoom();
    void closeSheet();

    QCoro::Task<> _save();
    QCoro::Task<> _bind(std::function<QCoro::Task<bool>()> callback, QString successText);
    QCoro::Task<> _openEmailBind();
    QCoro::Task<> _openPasswordPage();
    QCoro::Task<> _deleteAccount();
    // Shows a failure of a callback: the error itself, so its message shows.
    void reportFailure(const std::exception_ptr &error);

    OstrelController &m_controller;
    Callbacks m_callbacks;
    bool m_prepared = false;
    bool m_saving = false;
    bool m_deleting = false;
    bool m_binding = false;
    bool m_sideBySide = true;

    QWidget *m_empty = nullptr;
    QWidget *m_panel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_displayNameCaption = nullptr;
    QLabel *m_firstNameCaption = nullptr;
    QLabel *m_lastNameCaption = nullptr;
    QLineEdit *m_displayName = nullptr;
    QLineEdit *m_firstName = nullptr;
    QLineEdit *m_lastName = nullptr;
    QBoxLayout *m_namesRow = nullptr;
    QLabel *m_sourceLabel = nullptr;
    QLabel *m_sourceValue = nullptr;
    QWidget *m_loginEmailLine = nullptr;
    QLabel *m_loginEmailLabel = nullptr;
    QLabel *m_loginEmailValue = nullptr;
    QLabel *m_bindingsHeading = nullptr;
    ProfileLoginMethodRow *m_googleRow = nullptr;
    ProfileLoginMethodRow *m_appleRow = nullptr;
    ProfileLoginMethodRow *m_emailRow = nullptr;
    QPushButton *m_passwordButton = nullptr;
    QPushButton *m_cancel = nullptr;
    AuthButton *m_save = nullptr;
    QLabel *m_legalHeading = nullptr;
    QPushButton *m_terms = nullptr;
    QPushButton *m_privacy = nullptr;
    QLabel *m_deleteHeading = nullptr;
    QLabel *m_deleteNote = nullptr;
    AuthButton *m_delete = nullptr;
};
