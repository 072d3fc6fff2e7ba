/*
 * Shows the settings hub as three cards of rows and opens a modal for the row that is clicked. A
 * click starts a coroutine bound to the page, which first asks for a sign-in where the target
 * needs a session, then waits for the opened modal; failures end in a snack bar. The page reads
 * session and Telegram data from the controller and redraws the one line that depends on them when
 * either changes. A second class ties the macOS menu request to the same modal for as long as the
 * listener lives.
 */
#include "screens/app_settings_page.h"

#include "base/platform/macos_menu_hook.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "screens/about_page.h"
#include "screens/app_push_settings_page.h"
#include "screens/auth_screen.h"
#include "screens/feedback_page.h"
#include "screens/language_settings_sheet.h"
#include "state/ostrel_controller.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/cache_settings_tile.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/settings_card.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives the rows one common look, so that only the leading glyph differs between them.
SettingsRow::Look _rowLook(AppIconGlyph glyph) {
    return {glyph, AppIconGlyph::chevronRight, true, 64};
}

} // namespace

// ---- page ----

AppSettingsPage::AppSettingsPage(OstrelController &controller, AppSettingsHooks hooks, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_hooks(std::move(hooks)) {
    using namespace AppColors;
    setObjectName(QStringLiteral("appSettingsPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    const SettingsPageHeader header =
        makeSettingsPageHeader(AppIconGlyph::settings, QStringLiteral("appSettings"), this);
    m_title = header.title;
    m_close = header.close;
    outer->addWidget(header.widget);

    // The header stays outside the scroll area, so the title and the close button remain in view
    // while the cards scroll.
    QScrollArea *scroll = makePageScrollArea(QStringLiteral("appSettingsScroll"), this);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("appSettingsBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 4, 20, 24);
    column->setSpacing(0);

    const SettingsSection app = addSettingsSection(column, QStringLiteral("appSettingsAppSection"),
                                                   QStringLiteral("appSettingsAppCard"), body);
    m_appSection = app.title;
    m_language =
        new SettingsRow(QStringLiteral("appSettingsLanguageRow"), _rowLook(AppIconGlyph::language), app.card);
    m_appPush =
        new SettingsRow(QStringLiteral("appSettingsAppPushRow"), _rowLook(AppIconGlyph::phone), app.card);
    addSettingsRows(app.card, {m_language, m_appPush}, 54);
    column->addSpacing(16);

    const SettingsSection account = addSettingsSection(column, QStringLiteral("appSettingsAccountSection"),
                                                       QStringLiteral("appSettingsAccountCard"), body);
    m_accountSection = account.title;
    m_telegramApi = new SettingsRow(QStringLiteral("appSettingsTelegramApiRow"), _rowLook(AppIconGlyph::key),
                                    account.card);
    addSettingsRows(account.card, {m_telegramApi}, 54);
    column->addSpacing(16);

    const SettingsSection help = addSettingsSection(column, QStringLiteral("appSettingsHelpSection"),
                                                    QStringLiteral("appSettingsHelpCard"), body);
    m_helpSection = help.title;
    m_feedback = new SettingsRow(QStringLiteral("appSettingsFeedbackRow"), _rowLook(AppIconGlyph::feedback),
                                 help.card);
    // The one entry that gets no click handler below; the tile is left to handle its own input.
    m_cache = new CacheSettingsTile(help.card);
    m_about = new SettingsRow(QStringLiteral("appSettingsAboutRow"), _rowLook(AppIconGlyph::info), help.card);
    addSettingsRows(help.card, {m_feedback, m_cache, m_about}, 54);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // The coroutine belongs to this page through runTask(), and an error it raises is shown as a
    // snack bar instead of being lost in the click handler. The other rows follow the same
    // pattern.
    connect(m_language, &QAbstractButton::clicked, this,
            [this] { runTask(this, _openLanguage(), "language settings", snackBarOnFailure(this)); });
    connect(m_appPush, &QAbstractButton::clicked, this,
            [this] { runTask(this, _openAppPush(), "App push settings", snackBarOnFailure(this)); });
    connect(m_telegramApi, &QAbstractButton::clicked, this,
            [this] { runTask(this, _openTelegramApis(), "Telegram API", snackBarOnFailure(this)); });
    connect(m_feedback, &QAbstractButton::clicked, this,
            [this] { runTask(this, _openFeedback(), "feedback", snackBarOnFailure(this)); });
    connect(m_about, &QAbstractButton::clicked, this,
            [this] { runTask(this, _openAbout(), "about", snackBarOnFailure(this)); });

    // The labels are created without text, so they are filled once here; after that the
    // controller's changes only need refresh().
    retranslate();
    m_controller.follow(this, {&m_controller.sessionState(), &m_controller.telegramState()},
                        [this] { refresh(); });
}

// Picks the line from its arguments alone, without reading the page. The session is tested first,
// so a count left over while signed out is not shown. With 2 credentials the English line is "2
// credentials · login and subscription service"; the text is trimmed before joining, so exactly
// one space follows the number.
QString AppSettingsPage::telegramApiSubtitle(const QWidget *context, bool signedIn,
                                             qsizetype credentialCount) {
    if (!signedIn)
        return appText(context, QStringLiteral("登录后配置凭证"),
                       QStringLiteral("Sign in to manage credentials"));
    if (credentialCount == 0)
        return appText(context, QStringLiteral("登录与订阅服务"),
                       QStringLiteral("Login and subscription service"));
    // Some tables start the text with its own space.
    return QString::number(credentialCount) + QLatin1Char(' ') +
           appText(context, QStringLiteral("组 · 登录与订阅服务"),
                   QStringLiteral("credentials · login and subscription service"))
               .trimmed();
}

void AppSettingsPage::retranslate() {
    m_title->setText(appText(this, QStringLiteral("设置"), QStringLiteral("Settings")));
    setAppToolTip(m_close, l10n(this, QStringLiteral("关闭")));
    m_appSection->setText(appText(this, QStringLiteral("应用"), QStringLiteral("App")));
    m_accountSection->setText(appText(this, QStringLiteral("账号"), QStringLiteral("Account")));
    m_helpSection->setText(appText(this, QStringLiteral("帮助与支持"), QStringLiteral("Help & Support")));
    m_language->setTexts(
        appText(this, QStringLiteral("应用语言"), QStringLiteral("App language")),
        appText(this, QStringLiteral("切换界面语言"), QStringLiteral("Change app language")));
    m_appPush->setTexts(appText(this, QStringLiteral("App 推送设置"), QStringLiteral("App Push Settings")),
                        appText(this, QStringLiteral("开启系统通知并设置通知时段"),
                                QStringLiteral("Enable system alerts and a notification window")));
    m_feedback->setTexts(
        appText(this, QStringLiteral("用户反馈"), QStringLiteral("User feedback")),
        appText(this, QStringLiteral("提交建议或问题"), QStringLiteral("Send ideas or issues")));
    m_about->setTexts(appText(this, QStringLiteral("关于我们"), QStringLiteral("About")),
                      appText(this, QStringLiteral("版本与官网"), QStringLiteral("Version & Website")));
    // The Telegram row's subtitle depends on the language as well as on the controller, so a
    // language change has to rebuild it too.
    refresh();
}

// Runs on each followed change and at the end of retranslate(). The other rows have fixed texts
// and are left alone.
void AppSettingsPage::refresh() {
    m_telegramApi->setTexts(
        QStringLiteral("Telegram API"),
        telegramApiSubtitle(this, m_controller.isAuthenticated(), m_controller.telegramApis().size()));
}

void AppSettingsPage::changeEvent(QEvent *event) {
    // Qt sends this event when the widget's locale changes, also when a parent's locale is passed
    // down.
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Resolves to true when a session exists, asking for a sign-in first if needed. The modal's own
// result is ignored and the controller is read again afterwards, so a dialog closed with the back
// button gives false and a completed sign-in gives true.
QCoro::Task<bool> AppSettingsPage::_ensureSignedIn() {
    if (m_controller.isAuthenticated())
        co_return true;
    QCoro::Task<QVariant> signingIn = showResponsiveModalValue(new AuthScreen(m_controller), this, 920, true);
    // If this page goes away while the dialog is open, the guard keeps the code from resuming on a
    // dead object.
    co_await TaskContext(this).guard(std::move(signingIn));
    co_return m_controller.isAuthenticated();
}

QCoro::Task<> AppSettingsPage::_openLanguage() {
    co_await TaskContext(this).guard(openLanguageSettings(this, m_controller));
}

QCoro::Task<> AppSettingsPage::_openAppPush() {
    // Both waits share one context. The session check has to come first because
    // openAppPushSettings() expects a signed-in user; a dismissed sign-in ends the task quietly,
    // without a message.
    const TaskContext context(this);
    const bool signedIn = co_await context.guard(_ensureSignedIn());
    if (signedIn)
        co_await context.guard(openAppPushSettings(this, m_controller));
}

QCoro::Task<> AppSettingsPage::_openTelegramApis() {
    const TaskContext context(this);
    const bool signedIn = co_await context.guard(_ensureSignedIn());
    // Calling an empty std::function throws, so the hook is tested before use. It is unset when
    // the page was opened from the macOS menu, which passes no hooks.
    if (!signedIn || !m_hooks.openTelegramApis)
        co_return;
    co_await context.guard(m_hooks.openTelegramApis(this));
}

// Feedback opens without _ensureSignedIn(), so a signed-out user reaches it as well.
QCoro::Task<> AppSettingsPage::_openFeedback() {
    co_await TaskContext(this).guard(
        showResponsiveModalValue(new FeedbackPage(m_controller), this, FeedbackPage::kMaxWidth, true));
}

QCoro::Task<> AppSettingsPage::_openAbout() {
    co_await TaskContext(this).guard(showAboutModal(this));
}

// Hooks are taken by value and moved into the page, while the controller is only referenced and
// must outlive the modal.
QCoro::Task<> showAppSettingsModal(QWidget *context, OstrelController &controller, AppSettingsHooks hooks) {
    // Tested before the page is created, so no page is left without an owner when there is no
    // navigator.
    if (!appNavigatorKey().current())
        co_return;
    co_await showResponsiveModalValue(new AppSettingsPage(controller, std::move(hooks)), context,
                                      AppSettingsPage::kMaxWidth, true, 0.9);
}

// ---- macOS menu ----

MacosSettingsMenuListener::MacosSettingsMenuListener(OstrelController &controller, QWidget *child,
                                                     QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("macosSettingsMenuListener"));
    auto *layout = new QVBoxLayout(this);
    // No margins, so the wrapped child fills the listener and the wrapper does not show.
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    // The handler and its timer can both fire after the listener is gone, and the timer has no
    // context object that would cancel it. The QPointer turns null then, and the check inside the
    // timer stops the call.
    const QPointer<MacosSettingsMenuListener> self(this);
    bindMacosOpenSettingsHandler(
        [self] {
            // After the current frame, on whatever the root navigator shows.
            QTimer::singleShot(0, [self] {
                // Looked up when the timer fires, not when the menu was used, because the
                // navigator may have changed in between. The task is bound to the navigator, so it
                // does not depend on the listener once started.
                AppNavigator *navigator = appNavigatorKey().current();
                if (self && navigator)
                    runTask(navigator, showAppSettingsModal(navigator, self->m_controller),
                            "settings from menu");
            });
        },
        this);
}

MacosSettingsMenuListener::~MacosSettingsMenuListener() {
    // Uses the same key as the binding in the constructor, so the handler does not stay registered
    // for a destroyed listener.
    unbindMacosOpenSettingsHandler(this);
}
