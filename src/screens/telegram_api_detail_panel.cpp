/*
 * Shows one Telegram API credential with its login session, notification routes and message
 * sources, and runs the service calls behind its buttons. The controller holds credentials and
 * accounts, while the panel keeps its own chats, bots, routes and unsaved selection; rebuild()
 * draws a fresh body from both. A tap starts a coroutine that may ask through a dialog, then hands
 * its service call to _action, which sets the busy flag, reports refusals and runs a follow-up.
 * The first show starts _bootstrap and a periodic status refresh. State changed outside the
 * controller needs an explicit rebuild to become visible.
 */
#include "screens/telegram_api_detail_panel.h"

#include "base/utils/bidi_isolate.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "screens/telegram_api_detail_dialogs.h"
#include "screens/telegram_api_editor_page.h"
#include "state/ostrel_controller.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/styled_label.h"
#include "widgets/common/thin_progress_bar.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/telegram/notification_config_section.h"
#include "widgets/telegram/telegram_api_detail_header.h"
#include "widgets/telegram/telegram_chats_section.h"
#include "widgets/telegram/telegram_credential_card.h"
#include "widgets/telegram/telegram_dialog_list_view.h"
#include "widgets/telegram/telegram_panel_parts.h"
#include "widgets/telegram/telegram_route_menu.h"
#include "widgets/telegram/telegram_session_card.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A section's title in the medium title style, bold, and below it its
// subtitle, small and muted, unless empty.
class SectionTitle : public QWidget {
public:
    // The parent may be null: the message sources title is made without one and handed to the
    // chats section.
    SectionTitle(const QString &objectName, const QString &title, const QString &subtitle, QWidget *parent)
        : QWidget(parent) {
        setObjectName(objectName);
        const AppTheme &theme = buildAppTheme();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        QLabel *t = makeWrappedLabel(objectName + QStringLiteral("Title"),
                                     theme.text.titleMedium.withWeight(700), this);
        t->setText(title);
        column->addWidget(t);
        QLabel *s = makeWrappedLabel(
            objectName + QStringLiteral("Subtitle"),
            theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)), this);
        s->setText(subtitle);
        // The label is made even without a subtitle, and hidden; a hidden widget takes no room or
        // spacing in the layout.
        s->setVisible(!subtitle.isEmpty());
        column->addWidget(s);
    }
};

} // namespace

// The header, progress bar, waiting ring and scroll area are made once and updated in place; the
// scroll area's content is what rebuild() replaces. They must exist before the controller is
// followed, since its callback goes straight to rebuild().
TelegramApiDetailPanel::TelegramApiDetailPanel(OstrelController &controller, qint64 credentialId,
                                               Options options, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_credentialId(credentialId), m_options(std::move(options)) {
    using namespace AppColors;
    setObjectName(QStringLiteral("telegramApiDetailPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_header = new TelegramApiDetailHeader(this);
    // The session is looked up at the time of the click, so a save goes to the account that
    // matches then, and does nothing if there is none.
    connect(m_header, &TelegramApiDetailHeader::saveRequested, this, [this] {
        if (const std::optional<TelegramAccountRecord> s = session())
            _start(_saveListenTargets(s->id()), "save listen targets");
    });
    connect(m_header, &TelegramApiDetailHeader::closeRequested, this, &TelegramApiDetailPanel::_close);
    outer->addWidget(m_header);

    m_progress = new AppThinProgressBar(QStringLiteral("telegramApiDetailProgress"), this);
    outer->addWidget(m_progress);

    m_waiting = new QWidget(this);
    m_waiting->setObjectName(QStringLiteral("telegramApiDetailWaiting"));
    auto *waitingBox = new QVBoxLayout(m_waiting);
    waitingBox->addWidget(new AppProgressRing(36, 4, m_waiting), 0, Qt::AlignCenter);
    outer->addWidget(m_waiting, 1);

    m_scroll = makePageScrollArea(QStringLiteral("telegramApiDetailScroll"), this);
    outer->addWidget(m_scroll, 1);

    // Owned by the panel and not by the body, so the rows outlive the list view that each rebuild
    // throws away.
    m_dialogModel = new TelegramDialogListModel(this);
    m_controller.follow(this, {&m_controller.telegramState(), &m_controller.notificationsState()},
                        [this] { rebuild(); });
    // Back in the foreground: the status at once.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // _refreshRuntimeStatus itself skips a hidden or busy panel, so no check is needed here.
        if (state == Qt::ApplicationActive)
            runTask(this, _refreshRuntimeStatus(), "telegram api status refresh");
    });
    // Draws what the controller already holds: the page at once when the credential is known, the
    // waiting ring otherwise.
    rebuild();
}

TelegramApiDetailPanel::~TelegramApiDetailPanel() = default;

// Looked up afresh on each call and returned as a copy, which callers can keep across a co_await
// while the controller's list changes. None when no entry has this id, for instance before the
// list is loaded.
std::optional<TelegramApiCredential> TelegramApiDetailPanel::api() const {
    for (const TelegramApiCredential &c : m_controller.telegramApis())
        if (c.id() == m_credentialId)
            return c;
    return std::nullopt;
}

// Two different ids are involved: the panel's id finds the credential record, and that record's
// api_id finds the account. A credential with id 3 and api_id 12345 thus yields the first account
// whose tgApiId is 12345; later matches are ignored.
std::optional<TelegramAccountRecord> TelegramApiDetailPanel::session() const {
    const std::optional<TelegramApiCredential> credential = api();
    if (!credential)
        return std::nullopt;
    for (const TelegramAccountRecord &a : m_controller.telegramAccounts())
        if (a.tgApiId() == credential->apiId())
            return a;
    return std::nullopt;
}

QString TelegramApiDetailPanel::loginStatusSource(const TelegramAccountRecord &account) {
    return SessionCard::loginStatusSource(account);
}

QString TelegramApiDetailPanel::runtimeStatusSource(const QString &status) {
    return SessionCard::runtimeStatusSource(status);
}

void TelegramApiDetailPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    // A widget can be shown many times, for example after being hidden. The flag keeps the load
    // and the timer to the first show, since a second pass would add another timer.
    m_started = true;
    // Left to the event loop because loading sets the busy flag and rebuilds the body, which
    // should not happen inside the show event.
    QTimer::singleShot(0, this, [this] { _start(_bootstrap(), "telegram api detail load"); });
    auto tick = [this] { runTask(this, _refreshRuntimeStatus(), "telegram api status refresh"); };
    // With this option set the caller drives the tick, and m_refreshTimer is not created.
    if (m_options.startRefreshTimer) {
        m_options.startRefreshTimer(this, kRefreshInterval, tick);
    } else {
        m_refreshTimer = new QTimer(this);
        m_refreshTimer->setInterval(kRefreshInterval);
        connect(m_refreshTimer, &QTimer::timeout, this, tick);
        m_refreshTimer->start();
    }
}

// A QCoro task starts running when it is called, so the one passed in has already reached its
// first suspension. For _run this means the busy flag is set before the tap handler returns.
void TelegramApiDetailPanel::_start(QCoro::Task<> task, const char *what) {
    // The actions show the service's refusals themselves; anything else that
    // gets here is only logged.
    runTask(this, std::move(task), what);
}

// The common frame for service calls. Success leads to onSuccess; a refusal by the service is
// shown and then leads to afterRefusal; any other failure skips both and is thrown to the caller
// after the busy flag is cleared.
QCoro::Task<> TelegramApiDetailPanel::_action(QCoro::Task<> work, std::function<QCoro::Task<>()> onSuccess,
                                              std::function<QCoro::Task<>()> afterRefusal) {
    // A plain flag, not a count. When _createSession's follow-up runs _bootstrap, the inner
    // _action clears it first and the outer one clears it again straight afterwards.
    m_busy = true;
    rebuild();
    const TaskContext context(this);
    // Built before the co_await (see system_notifications_page.cpp).
    QCoro::Task<Outcome<void>> running = captureFailure(std::move(work));
    Outcome<void> outcome = co_await context.guard(std::move(running));
    if (!outcome.failed()) {
        // The follow-up's result replaces the first one, so a failure in it leaves through the
        // final rethrow.
        if (onSuccess) {
            QCoro::Task<Outcome<void>> following = captureFailure(onSuccess());
            outcome = co_await context.guard(std::move(following));
        }
    } else {
        bool refused = false;
        // Rethrown here only to learn its type. A failure that is not an OstrelApiException is
        // swallowed by the second handler but stays stored in the outcome for the end of the
        // method.
        try {
            outcome.rethrow();
        } catch (const OstrelApiException &) {
            refused = true;
        } catch (...) {
        }
        if (refused) {
            // The text is read before the next line replaces the outcome. That reset marks the
            // refusal as dealt with; without it the last line would throw it again to a caller
            // that already had it shown.
            showAppSnackBar(this, outcome.error());
            outcome = Outcome<void>();
            if (afterRefusal) {
                QCoro::Task<Outcome<void>> following = captureFailure(afterRefusal());
                outcome = co_await context.guard(std::move(following));
            }
        }
    }
    // The flag goes down and the buttons come back before the rethrow; in the other order an
    // unexpected failure would leave the panel busy for good.
    m_busy = false;
    rebuild();
    outcome.rethrow();
}

// A coroutine lambda keeps its captures in the closure, not in its frame. That works here because
// _action holds the std::function as a parameter until the follow-up has finished. The text is
// captured by value for the same reason.
std::function<QCoro::Task<>()> TelegramApiDetailPanel::_toast(QString text) {
    return [this, text]() -> QCoro::Task<> {
        showAppSnackBar(this, text);
        co_return;
    };
}

// Loads in stages, each awaited before the next, so a failure stops the later ones. It is run on
// first show, after a session is created and after the editor has saved.
QCoro::Task<> TelegramApiDetailPanel::_bootstrap() {
    // The panel is a parameter and not a capture because coroutine parameters are copied into the
    // frame, while captures would depend on the lambda object staying alive.
    auto load = [](TelegramApiDetailPanel *self) -> QCoro::Task<> {
        const TaskContext context(self);
        OstrelController &c = self->m_controller;
        QCoro::Task<> refreshing = c.refreshTelegramToolkit(true);
        co_await context.guard(std::move(refreshing));
        QCoro::Task<QList<NotifyBotSettings>> loadingBots = c.loadNotifyBots();
        const QList<NotifyBotSettings> bots = co_await context.guard(std::move(loadingBots));
        QCoro::Task<QList<NotifyBotRoute>> loadingRoutes = c.loadNotifyBotRoutes();
        const QList<NotifyBotRoute> routes = co_await context.guard(std::move(loadingRoutes));
        QCoro::Task<AppPushSettings> loadingPush = c.loadAppPushSettings();
        co_await context.guard(std::move(loadingPush));
        // Bots and routes are stored together once the push settings have also arrived; if any of
        // these loads fails, the previous pair stays in place.
        self->m_notifyBots = bots;
        QHash<qint64, qint64> byChat;
        // insert() replaces an existing key, so if two routes name the same chat, the later one in
        // the list counts.
        for (const NotifyBotRoute &route : routes)
            byChat.insert(route.telegramChatId(), route.notifyBotId());
        self->m_routeBotByChatId = byChat;
        // Looked up after the refresh above, which is what may have brought the account in.
        // Without a session there are no chats to load.
        if (const std::optional<TelegramAccountRecord> s = self->session()) {
            QCoro::Task<TelegramAccountRecord> reloading = c.reloadTelegramAccount(s->id());
            const TelegramAccountRecord fresh = co_await context.guard(std::move(reloading));
            // Starts again from the targets the service holds, which drops toggles not yet saved.
            // It has to come before _loadDialogs, which merges the current selection with the
            // loaded list.
            self->m_selectedChatIds =
                QSet<qint64>(fresh.listenChatIds().cbegin(), fresh.listenChatIds().cend());
            if (fresh.isAuthorized()) {
                // The silent form is used because this already runs inside _action. It also means
                // that a refused chat list does not undo the rest of the load.
                QCoro::Task<> chats = self->_loadDialogs(true);
                co_await context.guard(std::move(chats));
            }
        }
    };
    QCoro::Task<> loading = _action(load(this));
    co_await std::move(loading);
}

QCoro::Task<> TelegramApiDetailPanel::_refreshRuntimeStatus() {
    // A running action rebuilds the page when it ends, and a hidden page needs no status, so both
    // cases wait for a later tick.
    if (m_busy || !isVisible())
        co_return;
    const TaskContext context(this);
    try {
        // Does not touch the busy flag, so the buttons stay usable during a refresh. The returned
        // record is dropped because the page reads accounts from the controller.
        QCoro::Task<> refreshing = m_controller.refreshTelegramToolkit(true);
        co_await context.guard(std::move(refreshing));
        if (const std::optional<TelegramAccountRecord> s = session()) {
            QCoro::Task<TelegramAccountRecord> reloading = m_controller.reloadTelegramAccount(s->id());
            co_await context.guard(std::move(reloading));
        }
    } catch (const OstrelApiException &) {
        // Quiet: the next tick tries again.
    }
}

// Serves the actions that need nothing but a name. That name goes to the service as it stands and
// also picks the success text; one without its own text gets the general one.
QCoro::Task<> TelegramApiDetailPanel::_run(qint64 sessionId, QString action) {
    const TaskContext context(this);
    auto work = [](OstrelController *c, qint64 id, QString name) -> QCoro::Task<> {
        co_await c->runTelegramAccountAction(id, name);
    };
    const QString done =
        action == QLatin1String("login-start")
            ? appText(this, QStringLiteral("验证码已发送"), QStringLiteral("Verification code sent"))
        : action == QLatin1String("listen-stop") ? l10n(this, QStringLiteral("订阅已经停止"))
                                                 : l10n(this, QStringLiteral("已执行"));
    QCoro::Task<> acting = _action(work(&m_controller, sessionId, action), _toast(done));
    co_await context.guard(std::move(acting));
}

// Leaves quietly when the credential is unknown or the dialog is dismissed. A name that is empty
// after normalizing is reported once the dialog has closed, so the user has to open it again.
QCoro::Task<> TelegramApiDetailPanel::_createSession() {
    const std::optional<TelegramApiCredential> credential = api();
    if (!credential)
        co_return;
    const TaskContext context(this);
    QCoro::Task<std::optional<CreateSessionAnswer>> asking = askCreateSession(this, *credential);
    const std::optional<CreateSessionAnswer> typed = co_await context.guard(std::move(asking));
    if (!typed)
        co_return;
    const QString name = TelegramApiEditorPage::normalizedUsername(typed->username);
    if (name.isEmpty()) {
        showAppSnackBar(this, l10n(this, QStringLiteral("请填写用户名")));
        co_return;
    }
    auto work = [](OstrelController *c, qint64 id, QString n, QString p) -> QCoro::Task<> {
        co_await c->createTelegramAccount(id, n, p);
    };
    // The reload brings in the new account, which lets session() find it and the body switch from
    // the create button to the login and listening sections.
    auto created = [this]() -> QCoro::Task<> {
        showAppSnackBar(this, l10n(this, QStringLiteral("登录会话已创建")));
        co_await _bootstrap();
    };
    // The id passed on is that of the credential record, not its api_id.
    QCoro::Task<> acting =
        _action(work(&m_controller, credential->id(), name, typed->phone.trimmed()), created);
    co_await context.guard(std::move(acting));
}

// Makes sure a code has been requested, asks for the code or password, then submits. The dialog
// opens only if a code was already pending or has just been sent successfully.
QCoro::Task<> TelegramApiDetailPanel::_confirmLogin(qint64 sessionId) {
    const TaskContext context(this);
    std::optional<TelegramAccountRecord> current = session();
    if (current && current->isAuthorized()) {
        showAppSnackBar(this, appText(this, QStringLiteral("当前会话已登录"),
                                      QStringLiteral("This session is already signed in")));
        co_return;
    }
    bool codeJustSent = false;
    // A missing account counts as having no pending code, so sending is tried for it as well.
    if (!current || !current->hasPendingLoginCode()) {
        // The flag is handled by hand instead of through _action, because the method must know
        // whether the sending failed before it goes on. The flag is down again before the dialog
        // opens.
        m_busy = true;
        rebuild();
        QCoro::Task<Outcome<QJsonObject>> sending =
            captureFailure(m_controller.runTelegramAccountAction(sessionId, QStringLiteral("login-start")));
        const Outcome<QJsonObject> sent = co_await context.guard(std::move(sending));
        m_busy = false;
        rebuild();
        if (sent.failed()) {
            // Whatever failed: its text, and no dialog.
            showAppSnackBar(this, sent.error());
            co_return;
        }
        // Read again because the sending can change the account: whether a password is needed must
        // come from the record as it is now.
        current = session();
        codeJustSent = true;
        showAppSnackBar(this,
                        appText(this, QStringLiteral("还没有获取验证码，已自动发送，请查收后填写"),
                                QStringLiteral("No code was requested yet. One has been sent. Enter it after "
                                               "you receive it.")));
    }
    const bool passwordOnly = current && current->needsPassword();

    QCoro::Task<std::optional<LoginAnswer>> asking = askLoginCode(this, passwordOnly, codeJustSent);
    const std::optional<LoginAnswer> typed = co_await context.guard(std::move(asking));
    if (!typed)
        co_return;

    // When only the password is needed, the code goes out empty even if something was typed: code
    // "12345" with password "abc" is sent as "" and "abc".
    JsonBody body{{QStringLiteral("code"), passwordOnly ? QString() : typed->code},
                  {QStringLiteral("password"), typed->password}};
    auto work = [](OstrelController *c, qint64 id, JsonBody b) -> QCoro::Task<> {
        co_await c->runTelegramAccountAction(id, QStringLiteral("login-confirm"), std::move(b));
    };
    // Once signed in, the account's chats can be listed. The silent load keeps a refusal there
    // from hiding that the login was submitted.
    auto submitted = [this]() -> QCoro::Task<> {
        showAppSnackBar(this, l10n(this, QStringLiteral("登录已提交")));
        co_await _loadDialogs(true);
    };
    // Refused: the card shows the status the service holds now.
    auto reload = [this, sessionId]() -> QCoro::Task<> {
        // _action has already shown why the login was refused, so a second refusal during the
        // reload is dropped without a message.
        try {
            co_await m_controller.reloadTelegramAccount(sessionId);
        } catch (const OstrelApiException &) {
        }
    };
    QCoro::Task<> acting = _action(work(&m_controller, sessionId, std::move(body)), submitted, reload);
    co_await context.guard(std::move(acting));
}

void TelegramApiDetailPanel::_close() {
    popAppRoute(this);
}

// Draws the page from the controller and the panel's own state, replacing the whole body each
// time. Pointers to widgets inside the body must therefore not be kept beyond a rebuild, and
// handlers capture ids or copies instead.
void TelegramApiDetailPanel::rebuild() {
    const std::optional<TelegramApiCredential> credential = api();
    const std::optional<TelegramAccountRecord> current = session();
    m_progress->setVisible(m_busy);
    // Updated before the early return, so the header also follows the state while the credential
    // is missing.
    m_header->showCredential(this, credential, current.has_value(), m_busy);
    m_waiting->setVisible(!credential);
    m_scroll->setVisible(credential.has_value());
    if (!credential)
        return;
    // Made without a parent because setWidget() below takes ownership of it.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("telegramApiDetailBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(10);
    auto *card = new CredentialCard(
        this, *credential, current && current->isListening(), current && current->isAuthorized(),
        [this, credential] { _start(_editCredential(*credential), "edit credential"); });
    card->setEditEnabled(!m_busy);
    column->addWidget(card);
    auto section = [&](const QString &name, const QString &title, const QString &subtitle) {
        column->addSpacing(8);
        column->addWidget(new SectionTitle(name, title, subtitle, body));
    };
    section(
        QStringLiteral("telegramApiNotifySection"), l10n(this, QStringLiteral("通知配置")),
        l10n(this, QStringLiteral("命中消息优先通过匹配的 Telegram Bot 通知；没有可用 Bot 时走 App 推送。")));
    auto *notify = new NotificationConfigSection(body);
    // Queued: the editor opens after the tap's event, and the rebuild that
    // follows replaces this section.
    notify->setData(m_notifyBots, m_routeBotByChatId, m_selectedChatIds, m_controller.appPushSettings(),
                    whenIdle([this, credential] {
                        // Time passes between the tap and this call, so the busy flag is tested
                        // again when it runs.
                        QTimer::singleShot(0, this, [this, credential] {
                            if (!m_busy)
                                _start(_openNotifyBotConfig(*credential), "open notify bot config");
                        });
                    }));
    column->addWidget(notify);
    if (!current) {
        section(QStringLiteral("telegramApiSessionSection"), l10n(this, QStringLiteral("登录会话")),
                l10n(this, QStringLiteral("还没有用该 API 创建的登录会话，先创建一个再开启订阅服务。")));
        auto *create = new ActionChipButton(
            QStringLiteral("telegramApiCreateSessionButton"), l10n(this, QStringLiteral("创建登录会话")),
            AppIconGlyph::add, whenIdle([this] { _start(_createSession(), "create login session"); }), true,
            body);
        column->addWidget(create);
    } else {
        // Copied so that the handlers below keep acting on this session after `current` has gone
        // out of scope.
        const qint64 id = current->id();
        section(QStringLiteral("telegramApiSessionSection"), l10n(this, QStringLiteral("登录会话")),
                QString());
        column->addWidget(new SessionCard(this, *current));
        section(QStringLiteral("telegramApiLoginSection"), l10n(this, QStringLiteral("登录")),
                appText(this, QStringLiteral("还没获取验证码时，点提交会自动发送，并提示你填写短信验证码。"),
                        QStringLiteral(
                            "If no code has been requested yet, submitting sends one automatically and "
                            "asks you to enter it.")));
        // Side by side, the second on its own line when the width is short.
        auto *start = new ActionChipButton(
            QStringLiteral("telegramApiLoginStartButton"), l10n(this, QStringLiteral("获取验证码")),
            AppIconGlyph::mailOutline,
            whenIdle([this, id] { _start(_run(id, QStringLiteral("login-start")), "login start"); }), false,
            body);
        auto *confirm = new ActionChipButton(
            QStringLiteral("telegramApiLoginConfirmButton"),
            l10n(this, QStringLiteral("提交验证码 / 二级密码")), AppIconGlyph::lock,
            whenIdle([this, id] { _start(_confirmLogin(id), "login confirm"); }), true, body);
        column->addWidget(
            makeTelegramButtonPair(QStringLiteral("telegramApiLoginButtons"), start, confirm, body));

        section(QStringLiteral("telegramApiListenSection"), l10n(this, QStringLiteral("订阅服务")),
                l10n(this, QStringLiteral("开启后，系统会按所选群/频道与关键词整理消息；停止后不再更新。")));
        // Side by side, the second on its own line when the width is short.
        auto *startListen = new ActionChipButton(
            QStringLiteral("telegramApiListenStartButton"),
            current->isListening() ? l10n(this, QStringLiteral("重新应用订阅"))
                                   : l10n(this, QStringLiteral("开启订阅服务")),
            AppIconGlyph::playCircle, whenIdle([this, id] { _start(_startListen(id), "listen start"); }),
            true, body);
        auto *stopListen = new ActionChipButton(
            QStringLiteral("telegramApiListenStopButton"), l10n(this, QStringLiteral("停止订阅服务")),
            AppIconGlyph::pauseCircle,
            whenIdle([this, id] { _start(_run(id, QStringLiteral("listen-stop")), "listen stop"); }), false,
            body);
        column->addWidget(makeTelegramButtonPair(QStringLiteral("telegramApiListenButtons"), startListen,
                                                 stopListen, body));

        column->addSpacing(8);
        // The rows are refreshed before the new view is made on the same model, so the view starts
        // with the current selection and routes.
        _showChatRows();
        const bool authorized = current->isAuthorized();
        auto *chats = new TelegramChatsSection(
            this, m_dialogModel,
            authorized ? l10n(this, QStringLiteral("暂无群/频道，可先加入后再刷新。"))
                       : l10n(this, QStringLiteral("登录成功后可查看并选择消息来源。")),
            !m_busy,
            new SectionTitle(
                QStringLiteral("telegramApiSourcesSection"), l10n(this, QStringLiteral("消息来源")),
                l10n(this, QStringLiteral("打开开关表示选择该群/频道，保存后开启订阅服务时生效。")), nullptr),
            body);
        connect(chats, &TelegramChatsSection::refreshRequested, this,
                [this] { _start(_loadDialogs(false), "load dialogs"); });
        connect(chats, &TelegramChatsSection::joinRequested, this,
                [this, id] { _start(_peerAction(id), "join chat"); });
        // Queued: a rebuild replaces the list, which must not happen inside
        // its own event handler.
        connect(chats, &TelegramChatsSection::toggleRequested, this, &TelegramApiDetailPanel::toggleChat,
                Qt::QueuedConnection);
        connect(chats, &TelegramChatsSection::routeChooserRequested, this,
                &TelegramApiDetailPanel::openRouteChooser, Qt::QueuedConnection);
        column->addWidget(chats);
    }
    column->addStretch(1);
    // Read before setWidget(), which deletes the old body. On the first build there is no body and
    // the offset is 0.
    const int offset = m_scroll->widget() ? m_scroll->verticalScrollBar()->value() : 0;
    m_scroll->setWidget(body);
    // The scroll bar limits the value to its range, so a shorter body ends at its last position
    // instead of beyond it.
    m_scroll->verticalScrollBar()->setValue(offset);
}

// Turns the loaded chats into display rows, so a change to the selection, routes or bots shows up
// after the next call. The model gets finished text and looks nothing up itself.
void TelegramApiDetailPanel::_showChatRows() {
    QList<TelegramDialogRow> rows;
    rows.reserve(m_dialogs.size());
    for (const TelegramDialogItem &chat : m_dialogs) {
        TelegramDialogRow row;
        row.chatId = chat.chatId();
        row.title = chat.title();
        row.subtitle = l10n(this, chat.kindLabel());
        // A chat with the user name news gets " · @news" after its kind. The handle is set as a
        // left-to-right run so that its "@" stays in front within right-to-left text.
        if (!chat.username().isEmpty())
            row.subtitle += QStringLiteral(" · ") + leftToRightRun(QStringLiteral("@") + chat.username());
        row.selected = m_selectedChatIds.contains(chat.chatId());
        // A route can be chosen only for a selected chat, and only once at least one bot is
        // loaded.
        row.chooserShown = row.selected && !m_notifyBots.isEmpty();
        if (row.chooserShown) {
            // No entry in the map means the default route, which is passed on as none; 0 is not
            // used as a marker for it.
            const auto route = m_routeBotByChatId.constFind(chat.chatId());
            row.chooserText = routeChoiceText(
                route == m_routeBotByChatId.cend() ? std::nullopt : std::optional<qint64>(*route));
        }
        rows.append(row);
    }
    m_dialogModel->setRows(rows);
}

// None gives the default text. For id 7, a loaded bot with a name gives its handle, a loaded bot
// without one gives the pending text and " #7", and an id that is not loaded gives "#7".
QString TelegramApiDetailPanel::routeChoiceText(std::optional<qint64> botId) const {
    if (!botId)
        return l10n(this, QStringLiteral("默认机器人（未配置则 App 推送）"));
    for (const NotifyBotSettings &bot : m_notifyBots) {
        if (bot.id() != *botId)
            continue;
        if (bot.botUsername().isEmpty())
            return l10n(this, QStringLiteral("新机器人（待配置）")) + QStringLiteral(" #") +
                   QString::number(bot.id());
        return leftToRightRun(QStringLiteral("@") + bot.botUsername()) +
               (bot.isDefault() ? l10n(this, QStringLiteral("（默认）")) : QString());
    }
    // A bot that is gone or not loaded: named, never replaced by another.
    return QStringLiteral("#") + QString::number(*botId);
}

// Changes the local selection and nothing at the service; the save button or the start of
// listening sends it. The call arrives queued, so an action may have begun since the tap, and the
// toggle is then ignored.
void TelegramApiDetailPanel::toggleChat(qint64 chatId, bool on) {
    if (m_busy)
        return;
    QSet<qint64> next = m_selectedChatIds;
    if (on)
        next.insert(chatId);
    else
        next.remove(chatId);
    m_selectedChatIds = next;
    // The selection is the panel's own state, so the controller does not announce this change. The
    // rebuild also shows or hides the row's route chooser.
    rebuild();
}

void TelegramApiDetailPanel::openRouteChooser(qint64 chatId, QRect anchor) {
    if (m_busy)
        return;
    const auto route = m_routeBotByChatId.constFind(chatId);
    const std::optional<qint64> current =
        route == m_routeBotByChatId.cend() ? std::nullopt : std::optional<qint64>(*route);
    // The first choice carries no id and stands for the default; picking it removes the chat's own
    // route. A stored route to a bot that is not loaded has no entry in this list.
    QList<TelegramRouteMenu::Choice> choices{{std::nullopt, routeChoiceText(std::nullopt)}};
    for (const NotifyBotSettings &bot : m_notifyBots)
        choices.append({bot.id(), routeChoiceText(bot.id())});
    // A child of the panel and not of the body, so a rebuild while the menu is open does not
    // delete it.
    auto *menu = new TelegramRouteMenu(
        l10n(this, QStringLiteral("匹配通知机器人")), choices, current, anchor.width(),
        [this, chatId](std::optional<qint64> botId) {
            _start(_saveNotifyRoute(chatId, botId), "save notify route");
        },
        this);
    menu->popup(anchor.bottomLeft());
}

// A QSet has no defined order, so sorting makes the same selection give the same list each time:
// {30, 10, 20} becomes 10, 20, 30.
QList<qint64> TelegramApiDetailPanel::sortedSelection() const {
    QList<qint64> ids(m_selectedChatIds.cbegin(), m_selectedChatIds.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The silent form is for use within another action: it leaves the busy flag alone and drops
// refusals. The other form, behind the refresh button, goes through _action and shows them.
QCoro::Task<> TelegramApiDetailPanel::_loadDialogs(bool silent) {
    const std::optional<TelegramAccountRecord> current = session();
    if (!current)
        co_return;
    const TaskContext context(this);
    auto load = [](TelegramApiDetailPanel *self, qint64 id) -> QCoro::Task<> {
        const TaskContext guard(self);
        QCoro::Task<QJsonObject> loading = self->m_controller.loadTelegramDialogs(id);
        const QJsonObject answer = co_await guard.guard(std::move(loading));
        QList<TelegramDialogItem> dialogs = telegramDialogsFromAnswer(answer);
        QSet<qint64> listed;
        for (const TelegramDialogItem &chat : dialogs)
            listed.insert(chat.chatId());
        self->m_dialogs = std::move(dialogs);
        if (const std::optional<TelegramAccountRecord> s = self->session()) {
            // Starts from the stored targets and adds local choices that are still listed. With 1
            // and 2 stored, 2, 3 and 4 selected, and 2, 3 and 5 listed, the result is 1, 2 and 3:
            // 4 is dropped, and 1 stays although it is not listed.
            QSet<qint64> next(s->listenChatIds().cbegin(), s->listenChatIds().cend());
            for (const qint64 chat : std::as_const(self->m_selectedChatIds))
                if (listed.contains(chat))
                    next.insert(chat);
            self->m_selectedChatIds = next;
        }
        // The chats belong to the panel, not to the controller, so nothing else would bring them
        // to the screen on the silent path.
        self->rebuild();
    };
    if (silent) {
        // Quiet: a refusal leaves the chats as they were, without a word.
        try {
            QCoro::Task<> loading = load(this, current->id());
            co_await context.guard(std::move(loading));
        } catch (const OstrelApiException &) {
        }
        co_return;
    }
    QCoro::Task<> acting = _action(load(this, current->id()));
    co_await context.guard(std::move(acting));
}

QCoro::Task<> TelegramApiDetailPanel::_saveListenTargets(qint64 sessionId) {
    const TaskContext context(this);
    auto work = [](OstrelController *c, qint64 id, QList<qint64> ids) -> QCoro::Task<> {
        co_await c->updateTelegramAccount(id, std::move(ids));
    };
    // The selection is taken here, at the start; toggles are ignored while the action is busy, so
    // what is shown and what is sent do not drift apart.
    QCoro::Task<> acting = _action(work(&m_controller, sessionId, sortedSelection()),
                                   _toast(l10n(this, QStringLiteral("消息来源已保存"))));
    co_await context.guard(std::move(acting));
}

// Saves the selection first and then starts listening with the same ids. If the save fails, the
// coroutine ends there and listen-start is not sent.
QCoro::Task<> TelegramApiDetailPanel::_startListen(qint64 sessionId) {
    const TaskContext context(this);
    const QList<qint64> ids = sortedSelection();
    auto work = [](OstrelController *c, qint64 id, QList<qint64> chats) -> QCoro::Task<> {
        // Passed as a copy, not moved, because the same ids are needed for the request body below.
        co_await c->updateTelegramAccount(id, chats);
        QJsonArray array;
        for (const qint64 chat : chats)
            array.append(QJsonValue(chat));
        JsonBody body;
        body.add(QStringLiteral("chat_ids"), QJsonValue(array));
        co_await c->runTelegramAccountAction(id, QStringLiteral("listen-start"), std::move(body));
    };
    // An empty selection is allowed and reported as listening to all chats; three selected chats
    // give the service text followed by " · ", the chat label and 3.
    const QString done = ids.isEmpty() ? l10n(this, QStringLiteral("订阅已开启（全部会话）"))
                                       : l10n(this, QStringLiteral("订阅服务")) + QStringLiteral(" · ") +
                                             l10n(this, QStringLiteral("群/频道")) + QLatin1Char(' ') +
                                             QString::number(ids.size());
    QCoro::Task<> acting = _action(work(&m_controller, sessionId, ids), _toast(done));
    co_await context.guard(std::move(acting));
}

// The target is trimmed before the test, so a text of spaces is refused here and does not reach
// the service.
QCoro::Task<> TelegramApiDetailPanel::_peerAction(qint64 sessionId) {
    const TaskContext context(this);
    QCoro::Task<std::optional<QString>> asking = askJoinTarget(this);
    const std::optional<QString> typed = co_await context.guard(std::move(asking));
    if (!typed)
        co_return;
    const QString text = typed->trimmed();
    if (text.isEmpty()) {
        showAppSnackBar(this, l10n(this, QStringLiteral("请填写目标")));
        co_return;
    }
    auto work = [](OstrelController *c, qint64 id, QString t) -> QCoro::Task<> {
        JsonBody body;
        body.add(QStringLiteral("target"), t);
        co_await c->runTelegramAccountAction(id, QStringLiteral("join"), std::move(body));
    };
    // After joining, the chats are loaded again so that a new one can appear in the list and be
    // selected.
    auto joined = [this]() -> QCoro::Task<> {
        showAppSnackBar(this, l10n(this, QStringLiteral("已执行")));
        co_await _loadDialogs(true);
    };
    QCoro::Task<> acting = _action(work(&m_controller, sessionId, text), joined);
    co_await context.guard(std::move(acting));
}

QCoro::Task<> TelegramApiDetailPanel::_saveNotifyRoute(qint64 telegramChatId,
                                                       std::optional<qint64> notifyBotId) {
    const TaskContext context(this);
    auto work = [](OstrelController *c, qint64 chat, std::optional<qint64> bot) -> QCoro::Task<> {
        co_await c->saveNotifyBotRoute(chat, bot);
    };
    // The map changes only after the service has accepted the route, so a refusal leaves the row
    // as it was. Without a bot the entry is removed, which is how the default is stored here.
    auto saved = [this, telegramChatId, notifyBotId]() -> QCoro::Task<> {
        QHash<qint64, qint64> next = m_routeBotByChatId;
        if (notifyBotId)
            next.insert(telegramChatId, *notifyBotId);
        else
            next.remove(telegramChatId);
        m_routeBotByChatId = next;
        rebuild();
        showAppSnackBar(this, notifyBotId ? l10n(this, QStringLiteral("频道/群通知机器人已设置"))
                                          : l10n(this, QStringLiteral("已使用默认通知机器人")));
        co_return;
    };
    QCoro::Task<> acting = _action(work(&m_controller, telegramChatId, notifyBotId), saved);
    co_await context.guard(std::move(acting));
}

// A dismissed editor and one that reports false both end here. After a save everything is loaded
// again, because the bots and routes held by the panel may be out of date.
QCoro::Task<> TelegramApiDetailPanel::_openNotifyBotConfig(TelegramApiCredential credential) {
    const TaskContext context(this);
    QCoro::Task<std::optional<bool>> editing = showTelegramApiEditorModal(this, m_controller, credential);
    const std::optional<bool> saved = co_await context.guard(std::move(editing));
    if (!saved.value_or(false))
        co_return;
    QCoro::Task<> loading = _bootstrap();
    co_await context.guard(std::move(loading));
}

QCoro::Task<> TelegramApiDetailPanel::_editCredential(TelegramApiCredential credential) {
    const TaskContext context(this);
    QCoro::Task<std::optional<CredentialEdit>> asking = askCredentialEdit(this, credential);
    const std::optional<CredentialEdit> typed = co_await context.guard(std::move(asking));
    if (!typed)
        co_return;
    bool parsed = false;
    // The field limits input to digits but not their number, so the conversion can still fail: an
    // empty text does, and so does 99999999999999999999, which is beyond a qint64. A 0 converts
    // but is refused by the next test.
    const qint64 id = typed->apiId.trimmed().toLongLong(&parsed);
    if (!parsed || id <= 0) {
        showAppSnackBar(this, l10n(this, QStringLiteral("请填写有效的 api_id")));
        co_return;
    }
    const QString hash = typed->apiHash.trimmed();
    auto work = [](OstrelController *c, qint64 credentialId, QString n, QString u, qint64 a,
                   std::optional<QString> h, QString p) -> QCoro::Task<> {
        co_await c->updateTelegramApi(credentialId, n, u, a, h, p);
    };
    // A blank hash is passed as none, which keeps the stored one; an empty string would be a value
    // of its own. The other fields are sent trimmed or normalized even when unchanged.
    QCoro::Task<> acting =
        _action(work(&m_controller, credential.id(), typed->name.trimmed(),
                     TelegramApiEditorPage::normalizedUsername(typed->username), id,
                     hash.isEmpty() ? std::nullopt : std::optional<QString>(hash), typed->phone.trimmed()),
                _toast(l10n(this, QStringLiteral("已更新 API 凭证"))));
    co_await context.guard(std::move(acting));
}

// The body's texts are fixed in the language of the moment they are built, so a change of language
// needs a full rebuild.
void TelegramApiDetailPanel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        rebuild();
    QWidget::changeEvent(event);
}

// Completes when the modal has closed. The controller is held by reference here and in the panel,
// so it must outlive the dialog.
QCoro::Task<> showTelegramApiDetailModal(QWidget *context, OstrelController &controller,
                                         qint64 credentialId) {
    auto *panel = new TelegramApiDetailPanel(controller, credentialId);
    co_await showResponsiveModalValue(panel, context, TelegramApiDetailPanel::kModalWidth, true,
                                      TelegramApiDetailPanel::kModalHeightFraction);
}
