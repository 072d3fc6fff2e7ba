/*
 * Signs a user in by email with a password or a code, registers an address and resets a password,
 * all with one set of widgets. build makes the widgets once; from then on handlers change a field
 * and call refresh, which derives texts, visibility and enabled states from the mode, the consent,
 * the cooldown and the controller's busy flag. Password login, code login and registration run
 * through startSession, which checks consent and input and closes the page on success. The reset
 * and the code requests use runCall directly and leave the page open.
 */
#include "screens/email_auth_screen.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "screens/email_page_frame.h"
#include "screens/email_password_field.h"
#include "screens/legal_document_screen.h"
#include "state/ostrel_controller.h"
#include "widgets/auth/auth_button.h"
#include "widgets/auth/legal_agreement.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/repolish.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// reportFailure logs here at debug level, beside the message it shows to the user.
Q_LOGGING_CATEGORY(lcEmailAuth, "ostrel.screens.email_auth")

namespace {

QColor _iconColor() {
    return QColor::fromRgba(AppColors::onSurfaceVariant);
}

// An arrow pointing to the end edge, for the sign-in actions; it turns
// round in a right-to-left language.
QIcon _signInIcon(const QColor &color) {
    return appIcon(AppIconGlyph::arrowForward, color);
}

QPushButton *_linkButton(const QString &objectName, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("text"));
    // Less side padding than a filled button (the application style sheet):
    // the longest translations ("Нет аккаунта? Зарегистрироваться по эл.
    // почте") fit the column.
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

EmailAuthScreen::EmailAuthScreen(OstrelController &controller, QWidget *parent)
    : EmailAuthScreen(controller, EmailAuthScreenOptions{}, parent) {}

// The cooldown gets refresh as its callback, which keeps the seconds on the send button current.
// build has to come before the first refresh, because refresh writes to the widgets without null
// checks.
EmailAuthScreen::EmailAuthScreen(OstrelController &controller, EmailAuthScreenOptions options,
                                 QWidget *parent)
    : QWidget(parent), m_controller(controller),
      m_cooldown(this, std::move(options.cooldownTicker), [this] { refresh(); }) {
    setObjectName(QStringLiteral("emailAuthScreen"));
    build();
    m_controller.follow(this, {&m_controller.sessionState()}, [this] { refresh(); });
    refresh();
}

// This body runs before QWidget's destructor deletes the child widgets, so both fields still exist
// and can be cleared.
EmailAuthScreen::~EmailAuthScreen() {
    // Nothing typed outlives the page.
    m_password->clear();
    m_code->clear();
}

// Returns the message for the first check that fails, or nullopt when the input passes. The order
// follows the form: address, password, code, then the password's length. The two flags say which
// fields the action uses, so a field that plays no part can be passed empty.
std::optional<QString> EmailAuthScreen::_validate(const QString &email, const QString &password,
                                                  const QString &code, bool requirePassword,
                                                  bool requireCode) {
    const QString address = email.trimmed();
    if (address.isEmpty() || !address.contains(u'@') || !address.contains(u'.'))
        return QStringLiteral("请输入有效邮箱。");
    // Trimmed for this test alone: a password of nothing but spaces counts as missing, while the
    // length check below counts the spaces in the text as typed. The length is checked when both
    // flags are set, as for registration and reset, where a new password is chosen; a password
    // login is not held to it.
    if (requirePassword && password.trimmed().isEmpty())
        return QStringLiteral("请输入密码。");
    if (requireCode && code.trimmed().isEmpty())
        return QStringLiteral("请输入邮箱验证码。");
    // QString::size counts UTF-16 code units, as the service does.
    if (requirePassword && requireCode &&
        (password.size() < kMinPasswordLength || password.size() > kMaxPasswordLength))
        return QStringLiteral("密码长度需为 6-72 位。");
    return std::nullopt;
}

// Creates the widgets, lays them out and connects them, leaving most texts to refresh, so that a
// change of language needs no rebuild. Rows are added from top to bottom, and rows that a mode
// does not use are hidden later rather than removed.
void EmailAuthScreen::build() {
    const AppTheme &theme = buildAppTheme();
    // Drawn once: refresh runs every second while the code cooldown counts down.
    m_signInIcon = _signInIcon(QColor::fromRgba(AppColors::onPrimary));
    const EmailPageContent panel = makeEmailPageContent();
    QWidget *content = panel.widget;
    QVBoxLayout *items = panel.column;

    const EmailPageHeading heading =
        addEmailPageHeading(panel, QStringLiteral("emailAuthHeading"), theme.text.headlineMedium,
                            QStringLiteral("emailAuthSubtitle"));
    m_heading = heading.heading;
    m_subtitle = heading.note;

    m_segments = new QWidget(content);
    m_segments->setObjectName(QStringLiteral("emailLoginModeChoice"));
    auto *segmentRow = new QHBoxLayout(m_segments);
    segmentRow->setContentsMargins(0, 0, 0, 16);
    segmentRow->setSpacing(0);
    // Painted as the elided buttons are: their words stay beside the icon
    // also right to left.
    m_passwordSegment = new AppElidedButton(m_segments);
    m_passwordSegment->setObjectName(QStringLiteral("emailLoginPasswordSegment"));
    m_codeSegment = new AppElidedButton(m_segments);
    m_codeSegment->setObjectName(QStringLiteral("emailLoginCodeSegment"));
    // A QButtonGroup is exclusive by default, so one segment stays checked and a click on the
    // checked one does not clear it.
    auto *segmentGroup = new QButtonGroup(m_segments);
    for (QPushButton *segment : {m_passwordSegment, m_codeSegment}) {
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setIconSize(QSize(18, 18));
        segmentGroup->addButton(segment);
        segmentRow->addWidget(segment, 1);
    }
    // Needs both segments to exist, since it sets the properties of the two in one pass.
    styleSegments();
    m_passwordSegment->setIcon(appIcon(AppIconGlyph::lock, QColor::fromRgba(AppColors::onSurface)));
    m_codeSegment->setIcon(appIcon(AppIconGlyph::check, QColor::fromRgba(AppColors::onSurface)));
    // Connected to clicked and not to toggled: refresh calls setChecked on the segments, which
    // emits toggled but not clicked, so it cannot come back into setLoginMode.
    connect(m_passwordSegment, &QPushButton::clicked, this, [this] { setLoginMode(LoginMode::password); });
    connect(m_codeSegment, &QPushButton::clicked, this, [this] { setLoginMode(LoginMode::code); });
    items->addWidget(m_segments);

    m_email = makeEmailField(QStringLiteral("emailAuthEmailField"), AppIconGlyph::mailOutline, content);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // Enter moves on to the next field here, as the address alone is not enough to submit in any
    // mode.
    connect(m_email, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    m_emailCaption = makeEmailFieldCaption(m_email->objectName(), content);
    items->addWidget(m_emailCaption);
    items->addWidget(m_email);
    items->addSpacing(14);

    // The eye sits over the field but outside it, so it stays usable while
    // the field is disabled.
    m_passwordBox = new QWidget(content);
    m_passwordBox->setObjectName(QStringLiteral("emailAuthPasswordBox"));
    auto *passwordStack = new QGridLayout(m_passwordBox);
    passwordStack->setContentsMargins(0, 0, 0, 14);
    m_password = makePasswordLineEdit(QStringLiteral("emailAuthPasswordField"), m_passwordBox);
    m_passwordCaption = makeEmailFieldCaption(m_password->objectName(), m_passwordBox);
    passwordStack->addWidget(m_passwordCaption, 0, 0);
    passwordStack->addWidget(m_password, 1, 0);
    m_eye = makePasswordEye(QStringLiteral("emailAuthPasswordToggle"), m_passwordBox);
    // The same grid cell as the field, so the two overlap; raise then keeps the eye on top, where
    // it gets the clicks. The layout mirrors AlignRight in a right-to-left language, which puts
    // the eye at the left there.
    passwordStack->addWidget(m_eye, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_eye->raise();
    // Flips the flag and nothing else; refresh sets the echo mode, the icon and the tooltip from
    // it, so the three cannot disagree.
    connect(m_eye, &QToolButton::clicked, this, [this] {
        m_passwordShown = !m_passwordShown;
        refresh();
    });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { onEnterInPassword(); });
    items->addWidget(m_passwordBox);

    // Holds the caption above a line with the code field and the send button. The field has the
    // stretch, so it takes the width that the button leaves.
    m_codeRow = new QWidget(content);
    m_codeRow->setObjectName(QStringLiteral("emailAuthCodeRow"));
    auto *codeColumn = new QVBoxLayout(m_codeRow);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(0);
    auto *codeLine = new QHBoxLayout;
    codeLine->setContentsMargins(0, 0, 0, 0);
    codeLine->setSpacing(10);
    m_code = makeEmailField(QStringLiteral("emailAuthCodeField"), AppIconGlyph::check, m_codeRow);
    m_codeCaption = makeEmailFieldCaption(m_code->objectName(), m_codeRow);
    codeColumn->addWidget(m_codeCaption);
    codeColumn->addLayout(codeLine);
    m_code->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    connect(m_code, &QLineEdit::returnPressed, this, [this] { onEnterInCode(); });
    codeLine->addWidget(m_code, 1);
    m_sendCode = makeEmailSendCodeButton(QStringLiteral("emailAuthSendCodeButton"), 52, m_codeRow);
    m_sendCode->setIcon(appIcon(AppIconGlyph::mailOutline, QColor::fromRgba(AppColors::primary)));
    connect(m_sendCode, &QPushButton::clicked, this, [this] { sendCurrentCode(); });
    codeLine->addWidget(m_sendCode);
    items->addWidget(m_codeRow);
    // The hint is a row of the column itself: inside the code row, a hint
    // that grew to two lines when the mode changed got too little room and
    // lay under the field.
    m_codeHint = new QLabel(content);
    m_codeHint->setObjectName(QStringLiteral("emailAuthCodeHint"));
    m_codeHint->setWordWrap(true);
    m_codeHint->setContentsMargins(0, 8, 0, 14);
    theme.text.bodySmall.applyTo(m_codeHint);
    items->addWidget(m_codeHint);
    items->addSpacing(4);

    m_submit = makeEmailSubmitButton(QStringLiteral("emailAuthSubmitButton"), content);
    connect(m_submit, &QPushButton::clicked, this, [this] { submitCurrent(); });
    items->addWidget(m_submit);
    items->addSpacing(12);

    // The page keeps the consent in m_legalAccepted: the first callback stores it, and refresh
    // writes it back to the widget. It survives a change of mode, because switchMode does not
    // touch it.
    m_legal = new LegalAgreement(
        false,
        [this](bool accepted) {
            m_legalAccepted = accepted;
            refresh();
        },
        [this](LegalDocumentKind kind) { openLegalDocument(this, kind); }, content);
    items->addWidget(m_legal);
    items->addSpacing(8);

    auto *links = new QVBoxLayout;
    links->setSpacing(0);
    m_modeLink = _linkButton(QStringLiteral("emailAuthModeLink"), content);
    // From login the link leads to registration; from registration and from the reset it leads
    // back to login.
    connect(m_modeLink, &QPushButton::clicked, this,
            [this] { switchMode(m_mode == Mode::login ? Mode::registration : Mode::login); });
    links->addWidget(m_modeLink, 0, Qt::AlignHCenter);
    m_forgotLink = _linkButton(QStringLiteral("emailAuthForgotLink"), content);
    connect(m_forgotLink, &QPushButton::clicked, this, [this] { switchMode(Mode::resetPassword); });
    links->addWidget(m_forgotLink, 0, Qt::AlignHCenter);
    items->addLayout(links);

    // The title and the back button come from the frame and are written by refresh, which is one
    // more reason why it cannot run before this point.
    const EmailPageFrame frame = buildEmailPageFrame(this, QStringLiteral("emailAuth"), content,
                                                     QMargins(24, 32, 24, 32), QMargins(24, 24, 24, 20));
    m_barTitle = frame.title;
    m_back = frame.back;
}

// The countdown goes before the other labels: with 42 seconds left the button reads "42s", whether
// or not a code was sent in this mode. At 0 the label is the one for sending again if m_codeSent
// is set, else the one for a first code.
QString EmailAuthScreen::_codeButtonLabel() const {
    if (m_cooldown.remaining() > 0)
        return QStringLiteral("%1s").arg(m_cooldown.remaining());
    return l10n(this, m_codeSent ? QStringLiteral("重发") : QStringLiteral("发码"));
}

// Sets the widgets from the current state and changes no mode, cooldown or typed text, so it may
// run at any time after build and as often as needed. A new piece of state that affects the page
// should be read here and not be applied by its handler.
void EmailAuthScreen::refresh() {
    const bool busy = m_controller.authBusy();
    const bool login = m_mode == Mode::login;
    const bool codeLogin = login && m_loginMode == LoginMode::code;
    const auto t = [this](const QString &source) { return l10n(this, source); };

    const QString title = m_mode == Mode::registration    ? t(QStringLiteral("邮箱注册"))
                          : m_mode == Mode::resetPassword ? t(QStringLiteral("忘记密码"))
                                                          : t(QStringLiteral("邮箱登录"));
    m_barTitle->setText(title);
    setAccessibleName(title);
    m_back->setToolTip(t(QStringLiteral("返回")));
    m_back->setAccessibleName(t(QStringLiteral("返回")));
    m_heading->setText(m_mode == Mode::registration    ? t(QStringLiteral("注册邮箱账号"))
                       : m_mode == Mode::resetPassword ? t(QStringLiteral("重置邮箱密码"))
                                                       : t(QStringLiteral("邮箱登录")));
    m_subtitle->setText(
        m_mode == Mode::registration ? t(QStringLiteral("注册成功后可在账号设置里继续绑定 Google 或 Apple。"))
        : m_mode == Mode::resetPassword ? t(QStringLiteral("通过邮箱验证码设置新的登录密码。"))
        : codeLogin                     ? t(QStringLiteral("输入邮箱验证码即可登录。"))
                                        : t(QStringLiteral("使用已绑定的邮箱和密码登录。")));

    m_segments->setVisible(login);
    m_segments->setEnabled(!busy);
    m_passwordSegment->setText(t(QStringLiteral("密码")));
    m_passwordSegment->setAccessibleName(m_passwordSegment->text());
    m_codeSegment->setText(t(QStringLiteral("验证码")));
    m_codeSegment->setAccessibleName(m_codeSegment->text());
    // The checked button of an exclusive group ignores setChecked(false), so the call with true
    // does the switching. Going from password to code, the first line has no effect and the second
    // checks the code segment, which unchecks the other.
    m_passwordSegment->setChecked(m_loginMode == LoginMode::password);
    m_codeSegment->setChecked(m_loginMode == LoginMode::code);

    m_emailCaption->setText(t(QStringLiteral("邮箱")));
    m_email->setAccessibleName(m_emailCaption->text());
    m_email->setEnabled(!busy);

    // Hidden for a code login alone; registration and reset need the new password as well as the
    // code.
    m_passwordBox->setVisible(!codeLogin);
    m_passwordCaption->setText(t(QStringLiteral("密码")));
    m_password->setAccessibleName(m_passwordCaption->text());
    m_password->setEchoMode(m_passwordShown ? QLineEdit::Normal : QLineEdit::Password);
    m_password->setEnabled(!busy);
    const QString eyeTip = m_passwordShown ? t(QStringLiteral("隐藏密码")) : t(QStringLiteral("显示密码"));
    m_eye->setToolTip(eyeTip);
    m_eye->setAccessibleName(eyeTip);
    m_eye->setIcon(
        appIcon(m_passwordShown ? AppIconGlyph::visibilityOff : AppIconGlyph::visibility, _iconColor()));

    // Password login shows the password without the code, code login the code without the
    // password, and registration and reset show both. The hint is a separate row of the column, so
    // it has to be hidden along with the code row.
    const bool codeShown = !login || codeLogin;
    m_codeRow->setVisible(codeShown);
    m_codeHint->setVisible(codeShown);
    m_codeCaption->setText(t(QStringLiteral("验证码")));
    m_code->setAccessibleName(m_codeCaption->text());
    m_code->setEnabled(!busy);
    m_sendCode->setText(_codeButtonLabel());
    m_sendCode->setAccessibleName(m_sendCode->text());
    // Blocked during a call and during the cooldown. The last tick has to reach refresh, or the
    // button would stay disabled at 0.
    m_sendCode->setEnabled(!busy && m_cooldown.remaining() == 0);
    m_codeHint->setText(
        m_mode == Mode::registration ? t(QStringLiteral("密码长度 6-72 位，验证码 10 分钟内有效。"))
        : m_mode == Mode::resetPassword ? t(QStringLiteral("新密码长度 6-72 位，验证码 10 分钟内有效。"))
                                        : t(QStringLiteral("验证码 10 分钟内有效。")));

    m_submit->setEnabled(!busy);
    m_submit->setBusy(busy);
    const QColor onPrimary = QColor::fromRgba(AppColors::onPrimary);
    // While busy the label changes and the idle icon is left as it was; the next refresh after the
    // call sets both for the mode.
    if (busy) {
        m_submit->setLabel(t(QStringLiteral("处理中…")));
    } else if (m_mode == Mode::registration) {
        m_submit->setLabel(t(QStringLiteral("注册并登录")));
        m_submit->setIdleIcon(appIcon(AppIconGlyph::person, onPrimary));
    } else if (m_mode == Mode::resetPassword) {
        m_submit->setLabel(t(QStringLiteral("重置密码")));
        m_submit->setIdleIcon(m_signInIcon);
    } else {
        m_submit->setLabel(codeLogin ? t(QStringLiteral("验证码登录")) : t(QStringLiteral("邮箱登录")));
        m_submit->setIdleIcon(m_signInIcon);
    }

    // Puts the stored consent back into the widget, so the box shows the value that startSession
    // will test.
    m_legal->setAccepted(m_legalAccepted);
    m_modeLink->setText(m_mode == Mode::registration    ? t(QStringLiteral("已有账号，去邮箱登录"))
                        : m_mode == Mode::resetPassword ? t(QStringLiteral("想起密码，去邮箱登录"))
                                                        : t(QStringLiteral("还没有账号？注册邮箱账号")));
    m_modeLink->setAccessibleName(m_modeLink->text());
    m_modeLink->setEnabled(!busy);
    m_forgotLink->setVisible(login);
    m_forgotLink->setText(t(QStringLiteral("忘记密码？")));
    m_forgotLink->setAccessibleName(m_forgotLink->text());
    m_forgotLink->setEnabled(!busy);
}

// Left to right, the password segment gives true != false, so it has the left end and the code
// segment the right. Right to left it gives true != true, and the ends change places. Has to run
// again when the direction changes.
void EmailAuthScreen::styleSegments() {
    // The rounded ends follow the layout direction, which style sheet
    // corners do not: each segment carries its visual end for the
    // application style sheet.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (QPushButton *segment : {m_passwordSegment, m_codeSegment}) {
        const bool leftEnd = (segment == m_passwordSegment) != rightToLeft;
        segment->setProperty("segmentLeftEnd", leftEnd);
        segment->setProperty("segmentRightEnd", !leftEnd);
        // Qt does not restyle a widget when a dynamic property changes, so without this the old
        // corners would stay.
        repolish(segment);
    }
}

void EmailAuthScreen::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refresh();
    // styleSegments uses the segments, so the event is passed over while there is no password
    // segment yet.
    if (event->type() == QEvent::LayoutDirectionChange && m_passwordSegment)
        styleSegments();
    QWidget::changeEvent(event);
}

// Brings the page up to date before it appears, with the language, busy flag and cooldown of that
// moment.
void EmailAuthScreen::showEvent(QShowEvent *event) {
    refresh();
    QWidget::showEvent(event);
}

// Starts the new mode afresh: password login is preselected and the cooldown is dropped, so a code
// for the new purpose can be requested at once. The fields keep their text, which lets a typed
// address carry over from login to the reset.
void EmailAuthScreen::switchMode(Mode mode) {
    m_mode = mode;
    m_loginMode = LoginMode::password;
    m_codeSent = false;
    _resetCodeCooldown();
    refresh();
}

void EmailAuthScreen::setLoginMode(LoginMode mode) {
    // The cooldown keeps running across the segments.
    m_loginMode = mode;
    // The new segment starts as if no code had been sent: when the running cooldown ends, the
    // button offers a first code and not another one.
    m_codeSent = false;
    refresh();
}

// Passes the stored flag to the shared function of the same name; the leading :: selects that one.
// On false, startSession stops before it looks at the fields.
bool EmailAuthScreen::_ensureLegalAccepted() {
    return ::ensureLegalAccepted(this, m_legalAccepted);
}

// Submits where the password is the last entry needed, in password login. Registration and reset
// still need the code, so there Enter moves the focus on.
void EmailAuthScreen::onEnterInPassword() {
    if (m_mode == Mode::login && m_loginMode == LoginMode::password)
        _submitPasswordLogin();
    else
        focusNextChild();
}

// The code is the last field in the modes that show it, so Enter does what the submit button does.
void EmailAuthScreen::onEnterInCode() {
    submitCurrent();
}

void EmailAuthScreen::submitCurrent() {
    // Enter in the code field comes here without passing the submit button, so its disabled state
    // alone would not stop a second call.
    if (m_controller.authBusy())
        return;
    switch (m_mode) {
    case Mode::registration:
        // The task is dropped here and in the other branches: a QCoro coroutine starts at once and
        // runs on without its task object. Nobody awaits the result, so the methods have to show
        // their failures themselves.
        _submitRegister();
        break;
    case Mode::resetPassword:
        _submitResetPassword();
        break;
    case Mode::login:
        if (m_loginMode == LoginMode::code)
            _submitCodeLogin();
        else
            _submitPasswordLogin();
        break;
    }
}

// Picks the purpose from the mode, so the code requested fits the form on the page. Login mode
// asks for a login code.
void EmailAuthScreen::sendCurrentCode() {
    if (m_mode == Mode::registration)
        _sendRegisterCode();
    else if (m_mode == Mode::resetPassword)
        _sendResetCode();
    else
        _sendLoginCode();
}

// This and the next two are not coroutines themselves: they return the task that sendCode made,
// already started.
QCoro::Task<> EmailAuthScreen::_sendLoginCode() {
    return sendCode(CodePurpose::login);
}

QCoro::Task<> EmailAuthScreen::_sendResetCode() {
    return sendCode(CodePurpose::reset);
}

QCoro::Task<> EmailAuthScreen::_sendRegisterCode() {
    return sendCode(CodePurpose::registration);
}

void EmailAuthScreen::_startCodeCooldown() {
    m_cooldown.start();
}

void EmailAuthScreen::_resetCodeCooldown() {
    m_cooldown.reset();
}

// Rethrows the stored exception to choose the message by type. The error must not be null, since
// rethrowing a null exception_ptr is undefined; runCall calls this after a failed outcome, when
// there is an error to pass.
void EmailAuthScreen::reportFailure(std::exception_ptr error, const QString &prefix) {
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &e) {
        qCDebug(lcEmailAuth).noquote() << prefix << e.message();
        // The service's own exception is shown without the prefix, which goes to the log alone;
        // other standard exceptions get the prefix in front of their text.
        showAppSnackBar(this, e);
    } catch (const std::exception &e) {
        qCDebug(lcEmailAuth).noquote() << prefix << e.what();
        showAppSnackBar(this, prefix + QString::fromUtf8(e.what()));
    } catch (...) {
        showAppSnackBar(this, QStringLiteral("操作失败，请稍后重试。"));
    }
}

// Waits for a call that is already running and turns its failure into a message and false, so
// callers test a bool and need no try block. The prefix is taken by value because a reference
// could dangle once the coroutine is suspended.
QCoro::Task<bool> EmailAuthScreen::runCall(QCoro::Task<> call, QString failurePrefix) {
    const Outcome<void> outcome = co_await TaskContext(this).guard(captureFailure(std::move(call)));
    if (outcome.failed()) {
        reportFailure(outcome.error(), failurePrefix);
        co_return false;
    }
    co_return true;
}

// Consent is tested first, then the input, and start runs after both have passed, so a refused
// form sends nothing. On failure the page stays open with the entries as typed, ready for another
// try.
QCoro::Task<> EmailAuthScreen::startSession(std::function<std::optional<QString>()> validate,
                                            std::function<QCoro::Task<>()> start, QString failurePrefix) {
    if (!_ensureLegalAccepted())
        co_return;
    if (const auto message = validate()) {
        showAppSnackBar(this, *message);
        co_return;
    }
    QCoro::Task<> call = start(); // only now: the call starts when made
    const bool done = co_await runCall(std::move(call), failurePrefix);
    if (done)
        popAppRoute(this);
}

// The lambdas here and in the next two methods capture locals by reference. That holds because the
// locals live in this coroutine's frame, which waits at co_await until startSession is done;
// returning the task without awaiting it would leave them dangling.
QCoro::Task<> EmailAuthScreen::_submitPasswordLogin() {
    const QString email = m_email->text().trimmed();
    // The password goes out exactly as typed, spaces included, while the address and the code are
    // trimmed.
    const QString password = m_password->text();
    std::function<std::optional<QString>()> validate = [&] { return _validate(email, password, {}); };
    std::function<QCoro::Task<>()> start = [&] { return m_controller.signInWithEmail(email, password); };
    co_await startSession(std::move(validate), std::move(start), QStringLiteral("邮箱登录失败："));
}

QCoro::Task<> EmailAuthScreen::_submitCodeLogin() {
    const QString email = m_email->text().trimmed();
    const QString code = m_code->text().trimmed();
    // Checks the address and the code; the password is passed empty and not required, as its field
    // is hidden in this mode.
    std::function<std::optional<QString>()> validate = [&] {
        return _validate(email, {}, code, false, true);
    };
    std::function<QCoro::Task<>()> start = [&] { return m_controller.signInWithEmailCode(email, code); };
    co_await startSession(std::move(validate), std::move(start), QStringLiteral("验证码登录失败："));
}

// Uses all three fields and the length rule. Mind the argument order: _validate takes the password
// before the code, registerWithEmail the code before the password.
QCoro::Task<> EmailAuthScreen::_submitRegister() {
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    const QString code = m_code->text().trimmed();
    std::function<std::optional<QString>()> validate = [&] {
        return _validate(email, password, code, true, true);
    };
    std::function<QCoro::Task<>()> start = [&] {
        return m_controller.registerWithEmail(email, code, password);
    };
    co_await startSession(std::move(validate), std::move(start), QStringLiteral("邮箱注册失败："));
}

QCoro::Task<> EmailAuthScreen::_submitResetPassword() {
    // A reset starts no session, so it needs no consent.
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    const QString code = m_code->text().trimmed();
    if (const auto message = _validate(email, password, code, true, true)) {
        showAppSnackBar(this, *message);
        co_return;
    }
    // Made after the check above, since making the call starts it.
    QCoro::Task<> call = m_controller.resetEmailPassword(email, code, password);
    const bool done = co_await runCall(std::move(call), QStringLiteral("重置密码失败："));
    if (!done)
        co_return;
    showAppSnackBar(this, QStringLiteral("密码已重置，请使用新密码登录。"));
    // The new password has to be typed again to sign in, but the address stays in its field.
    // switchMode then shows the password login and drops the cooldown.
    m_password->clear();
    m_code->clear();
    switchMode(Mode::login);
}

// Asks for a code of the given purpose. An address is all it needs: the password, the code and the
// consent are not checked here.
QCoro::Task<> EmailAuthScreen::sendCode(CodePurpose purpose) {
    // Repeats the button's condition, so a call from elsewhere cannot get round the cooldown
    // either.
    if (m_cooldown.remaining() > 0)
        co_return;
    const QString email = m_email->text().trimmed();
    if (const auto message = _validate(email, {}, {}, false, false)) {
        showAppSnackBar(this, *message);
        co_return;
    }
    QCoro::Task<> call = purpose == CodePurpose::registration ? m_controller.sendEmailRegisterCode(email)
                         : purpose == CodePurpose::reset      ? m_controller.sendEmailResetCode(email)
                                                              : m_controller.sendEmailLoginCode(email);
    const bool done = co_await runCall(std::move(call), QStringLiteral("发送验证码失败："));
    if (!done)
        co_return;
    // Set after success alone: a failed request starts no cooldown and can be repeated at once.
    // The flag shows on the button when the count reaches 0, where the label becomes the one for
    // sending again.
    m_codeSent = true;
    _startCodeCooldown();
    showAppSnackBar(this, QStringLiteral("验证码已发送，请查收邮箱。"));
}
