/*
 * Ties an e-mail address and a password to the account through two requests, one that mails a code
 * and one that binds. build() creates the widgets once and wires their signals; refresh() then
 * derives texts and enabled states from the busy flags, m_codeSent, m_passwordVisible and the
 * cooldown, so a handler changes a flag and calls refresh() instead of setting widgets itself. The
 * coroutines _sendCode() and _submit() exclude each other through busy() and check their input
 * before any request goes out. Both report through showMessage() and showFailure(), and a finished
 * binding pops the route.
 */
#include "screens/email_bind_page.h"

#include "base/config/build_config.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "screens/email_page_frame.h"
#include "screens/email_password_change_page.h"
#include "screens/email_password_field.h"
#include "state/ostrel_controller.h"
#include "widgets/auth/auth_button.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/dismiss_keyboard.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/styled_label.h"
#include "widgets/i18n/widget_l10n.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcEmailBind, "ostrel.screens.email_bind")

EmailBindPage::EmailBindPage(OstrelController &controller, EmailBindPageOptions options, QWidget *parent)
    : QWidget(parent), m_controller(controller),
      m_cooldown(this, std::move(options.cooldownTicker), [this] { refresh(); }) {
    setObjectName(QStringLiteral("emailBindPage"));
    // Has to come before refresh(), which writes through widget pointers that are null until
    // build() has set them. The cooldown's callback also leads to refresh(), but it cannot fire
    // before the first start().
    build();
    refresh();
}

// The child widgets are still alive in this body: QWidget deletes its children later, in its own
// destructor.
EmailBindPage::~EmailBindPage() {
    // Nothing typed outlives the page.
    m_password->field()->clear();
    m_code->clear();
}

bool EmailBindPage::isValidEmail(const QString &email) {
    const QString address = email.trimmed();
    return !address.isEmpty() && address.contains(u'@') && address.contains(u'.');
}

// The checks follow the order of the fields on the page, so the topmost problem is reported first.
// The password is judged as typed, while a code of nothing but blanks counts as missing.
std::optional<QString> EmailBindPage::validationMessage(const QString &email, const QString &password,
                                                        const QString &code) {
    if (!isValidEmail(email))
        return QStringLiteral("请输入有效邮箱。");
    if (const auto problem = newPasswordProblem(password))
        return problem;
    if (code.trimmed().isEmpty())
        return QStringLiteral("请输入邮箱验证码。");
    return std::nullopt;
}

QString EmailBindPage::maskedEmail(const QString &email) {
    const QString address = email.trimmed();
    const qsizetype at = address.lastIndexOf(u'@');
    if (at <= 0)
        return QStringLiteral("***");
    return address.left(1) + QStringLiteral("***") + address.mid(at);
}

// Creates the widgets and leaves their texts to refresh(). The Return key walks from the e-mail to
// the password to the code, and there it submits.
void EmailBindPage::build() {
    const AppTheme &theme = buildAppTheme();
    const EmailPageContent panel = makeEmailPageContent();
    QWidget *content = panel.widget;
    QVBoxLayout *column = panel.column;

    const EmailPageHeading heading =
        addEmailPageHeading(panel, QStringLiteral("emailBindHeading"), theme.text.headlineSmall,
                            QStringLiteral("emailBindNote"), Qt::AlignHCenter);
    m_heading = heading.heading;
    m_note = heading.note;

    m_email = makeEmailField(QStringLiteral("emailBindEmailField"), AppIconGlyph::mailOutline, content);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // m_password is still null when this is connected. The lambda captures the page and reads the
    // member when Return is pressed, by which time it is set.
    connect(m_email, &QLineEdit::returnPressed, this, [this] { m_password->field()->setFocus(); });
    m_emailCaption = makeEmailFieldCaption(m_email->objectName(), content);
    column->addWidget(m_emailCaption);
    column->addWidget(m_email);
    column->addSpacing(14);

    m_password = new PasswordField(QStringLiteral("emailBindPasswordField"), content);
    // The field only asks for the toggle. The page keeps the state in m_passwordVisible, and
    // refresh() hands it back to the field.
    connect(m_password, &PasswordField::toggleRequested, this, [this] {
        m_passwordVisible = !m_passwordVisible;
        refresh();
    });
    connect(m_password, &PasswordField::submitted, this, [this] { m_code->setFocus(); });
    column->addWidget(m_password);
    column->addSpacing(14);

    auto *codeLine = new QHBoxLayout;
    codeLine->setSpacing(10);
    m_code = makeEmailField(QStringLiteral("emailBindCodeField"), AppIconGlyph::check, content);
    m_code->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    // _submit() tests busy() as well; testing here avoids starting a task that would return at
    // once.
    connect(m_code, &QLineEdit::returnPressed, this, [this] {
        if (!busy())
            runTask(this, _submit(), "e-mail binding");
    });
    codeLine->addWidget(m_code, 1);
    m_sendCode = makeEmailSendCodeButton(QStringLiteral("emailBindSendCodeButton"), 56, content);
    connect(m_sendCode, &QPushButton::clicked, this,
            [this] { runTask(this, _sendCode(), "e-mail bind code"); });
    codeLine->addWidget(m_sendCode);
    m_codeCaption = makeEmailFieldCaption(m_code->objectName(), content);
    column->addWidget(m_codeCaption);
    column->addLayout(codeLine);
    column->addSpacing(8);
    m_codeNote = makeWrappedLabel(
        QStringLiteral("emailBindCodeNote"),
        theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)), content);
    column->addWidget(m_codeNote);
    column->addSpacing(16);

    m_submit = makeEmailSubmitButton(QStringLiteral("emailBindSubmitButton"), content);
    connect(m_submit, &QPushButton::clicked, this, [this] { runTask(this, _submit(), "e-mail binding"); });
    column->addWidget(m_submit);

    const EmailPageFrame frame = buildEmailPageFrame(this, QStringLiteral("emailBind"), content,
                                                     kEmailAccountPageMargins, kEmailAccountPanelPadding);
    m_barTitle = frame.title;
    m_back = frame.back;
}

// Picks by priority: a running request, then the seconds left, then the wording for sending. After
// a first success the label reads "60s" and counts down; at 0 it becomes the resend wording,
// because m_codeSent stays true.
QString EmailBindPage::sendCodeLabel() const {
    if (m_sending)
        return l10n(this, QStringLiteral("发送中"));
    if (m_cooldown.remaining() > 0)
        return QStringLiteral("%1s").arg(m_cooldown.remaining());
    return l10n(this, m_codeSent ? QStringLiteral("重发") : QStringLiteral("发码"));
}

// Sets values and creates nothing, so it can run as often as needed after build(). The cooldown
// relies on this and calls it on each tick.
void EmailBindPage::refresh() {
    // The Chinese literals serve as the lookup keys for l10n(), so editing one here also changes
    // the key that is looked up.
    const auto t = [this](const char *source) { return l10n(this, QString::fromUtf8(source)); };
    const bool isBusy = busy();
    m_barTitle->setText(t("绑定邮箱登录"));
    setAccessibleName(m_barTitle->text());
    m_back->setToolTip(t("返回"));
    m_back->setAccessibleName(m_back->toolTip());
    m_heading->setText(t("绑定登录邮箱"));
    m_note->setText(t("绑定后可用该邮箱和密码登录；可与 Apple / Google 登录邮箱不同。"));
    m_emailCaption->setText(t("邮箱"));
    m_email->setAccessibleName(m_emailCaption->text());
    m_email->setEnabled(!isBusy);
    m_password->setLabel(t("设置登录密码"));
    m_password->setFieldEnabled(!isBusy);
    m_password->setVisibleText(m_passwordVisible);
    m_codeCaption->setText(t("邮箱验证码"));
    m_code->setAccessibleName(m_codeCaption->text());
    m_code->setEnabled(!isBusy);
    m_sendCode->setLabel(sendCodeLabel());
    m_sendCode->setIdleIcon(appIcon(AppIconGlyph::mailOutline, QColor::fromRgba(AppColors::primary)));
    m_sendCode->setBusy(m_sending);
    // The cooldown holds back only this button. With 30 seconds left the fields and the submit
    // button still work, so a code that has arrived can be used.
    m_sendCode->setEnabled(!isBusy && m_cooldown.remaining() == 0);
    // Looked up as written, then naming this build's universal code.
    m_codeNote->setText(
        t("验证码 10 分钟内有效；开发环境通用码可用 480213。")
            .replace(QStringLiteral("480213"), QString::fromLatin1(ostrel::build::kDevBindCode)));
    m_submit->setLabel(m_binding ? t("绑定中…") : t("完成绑定"));
    m_submit->setBusy(m_binding);
    m_submit->setEnabled(!isBusy);
}

void EmailBindPage::_startCooldown() {
    m_cooldown.start();
}

// A language switch renews the texts in place. refresh() does not set the text of m_email or
// m_code, so what was typed there stays.
void EmailBindPage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refresh();
    QWidget::changeEvent(event);
}

void EmailBindPage::showMessage(const QString &text) {
    // The application's toast, localised; then the page's own snack bar
    // with the text as given.
    showAppSnackBar(this, text);
    // current() may be null, and then only the toast above appears. The bar on show is hidden
    // first so that the new text replaces it.
    if (AppMessenger *messenger = appMessengerKey().current()) {
        messenger->hideCurrentSnackBar();
        messenger->showSnackBar(text);
    }
}

// Rethrows the stored error so that its type can choose the text. An API error shows its own
// message without `prefix`, another std::exception shows `prefix` followed by what(), and anything
// else gets a fixed text and no log line.
void EmailBindPage::showFailure(const std::exception_ptr &error, const char *logPrefix,
                                const QString &prefix) {
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &e) {
        qCDebug(lcEmailBind).noquote() << logPrefix << "api error:" << e.message();
        showMessage(e.message());
    } catch (const std::exception &e) {
        qCDebug(lcEmailBind).noquote() << logPrefix << "unexpected error:" << e.what();
        showMessage(prefix + QString::fromUtf8(e.what()));
    } catch (...) {
        showMessage(QStringLiteral("操作失败，请稍后重试。"));
    }
}

// Checks only the e-mail, since a code may be asked for while the other fields are still empty.
QCoro::Task<> EmailBindPage::_sendCode() {
    if (busy() || m_cooldown.remaining() > 0)
        co_return;
    dismissAppKeyboard();
    const QString email = m_email->text().trimmed();
    if (!isValidEmail(email)) {
        showMessage(QStringLiteral("请输入有效邮箱。"));
        co_return;
    }
    qCDebug(lcEmailBind).noquote() << "[EmailBind] send code email=" + maskedEmail(email);
    // Raised before the await hands control back to the event loop, so that a second click or a
    // submit in the meantime stops at busy().
    m_sending = true;
    refresh();
    // captureFailure() delivers an error as a value instead of throwing it here, so the line that
    // clears m_sending runs after a failure too.
    QCoro::Task<Outcome<void>> sending = captureFailure(m_controller.sendEmailBindCode(email));
    const Outcome<void> outcome = co_await TaskContext(this).guard(std::move(sending));
    m_sending = false;
    if (outcome.failed()) {
        // A failed request starts no cooldown.
        refresh();
        showFailure(outcome.error(), "[EmailBind] send code", QStringLiteral("发送验证码失败："));
        co_return;
    }
    // Both flags must be settled before the cooldown starts: start() calls refresh() through the
    // page's callback, which is why this path has no refresh() of its own.
    m_codeSent = true;
    _startCooldown();
    showMessage(QStringLiteral("验证码已发送，请查收邮箱。"));
}

QCoro::Task<> EmailBindPage::_submit() {
    if (busy())
        co_return;
    dismissAppKeyboard();
    // The e-mail and the code are trimmed, as people often paste them with blanks. The password
    // goes out as typed, because blanks are part of it.
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    const QString code = m_code->text().trimmed();
    if (const auto message = validationMessage(email, password, code)) {
        showMessage(*message);
        co_return;
    }
    m_binding = true;
    refresh();
    QCoro::Task<Outcome<void>> binding = captureFailure(m_controller.bindEmail(email, code, password));
    const Outcome<void> outcome = co_await TaskContext(this).guard(std::move(binding));
    // Unlocks the page before the outcome is read, so after a failure the fields can be edited and
    // sent again.
    m_binding = false;
    refresh();
    if (outcome.failed()) {
        showFailure(outcome.error(), "[EmailBind] bind", QStringLiteral("绑定失败："));
        co_return;
    }
    showMessage(QStringLiteral("邮箱登录已绑定"));
    popAppRoute(this, true);
}
