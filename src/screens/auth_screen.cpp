/*
 * Offers sign-in by Telegram, Google or e-mail and closes itself once the controller has a
 * session. A provider button first obtains a code or token from its service, then passes it to the
 * controller; the resulting session change calls refresh(), which schedules the close, so the
 * sign-in coroutines never close the page themselves. refresh() redraws the texts and button
 * states from the controller and a few members, and build() must have run before it. Waits go
 * through a guard where the page is used afterwards, because the user can leave while a browser is
 * still open.
 */
#include "screens/auth_screen.h"

#include "base/utils/task_runner.h"
#include "core/auth/google_sign_in_service.h"
#include "core/auth/telegram_login_service.h"
#include "core/i18n/app_language.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "screens/language_settings_sheet.h"
#include "screens/legal_document_screen.h"
#include "state/ostrel_controller.h"
#include "widgets/auth/auth_button.h"
#include "widgets/auth/inline_notice.h"
#include "widgets/auth/legal_agreement.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/brand_name.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcAuthScreen, "ostrel.screens.auth")

namespace {

// Plain text keeps markup characters in a translation from being read as HTML. Wrapped labels stay
// at the top of their cell, whatever horizontal alignment is passed.
QLabel *_text(const QString &objectName, const AppTextStyle &style, QWidget *parent,
              Qt::Alignment align = Qt::AlignLeft) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align | Qt::AlignTop);
    style.applyTo(label);
    return label;
}

// The open language sheet saves through the controller; it outlives neither.
// The attempt holds the service, so that it outlives a closed screen; held
// here, not by the screen's coroutine, which a closed screen never resumes
// and so would never let go of it.
QCoro::Task<std::optional<TelegramLoginCode>> _telegramCode(std::shared_ptr<TelegramLoginService> service) {
    co_return co_await service->signIn();
}

// The Google counterpart: the shared_ptr parameter lives in this coroutine's frame until the
// service answers. An empty result means there is no token to sign in with.
QCoro::Task<std::optional<QString>> _googleIdToken(std::shared_ptr<GoogleSignInService> service) {
    co_return co_await service->signInForIdToken();
}

} // namespace

// Passes an empty set of services, which the other constructor fills with the defaults.
AuthScreen::AuthScreen(OstrelController &controller, QWidget *parent)
    : AuthScreen(controller, AuthScreenServices{}, parent) {}

AuthScreen::AuthScreen(OstrelController &controller, AuthScreenServices services, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_services(std::move(services)) {
    setObjectName(QStringLiteral("authScreen"));
    // Only services left unset get a default, so a caller can replace one and keep the rest. The
    // e-mail service is not filled in here; it is handed on as it is to the e-mail page.
    if (!m_services.telegram)
        m_services.telegram =
            std::make_shared<TelegramLoginService>(TelegramLoginService::Options::fromBuild());
    if (!m_services.google)
        m_services.google = std::make_shared<GoogleSignInService>();
    if (!m_services.appVersion)
        m_services.appVersion = DeviceProfile::systemSources().appVersion;
    // Creates the widgets that refresh() writes to, so it comes before the controller is followed
    // and before the first refresh().
    build();
    m_controller.follow(this, {&m_controller.sessionState()}, [this] { refresh(); });
    // Runs from the event loop after construction. With this page as the timer's context, a page
    // destroyed before then cancels the call.
    QTimer::singleShot(0, this, [this] { _loadAppVersion(); });
    refresh();
}

// Version "1.4.0" with build " 27 " gives "v1.4.0 (27)"; a build number that is empty or only
// spaces gives "v1.4.0", without empty brackets.
QString AuthScreen::formatVersionLabel(const DeviceAppVersion &version) {
    QString label = QStringLiteral("v") + version.version;
    const QString build = version.buildNumber.trimmed();
    if (!build.isEmpty())
        label += QStringLiteral(" (") + build + QStringLiteral(")");
    return label;
}

// An empty code counts as following the system, just like "system". A known code shows the
// language's name in that language itself, and a code missing from the option list falls back to
// the general label, so the button is never left blank by an unknown code.
QString AuthScreen::_languageButtonLabel(const QWidget *context, const QString &preferredLanguage) {
    const QString code = normalizeLanguageCode(preferredLanguage);
    if (code.isEmpty() || code == QLatin1String("system"))
        return appText(context, QStringLiteral("跟随系统"), QStringLiteral("Follow system"));
    for (const AppLanguageOption &option : appLanguageOptions())
        if (option.code == code)
            return option.nativeName;
    return appText(context, QStringLiteral("应用语言"), QStringLiteral("App language"));
}

void AuthScreen::build() {
    const AppTheme &theme = buildAppTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QScrollArea *scroll = makePageScrollArea(QStringLiteral("authScroll"), this);
    auto *holder = new QWidget;
    auto *holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(24, 24, 24, 24);
    // Kept so that placeCornerButtons() can raise the top margin later.
    m_holderRow = holderRow;
    auto *row = new QWidget(holder);
    row->setObjectName(QStringLiteral("authRow"));
    // The form panel is fixed at 460 and the brand panel takes what is left. At the full 1100 that
    // is 1100 - 460 - 24 of spacing = 616; in a page 920 wide with 24 of margin on each side it is
    // 920 - 48 - 460 - 24 = 388, before any scroll bar.
    row->setMaximumWidth(1100);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(24);
    holderRow->addWidget(row);

    // Brand panel.
    auto *brand = new QWidget;
    auto *brandColumn = new QVBoxLayout(brand);
    brandColumn->setContentsMargins(12, 12, 12, 12);
    brandColumn->setSpacing(0);
    brandColumn->addStretch(1);
    m_logo = new QLabel(brand);
    m_logo->setObjectName(QStringLiteral("authBrandLogo"));
    m_logo->setFixedSize(62, 62);
    // The logo is drawn for the pixel ratio the widget has now, so it stays sharp on a
    // high-density screen.
    m_logo->setPixmap(roundedBrandLogo(62, 18, devicePixelRatioF()));
    brandColumn->addWidget(m_logo, 0, Qt::AlignHCenter);
    brandColumn->addSpacing(18);
    auto *name = new BrandName(theme.text.displayLarge, Qt::AlignHCenter, brand);
    name->setObjectName(QStringLiteral("authBrandName"));
    brandColumn->addWidget(name);
    brandColumn->addSpacing(14);
    m_intro = _text(QStringLiteral("authIntro"),
                    theme.text.bodyLarge.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)), brand,
                    Qt::AlignHCenter);
    brandColumn->addWidget(m_intro);
    brandColumn->addStretch(1);
    auto *brandPanel = new GlassPanel(brand, QMargins(28, 28, 28, 28));
    brandPanel->setObjectName(QStringLiteral("authBrandPanel"));
    rowLayout->addWidget(brandPanel, 1);

    // Sign-in panel.
    auto *form = new QWidget;
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(4, 4, 4, 4);
    formColumn->setSpacing(0);
    formColumn->addStretch(1);
    m_heading = _text(QStringLiteral("authHeading"), theme.text.headlineLarge, form);
    formColumn->addWidget(m_heading);
    formColumn->addSpacing(8);
    m_subtitle = _text(QStringLiteral("authSubtitle"), theme.text.bodyMedium, form);
    formColumn->addWidget(m_subtitle);
    formColumn->addSpacing(20);
    m_notice = new InlineNotice(QString(), form);
    formColumn->addWidget(m_notice);
    // A widget instead of layout spacing, because spacing cannot be hidden: refresh() shows and
    // hides it with the notice, so no empty gap stays behind.
    m_noticeGap = new QWidget(form);
    m_noticeGap->setObjectName(QStringLiteral("authNoticeGap"));
    m_noticeGap->setFixedHeight(16);
    formColumn->addWidget(m_noticeGap);

    m_telegram = new AuthButton(form);
    m_telegram->setObjectName(QStringLiteral("authTelegramButton"));
    m_telegram->setMinimumHeight(50);
    m_telegram->setIdleIcon(appIcon(AppIconGlyph::send, Qt::white));
    m_telegram->setRingColor(Qt::white);
    connect(m_telegram, &QPushButton::clicked, this, [this] { _submitTelegramLogin(); });
    formColumn->addWidget(m_telegram);
    formColumn->addSpacing(12);

    m_google = new AuthButton(form);
    m_google->setObjectName(QStringLiteral("authGoogleButton"));
    m_google->setMinimumHeight(50);
    m_google->setIdleIcon(letterIcon(u'G', Qt::white));
    m_google->setRingColor(AppColors::withOpacity(AppColors::onSurface, 0.5));
    connect(m_google, &QPushButton::clicked, this, [this] { _submitGoogleLogin(); });
    formColumn->addWidget(m_google);
    formColumn->addSpacing(6);

    m_emailLink = new QPushButton(form);
    m_emailLink->setObjectName(QStringLiteral("authEmailLink"));
    m_emailLink->setProperty("variant", QStringLiteral("text"));
    m_emailLink->setCursor(Qt::PointingHandCursor);
    m_emailLink->setIcon(appIcon(AppIconGlyph::mailOutline, QColor::fromRgba(AppColors::primary)));
    m_emailLink->setIconSize(QSize(18, 18));
    connect(m_emailLink, &QPushButton::clicked, this, [this] { _openEmailLogin(); });
    formColumn->addWidget(m_emailLink, 0, Qt::AlignHCenter);
    formColumn->addSpacing(10);

    // The tick is stored in the page, not just in the widget, because the sign-in methods test
    // m_legalAccepted; refresh() writes the stored value back.
    m_legal = new LegalAgreement(
        false,
        [this](bool accepted) {
            m_legalAccepted = accepted;
            refresh();
        },
        [this](LegalDocumentKind kind) { openLegalDocument(this, kind); }, form);
    formColumn->addWidget(m_legal);
    formColumn->addSpacing(10);
    m_footnote = _text(QStringLiteral("authFootnote"), theme.text.bodySmall, form);
    formColumn->addWidget(m_footnote);
    formColumn->addStretch(1);
    auto *formPanel = new GlassPanel(form, QMargins(24, 24, 24, 24));
    formPanel->setObjectName(QStringLiteral("authFormPanel"));
    formPanel->setFixedWidth(460);
    rowLayout->addWidget(formPanel, 0);

    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);

    // Sits in the outer layout below the scroll area, so it stays at the bottom while the panels
    // scroll. It is hidden until _loadAppVersion() finds a version.
    m_version =
        _text(QStringLiteral("authVersion"),
              theme.text.bodySmall.withColor(AppColors::withOpacity(AppColors::onSurfaceVariant, 0.7)), this,
              Qt::AlignHCenter);
    m_version->setContentsMargins(0, 0, 0, 12);
    m_version->hide();
    outer->addWidget(m_version);

    // Corner buttons float over the content.
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("authBackButton"));
    m_back->setIcon(appIcon(AppIconGlyph::arrowBack, QColor::fromRgba(AppColors::onSurface)));
    m_back->setIconSize(QSize(22, 22));
    m_back->setFixedSize(40, 40);
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, [this] { popAppRoute(this); });

    _buildLanguageButton();
}

void AuthScreen::_buildLanguageButton() {
    m_language = new QPushButton(this);
    m_language->setObjectName(QStringLiteral("authLanguageButton"));
    m_language->setProperty("variant", QStringLiteral("text"));
    m_language->setCursor(Qt::PointingHandCursor);
    m_language->setIcon(appIcon(AppIconGlyph::language, QColor::fromRgba(AppColors::primary)));
    m_language->setIconSize(QSize(18, 18));
    connect(m_language, &QPushButton::clicked, this, [this] { _openLanguageSettings(); });
}

// The controller is busy only while it works on a session itself. Telegram sign-in spends time
// before that, waiting for the browser, and m_telegramRunning covers that part as well as the
// error dialog after a failure.
bool AuthScreen::busy() const {
    return m_controller.authBusy() || m_telegramRunning;
}

// Redraws the whole page from current state and can be called at any time after build(). It runs
// on session changes, on show, on a language change and around the Telegram sign-in, so it must
// stay cheap to repeat and hold no one-time work without a flag.
void AuthScreen::refresh() {
    const bool authBusy = m_controller.authBusy();
    const bool signInBusy = busy();
    m_intro->setText(appText(
        this,
        QStringLiteral(
            "把 Telegram "
            "群和频道里的重要消息整理到一个地方。你可以设置关键词、选择来源，错过群消息时也能在这里回看。"),
        QStringLiteral("Collect important Telegram group and channel messages in one place. Set "
                       "keywords, choose sources, and review messages you may have missed.")));
    m_heading->setText(l10n(this, QStringLiteral("欢迎回来")));
    m_subtitle->setText(appText(
        this, QStringLiteral("登录后可以添加 Telegram 凭证、创建关键词订阅、接收提醒，并管理客服消息。"),
        QStringLiteral("Sign in with Google to add Telegram credentials, create keyword "
                       "subscriptions, receive alerts, and manage support messages.")));
    const QString notice = m_controller.noticeMessage().value_or(QString());
    m_notice->setMessage(notice);
    m_notice->setVisible(!notice.isEmpty());
    m_noticeGap->setVisible(!notice.isEmpty());

    const QString signingIn = l10n(this, QStringLiteral("登录中…"));
    // The two busy values differ on purpose in what they lock. While Telegram waits for the
    // browser, signInBusy is true and authBusy is false: the Telegram button shows progress,
    // Google and e-mail are disabled without it, and the back and language buttons stay usable.
    // Once the controller is busy, those two are locked as well.
    m_telegram->setEnabled(!signInBusy);
    m_telegram->setBusy(signInBusy);
    m_telegram->setLabel(signInBusy ? signingIn : l10n(this, QStringLiteral("使用 Telegram 登录")));
    m_google->setEnabled(!signInBusy);
    m_google->setBusy(authBusy);
    m_google->setLabel(authBusy ? signingIn : l10n(this, QStringLiteral("使用 Google 登录")));
    m_emailLink->setEnabled(!signInBusy);
    m_emailLink->setText(l10n(this, QStringLiteral("邮箱登录")));
    m_emailLink->setAccessibleName(m_emailLink->text());
    m_legal->setAccepted(m_legalAccepted);
    m_footnote->setText(l10n(this, QStringLiteral("每个账号独立管理自己的凭证、订阅与匹配消息。")));

    m_version->setText(m_versionLabel);
    m_version->setVisible(!m_versionLabel.isEmpty());

    // A page that does not lie on a route has nothing to go back to, so it shows no back button
    // and does not close itself after a sign-in.
    const bool onRoute = appRouteEntryOf(this) != nullptr;
    m_back->setVisible(onRoute);
    m_back->setEnabled(!authBusy);
    m_back->setToolTip(l10n(this, QStringLiteral("返回")));
    m_back->setAccessibleName(m_back->toolTip());
    m_language->setEnabled(!authBusy);
    m_language->setText(_languageButtonLabel(this, m_controller.preferredLanguage()));
    m_language->setAccessibleName(m_language->text());
    // The new text can change the button's width, and placeCornerButtons() computes its position
    // from that width, so the resize has to come first.
    m_language->adjustSize();
    placeCornerButtons();
    setAccessibleName(l10n(this, QStringLiteral("欢迎回来")));

    // Signed in: close after this turn, once.
    if (m_controller.isAuthenticated() && onRoute && !m_closeScheduled) {
        // refresh() can run again before the timer fires, for example from showEvent(), and the
        // flag keeps a second close from being queued. The delay keeps the page from being closed
        // inside the call that is still updating it.
        m_closeScheduled = true;
        QTimer::singleShot(0, this, [this] { closeWithPagesAbove(); });
    }
}

// Closes this page together with whatever was opened on top of it, such as the e-mail page from
// which the sign-in came. Without a route entry there is nothing to close.
void AuthScreen::closeWithPagesAbove() {
    AppRouteEntry *own = appRouteEntryOf(this);
    if (!own)
        return;
    if (auto *navigator = qobject_cast<AppNavigator *>(own->parentWidget())) {
        // A copy of the list, so closing entries does not disturb the loop. With four entries and
        // this page at index 2, entry 3 is closed first and then this page; entries 0 and 1 stay.
        // If the page is not in the list, the index is -1 and the loop does not run.
        const QList<AppRouteEntry *> entries = navigator->entries();
        const qsizetype index = entries.indexOf(own);
        // Only what lies above the dialog; nothing below it.
        for (qsizetype i = entries.size() - 1; index >= 0 && i > index; --i)
            entries[i]->close();
    }
    own->close();
}

// Places the two floating buttons and keeps the panels clear of them. It relies on the current
// sizes of the page and of the language button.
void AuthScreen::placeCornerButtons() {
    // Back at the start corner, the language at the end: mirrored right to left.
    const auto place = [this](QWidget *button, QPoint leftToRight) {
        // visualRect() leaves the rectangle alone from left to right and mirrors it otherwise: in
        // a page 600 wide the back button, 40 wide at x 12, moves to 600 - 12 - 40 = 548.
        button->setGeometry(
            QStyle::visualRect(layoutDirection(), rect(), QRect(leftToRight, button->size())));
        // Siblings such as the scroll area share the same space, so the button is lifted above
        // them to stay visible and clickable.
        button->raise();
    };
    place(m_back, QPoint(12, 12));
    place(m_language, QPoint(width() - m_language->width() - 12, 12));
    // The panels begin below the corner buttons, which would otherwise lie
    // over their top corners.
    const int clear = 12 + std::max(m_back->height(), m_language->height()) + 8;
    QMargins margins = m_holderRow->contentsMargins();
    // With a language button no taller than the back button, the clear height is 12 + 40 + 8 = 60,
    // so the top margin becomes 60 instead of the 24 set in build(). An unchanged margin is not
    // written again.
    if (margins.top() != std::max(24, clear)) {
        margins.setTop(std::max(24, clear));
        m_holderRow->setContentsMargins(margins);
    }
}

void AuthScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // No layout moves the corner buttons, and the language button hangs on the right edge, so each
    // resize has to place them again.
    placeCornerButtons();
}

void AuthScreen::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refresh();
    // A switch between left-to-right and right-to-left swaps the two corners without any resize,
    // so it needs its own call.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeCornerButtons();
    QWidget::changeEvent(event);
}

void AuthScreen::showEvent(QShowEvent *event) {
    // The page may have been put on its route after construction, so the back button and the
    // automatic close are worked out again when it appears.
    refresh();
    QWidget::showEvent(event);
}

void AuthScreen::_loadAppVersion() {
    // No version line for an unknown version.
    if (const std::optional<DeviceAppVersion> version = readAppVersion(m_services.appVersion)) {
        m_versionLabel = formatVersionLabel(*version);
        refresh();
    }
}

// Stands in both provider sign-ins after the busy() test, so a click during a running sign-in does
// not ask for the agreement.
bool AuthScreen::_ensureLegalAccepted() {
    return ::ensureLegalAccepted(this, m_legalAccepted);
}

// Gets a code from the Telegram service, then trades it for a session through the controller. The
// errors are gathered into local values and shown after the try block, because C++ does not allow
// co_await inside a catch handler.
QCoro::Task<> AuthScreen::_submitTelegramLogin() {
    if (busy() || !_ensureLegalAccepted())
        co_return;
    // A browser that answers after the screen closed starts no session.
    const TaskContext context(this);
    // Set before the first suspension, so that busy() turns away further clicks while the browser
    // is open.
    m_telegramRunning = true;
    refresh();
    QString details;
    bool failed = false;
    try {
        const std::optional<TelegramLoginCode> result =
            co_await context.guard(_telegramCode(m_services.telegram));
        // An empty result is not an error: nothing is sent to the controller, no dialog appears,
        // and the buttons are released at the end. A filled one needs the verifier and the
        // redirect address from the same attempt along with the code.
        if (result) {
            const QString code = result->code;
            const QString verifier = result->codeVerifier;
            const QString redirect = result->redirectUri;
            co_await context.guard(m_controller.signInWithTelegram(code, verifier, redirect));
        }
    } catch (const OstrelApiException &error) {
        qCDebug(lcAuthScreen).noquote() << "Telegram login API error:" << error.message();
        details = error.message();
        failed = true;
    } catch (const TelegramLoginFailure &failure) {
        // The specific failure types are caught before std::exception, so their own message is
        // shown instead of the general what() text.
        qCDebug(lcAuthScreen).noquote() << "Telegram login client error:" << failure.message();
        details = failure.message();
        failed = true;
    } catch (const std::exception &error) {
        qCDebug(lcAuthScreen).noquote() << "Telegram login unexpected error:" << error.what();
        details = QString::fromUtf8(error.what());
        failed = true;
    } catch (...) {
        qCDebug(lcAuthScreen) << "Telegram login unexpected error";
        details = QStringLiteral("操作失败，请稍后重试。");
        failed = true;
    }
    if (failed) {
        // An error raised by the dialog itself is dropped, because the lines below must still run;
        // otherwise m_telegramRunning would stay set and the sign-in buttons would remain
        // disabled.
        try {
            co_await context.guard(showAppErrorDialog(this, details, QStringLiteral("Telegram 登录失败")));
        } catch (...) {
        }
    }
    m_telegramRunning = false;
    refresh();
}

// Follows the Telegram path with an ID token in place of the code. Here the title doubles as the
// failure mark: each handler sets one, so an empty title after the try block means that the
// sign-in went through.
QCoro::Task<> AuthScreen::_submitGoogleLogin() {
    if (busy() || !_ensureLegalAccepted())
        co_return;
    const TaskContext context(this);
    QString title;
    QString details;
    try {
        const std::optional<QString> idToken = co_await context.guard(_googleIdToken(m_services.google));
        // Without a token there is neither a session to start nor an error to show, so the method
        // ends quietly.
        if (!idToken)
            co_return;
        const QString token = *idToken;
        co_await context.guard(m_controller.signInWithGoogle(token));
    } catch (const OstrelApiException &error) {
        qCDebug(lcAuthScreen).noquote() << "Google login API error:" << error.message();
        // The title tells an error reported by the server apart from one raised on this device,
        // which uses the shorter title below.
        title = QStringLiteral("Google 登录失败（服务端）");
        details = error.message();
    } catch (const GoogleSignInFailure &failure) {
        qCDebug(lcAuthScreen).noquote() << "Google login client error:" << failure.debugDescription();
        title = QStringLiteral("Google 登录失败");
        details = failure.debugDescription();
    } catch (const std::exception &error) {
        qCDebug(lcAuthScreen).noquote() << "Google login unexpected error:" << error.what();
        title = QStringLiteral("Google 登录失败");
        details = QString::fromUtf8(error.what());
    } catch (...) {
        title = QStringLiteral("Google 登录失败");
        details = QStringLiteral("操作失败，请稍后重试。");
    }
    if (title.isEmpty())
        co_return;
    // The dialog is the last step and nobody waits for this task, so an error while showing it is
    // dropped.
    try {
        co_await showAppErrorDialog(this, details, title);
    } catch (...) {
    }
}

// Opens the e-mail page above this one and passes on the controller, so a sign-in made there
// reaches this page through the followed session state, and closeWithPagesAbove() then removes
// both.
QCoro::Task<> AuthScreen::_openEmailLogin() {
    if (busy())
        co_return;
    try {
        auto *page = new EmailAuthScreen(m_controller, m_services.email);
        co_await pushMobilePageRouteValue(page, this);
    } catch (...) {
        // The click handler discards the returned task, so an error is logged here; nothing else
        // would report it.
        qCWarning(lcAuthScreen) << "e-mail sign-in page failed";
    }
}

QCoro::Task<> AuthScreen::_openLanguageSettings() {
    // Tests authBusy() and not busy(), matching the state refresh() gives the button: the language
    // can still be changed while Telegram waits for the browser.
    if (m_controller.authBusy())
        co_return;
    try {
        co_await ::openLanguageSettings(this, m_controller);
    } catch (...) {
        qCWarning(lcAuthScreen) << "language sheet failed";
    }
}
