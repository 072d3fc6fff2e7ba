/*
 * Sets or changes the password for e-mail sign-in, and supplies newPasswordProblem(), the length
 * rule that the binding page applies as well. m_hasPassword, taken at construction, decides
 * whether the current password is asked for and which wording appears. The Return key in the last
 * field and the save button both lead to _submit(), which validates, raises m_busy, awaits the
 * controller and pops the route on success. refresh() carries m_busy and the current language into
 * the widgets.
 */
#include "screens/email_password_change_page.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "screens/email_page_frame.h"
#include "screens/email_password_field.h"
#include "state/ostrel_controller.h"
#include "widgets/auth/auth_button.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/dismiss_keyboard.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/styled_label.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The message in newPasswordProblem() and the rule shown by refresh() spell out 6-72 as text, so a
// change to these limits has to be made there too. EmailAuthScreen declares the same two numbers
// for itself.
constexpr int kMinPasswordLength = 6;
constexpr int kMaxPasswordLength = 72;

} // namespace

// Both limits are allowed lengths: 6 and 72 pass, 5 and 73 fail. A character outside the basic
// plane, such as many emoji, takes two code units, so three of them already reach the minimum.
std::optional<QString> newPasswordProblem(const QString &password) {
    // QString::size counts UTF-16 code units, as the service does.
    if (password.size() < kMinPasswordLength || password.size() > kMaxPasswordLength)
        return QStringLiteral("密码长度需为 6-72 位。");
    // Taken as typed: six spaces are six characters.
    return std::nullopt;
}

EmailPasswordChangePage::EmailPasswordChangePage(OstrelController &controller, bool hasPassword,
                                                 QWidget *parent)
    : QWidget(parent), m_controller(controller), m_hasPassword(hasPassword) {
    setObjectName(QStringLiteral("emailPasswordChangePage"));
    build();
    refresh();
}

EmailPasswordChangePage::~EmailPasswordChangePage() {
    // Nothing typed outlives the page.
    for (PasswordField *field : {m_current, m_password, m_confirmation})
        field->field()->clear();
}

// Stops at the first failure: a new password "abc" with a different confirmation is reported as
// too short, not as a mismatch. The current password must hold more than blanks, but only when one
// exists. The confirmation has to match exactly, blanks at the ends included.
std::optional<QString> EmailPasswordChangePage::validationMessage(bool hasPassword, const QString &current,
                                                                  const QString &password,
                                                                  const QString &confirmation) {
    if (hasPassword && current.trimmed().isEmpty())
        return QStringLiteral("请输入当前密码。");
    if (const auto problem = newPasswordProblem(password))
        return problem;
    if (confirmation != password)
        return QStringLiteral("两次输入的新密码不一致。");
    return std::nullopt;
}

void EmailPasswordChangePage::build() {
    const AppTheme &theme = buildAppTheme();
    const EmailPageContent panel = makeEmailPageContent();
    QWidget *content = panel.widget;
    QVBoxLayout *column = panel.column;
    const EmailPageHeading heading =
        addEmailPageHeading(panel, QStringLiteral("passwordPageHeading"), theme.text.headlineSmall,
                            QStringLiteral("passwordPageNote"));
    m_heading = heading.heading;
    m_note = heading.note;

    m_current = new PasswordField(QStringLiteral("passwordPageCurrentField"), content);
    m_password = new PasswordField(QStringLiteral("passwordPageNewField"), content);
    m_confirmation = new PasswordField(QStringLiteral("passwordPageConfirmField"), content);
    // The field is created even when there is no password to ask for, so the loops here, in
    // refresh() and in the destructor can treat all three alike without a null check.
    m_current->setVisible(m_hasPassword);
    for (PasswordField *field : {m_current, m_password, m_confirmation}) {
        column->addWidget(field);
        column->addSpacing(14);
        // `field` is captured by copy because the loop variable is gone when the signal arrives.
        // Each field keeps its own visibility, so revealing one leaves the other two as they are.
        connect(field, &PasswordField::toggleRequested, this,
                [field] { field->setVisibleText(!field->textVisible()); });
    }
    // The Return key moves down the fields and submits from the last one. With the current
    // password hidden, the chain simply begins at the new password.
    connect(m_current, &PasswordField::submitted, this, [this] { m_password->field()->setFocus(); });
    connect(m_password, &PasswordField::submitted, this, [this] { m_confirmation->field()->setFocus(); });
    connect(m_confirmation, &PasswordField::submitted, this, [this] {
        if (!m_busy)
            runTask(this, _submit(), "password save");
    });

    m_rule = makeWrappedLabel(QStringLiteral("passwordPageRule"),
                              theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)),
                              content);
    column->addWidget(m_rule);
    column->addSpacing(16);

    m_save = makeEmailSubmitButton(QStringLiteral("passwordPageSaveButton"), content);
    m_save->setIdleIcon(appIcon(AppIconGlyph::lock, QColor::fromRgba(AppColors::onPrimary)));
    connect(m_save, &QPushButton::clicked, this, [this] { runTask(this, _submit(), "password save"); });
    column->addWidget(m_save);

    const EmailPageFrame frame = buildEmailPageFrame(this, QStringLiteral("passwordPage"), content,
                                                     kEmailAccountPageMargins, kEmailAccountPanelPadding);
    m_barTitle = frame.title;
    m_back = frame.back;
}

void EmailPasswordChangePage::refresh() {
    const auto t = [this](const char *source) { return l10n(this, QString::fromUtf8(source)); };
    const QString title = m_hasPassword ? t("修改密码") : t("设置密码");
    m_barTitle->setText(title);
    setAccessibleName(title);
    m_back->setToolTip(t("返回"));
    m_back->setAccessibleName(m_back->toolTip());
    m_heading->setText(m_hasPassword ? t("修改邮箱登录密码") : t("设置邮箱登录密码"));
    m_note->setText(t("修改后请使用新密码进行邮箱登录。"));
    m_current->setLabel(t("当前密码"));
    m_password->setLabel(t("新密码"));
    m_confirmation->setLabel(t("确认新密码"));
    for (PasswordField *field : {m_current, m_password, m_confirmation}) {
        field->setFieldEnabled(!m_busy);
        // Passes the field its own present state, so a refresh does not flip what the user chose
        // to show.
        field->setVisibleText(field->textVisible());
    }
    m_rule->setText(t("密码长度需为 6-72 位。"));
    m_save->setLabel(m_busy ? (m_hasPassword ? t("修改中…") : t("设置中…")) : t("保存新密码"));
    m_save->setBusy(m_busy);
    m_save->setEnabled(!m_busy);
}

// A language switch renews the texts while the page is open. m_busy is not touched, so a save in
// progress keeps the page locked.
void EmailPasswordChangePage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refresh();
    QWidget::changeEvent(event);
}

QCoro::Task<> EmailPasswordChangePage::_submit() {
    if (m_busy)
        co_return;
    dismissAppKeyboard();
    // The hidden field is not read: without an existing password the controller gets an empty
    // string together with m_hasPassword as false.
    const QString current = m_hasPassword ? m_current->text() : QString();
    const QString password = m_password->text();
    const QString confirmation = m_confirmation->text();
    if (const auto message = validationMessage(m_hasPassword, current, password, confirmation)) {
        // Input errors return before m_busy is raised, so there is no state to undo.
        showAppSnackBar(this, *message);
        co_return;
    }
    // Must be set before the await, during which the event loop runs on: a further Return or click
    // then finds m_busy true and starts no second save.
    m_busy = true;
    refresh();
    // An error arrives as a value in the Outcome, so the page is unlocked below whether the save
    // succeeded or failed.
    QCoro::Task<Outcome<void>> saving =
        captureFailure(m_controller.changeEmailPassword(m_hasPassword, current, password));
    const Outcome<void> outcome = co_await TaskContext(this).guard(std::move(saving));
    m_busy = false;
    refresh();
    if (outcome.failed()) {
        try {
            // Turns the stored error back into an exception so that its type can choose the
            // message. Nothing escapes the coroutine from here, as the last handler takes whatever
            // the first two do not.
            outcome.rethrow();
        } catch (const OstrelApiException &e) {
            showAppSnackBar(this, e);
        } catch (const std::exception &e) {
            // The prefix is localised on its own, because the joined text ends in a variable part
            // and could not serve as a lookup key.
            showAppSnackBar(this, l10n(this, QStringLiteral("修改密码失败：")) + QString::fromUtf8(e.what()));
        } catch (...) {
            showAppSnackBar(this, QStringLiteral("操作失败，请稍后重试。"));
        }
        co_return;
    }
    showAppSnackBar(this, m_hasPassword ? QStringLiteral("密码已修改。") : QStringLiteral("密码已设置。"));
    // Reached only after a successful save. The failure paths return earlier and leave the page
    // open for another try.
    popAppRoute(this, true);
}
