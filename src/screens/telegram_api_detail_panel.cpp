#include "screens/telegram_api_detail_panel.h"

#include "core/i18n/app_l10n.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/task_runner.h"
#include "network/ostrel_api_exception.h"
#include "screens/telegram_api_editor_page.h"
#include "state/ostrel_controller.h"
#include "widgets/common/app_menu.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/thin_progress_bar.h"
#include "widgets/telegram/notification_config_section.h"
#include "widgets/telegram/telegram_api_card.h"
#include "widgets/telegram/telegram_dialog_list_view.h"
#include "widgets/telegram/telegram_key_tile.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kDialogWidth = 480;

QLabel *mutedLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    buildAppTheme().text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(label);
    return label;
}

AppElidedButton *actionButton(const QString &objectName, const QString &text, AppIconGlyph glyph, bool filled,
                              QWidget *parent) {
    auto *button = new AppElidedButton(parent);
    button->setObjectName(objectName);
    button->setText(text);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    if (!filled)
        button->setProperty("variant", QStringLiteral("outlined"));
    button->setIcon(appIcon(glyph, QColor::fromRgba(filled ? AppColors::onPrimary : AppColors::primary)));
    button->setIconSize(QSize(18, 18));
    return button;
}

// A labelled one-line field for the panel's small dialogs.
QLineEdit *dialogField(const QString &objectName, const QString &label, QVBoxLayout *column,
                       QWidget *parent) {
    auto *caption = new QLabel(label, parent);
    caption->setObjectName(objectName + QStringLiteral("Label"));
    buildAppTheme().text.labelLarge.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(caption);
    column->addWidget(caption);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(label);
    caption->setBuddy(edit);
    column->addWidget(edit);
    column->addSpacing(6);
    return edit;
}

struct DialogShell {
    GlassPanel *panel;
    QWidget *body;
    QVBoxLayout *column;
};

// Asks for the dialog's full width; a narrow window still makes it smaller
// (a size hint, not a minimum).
class DialogBody : public QWidget {
public:
    QSize sizeHint() const override {
        const QSize hint = QWidget::sizeHint();
        return {qMax(hint.width(), kDialogWidth - 40), hint.height()};
    }
};

DialogShell dialogShell(const QString &objectName, const QString &title) {
    auto *body = new DialogBody;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = new QLabel(title, body);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    buildAppTheme().text.titleLarge.applyTo(heading);
    column->addWidget(heading);
    column->addSpacing(8);
    auto *panel = new GlassPanel(body);
    panel->setObjectName(objectName);
    return {panel, body, column};
}

} // namespace

TelegramApiDetailPanel::TelegramApiDetailPanel(OstrelController &controller, qint64 credentialId,
                                               Options options, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_credentialId(credentialId), m_options(std::move(options)) {
    using namespace AppColors;
    setObjectName(QStringLiteral("telegramApiDetailPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 18, 12, 12);
    row->setSpacing(12);
    row->addWidget(makeTelegramKeyTile(40, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("telegramApiDetailTitle"));
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    buildAppTheme().text.titleLarge.withWeight(700).applyTo(m_title);
    titles->addWidget(m_title);
    m_subtitle = mutedLabel(QString(), header);
    m_subtitle->setObjectName(QStringLiteral("telegramApiDetailSubtitle"));
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    m_saveButton = makeAppIconButton(QStringLiteral("telegramApiSaveTargetsButton"), AppIconGlyph::save,
                                     primary, 22, 40, header);
    connect(m_saveButton, &QToolButton::clicked, this, [this] {
        if (const std::optional<TelegramAccountRecord> s = session())
            _start(_saveListenTargets(s->id()), "save listen targets");
    });
    row->addWidget(m_saveButton);
    m_closeButton = makeAppIconButton(QStringLiteral("telegramApiDetailCloseButton"), AppIconGlyph::close,
                                      onSurfaceVariant, 22, 40, header);
    connect(m_closeButton, &QToolButton::clicked, this, &TelegramApiDetailPanel::_close);
    row->addWidget(m_closeButton);
    outer->addWidget(header);

    m_progress = new AppThinProgressBar(QStringLiteral("telegramApiDetailProgress"), this);
    outer->addWidget(m_progress);

    m_waiting = new QWidget(this);
    m_waiting->setObjectName(QStringLiteral("telegramApiDetailWaiting"));
    auto *waitingBox = new QVBoxLayout(m_waiting);
    waitingBox->addWidget(new AppProgressRing(36, 4, m_waiting), 0, Qt::AlignCenter);
    outer->addWidget(m_waiting, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("telegramApiDetailScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll, 1);

    m_dialogModel = new TelegramDialogListModel(this);
    m_controller.follow(this, {&m_controller.telegramState(), &m_controller.notificationsState()},
                        [this] { rebuild(); });
    // Back in the foreground: the status at once.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            runTask(this, _refreshRuntimeStatus(), "telegram api status refresh");
    });
    rebuild();
}

TelegramApiDetailPanel::~TelegramApiDetailPanel() = default;

std::optional<TelegramApiCredential> TelegramApiDetailPanel::api() const {
    for (const TelegramApiCredential &c : m_controller.telegramApis())
        if (c.id() == m_credentialId)
            return c;
    return std::nullopt;
}

std::optional<TelegramAccountRecord> TelegramApiDetailPanel::session() const {
    const std::optional<TelegramApiCredential> credential = api();
    if (!credential)
        return std::nullopt;
    for (const TelegramAccountRecord &a : m_controller.telegramAccounts())
        if (a.tgApiId() == credential->apiId())
            return a;
    return std::nullopt;
}

QString TelegramApiDetailPanel::loginStatusSource(const QString &loginStatus) {
    if (loginStatus == QLatin1String("authorized"))
        return QStringLiteral("已授权");
    if (loginStatus == QLatin1String("code_sent"))
        return QStringLiteral("待验证码");
    if (loginStatus == QLatin1String("needs_password"))
        return QStringLiteral("待二级密码");
    if (loginStatus == QLatin1String("error"))
        return QStringLiteral("登录失败");
    return QStringLiteral("未登录");
}

QString TelegramApiDetailPanel::runtimeStatusSource(const QString &status) {
    if (status == QLatin1String("running"))
        return QStringLiteral("运行中");
    if (status == QLatin1String("error"))
        return QStringLiteral("异常");
    return QStringLiteral("已停用");
}

void TelegramApiDetailPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(0, this, [this] { _start(_bootstrap(), "telegram api detail load"); });
    auto tick = [this] { runTask(this, _refreshRuntimeStatus(), "telegram api status refresh"); };
    if (m_options.startRefreshTimer) {
        m_options.startRefreshTimer(this, kRefreshInterval, tick);
    } else {
        auto *timer = new QTimer(this);
        timer->setInterval(kRefreshInterval);
        connect(timer, &QTimer::timeout, this, tick);
        timer->start();
    }
}

void TelegramApiDetailPanel::_start(QCoro::Task<> task, const char *what) {
    // The actions show the service's refusals themselves; anything else that
    // gets here is logged by runTask and shown only as the generic failure.
    runTask(this, std::move(task), what, serviceMessageOrGenericFailure(this));
}

QCoro::Task<bool> TelegramApiDetailPanel::_action(QCoro::Task<> work) {
    m_busy = true;
    rebuild();
    const TaskContext context(this);
    // Built before the co_await (see system_notifications_page.cpp).
    QCoro::Task<Outcome<void>> running = captureFailure(std::move(work));
    const Outcome<void> outcome = co_await context.guard(std::move(running));
    m_busy = false;
    rebuild();
    if (!outcome.failed())
        co_return true;
    try {
        outcome.rethrow();
    } catch (const OstrelApiException &) {
        showAppSnackBar(this, outcome.error());
    }
    co_return false;
}

QCoro::Task<> TelegramApiDetailPanel::_bootstrap() {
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
        self->m_notifyBots = bots;
        QHash<qint64, qint64> byChat;
        for (const NotifyBotRoute &route : routes)
            byChat.insert(route.telegramChatId(), route.notifyBotId());
        self->m_routeBotByChatId = byChat;
        if (const std::optional<TelegramAccountRecord> s = self->session()) {
            QCoro::Task<TelegramAccountRecord> reloading = c.reloadTelegramAccount(s->id());
            const TelegramAccountRecord fresh = co_await context.guard(std::move(reloading));
            self->m_selectedChatIds =
                QSet<qint64>(fresh.listenChatIds().cbegin(), fresh.listenChatIds().cend());
            if (fresh.loginStatus() == QLatin1String("authorized")) {
                QCoro::Task<> chats = self->_loadDialogs(true);
                co_await context.guard(std::move(chats));
            }
        }
    };
    QCoro::Task<bool> loading = _action(load(this));
    co_await std::move(loading);
}

QCoro::Task<> TelegramApiDetailPanel::_refreshRuntimeStatus() {
    if (m_busy || !isVisible())
        co_return;
    const TaskContext context(this);
    try {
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

QCoro::Task<> TelegramApiDetailPanel::_run(qint64 sessionId, QString action) {
    const TaskContext context(this);
    auto work = [](OstrelController *c, qint64 id, QString name) -> QCoro::Task<> {
        co_await c->runTelegramAccountAction(id, name);
    };
    QCoro::Task<bool> acting = _action(work(&m_controller, sessionId, action));
    if (!co_await context.guard(std::move(acting)))
        co_return;
    if (action == QLatin1String("login-start"))
        showAppSnackBar(
            this, appText(this, QStringLiteral("验证码已发送"), QStringLiteral("Verification code sent")));
    else if (action == QLatin1String("listen-stop"))
        showAppSnackBar(this, l10n(this, QStringLiteral("订阅已经停止")));
    else
        showAppSnackBar(this, l10n(this, QStringLiteral("已执行")));
}

QCoro::Task<> TelegramApiDetailPanel::_createSession() {
    const std::optional<TelegramApiCredential> credential = api();
    if (!credential)
        co_return;
    const TaskContext context(this);
    DialogShell shell =
        dialogShell(QStringLiteral("createSessionDialog"), l10n(this, QStringLiteral("创建登录会话")));
    QLineEdit *username = dialogField(QStringLiteral("createSessionUsername"),
                                      l10n(this, QStringLiteral("用户名")), shell.column, shell.body);
    username->setPlaceholderText(l10n(this, QStringLiteral("例如 my_account")));
    username->setText(credential->username());
    QLineEdit *phone =
        dialogField(QStringLiteral("createSessionPhone"),
                    l10n(this, QStringLiteral("手机号（可选，登录发码时需要）")), shell.column, shell.body);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phone->setText(credential->phone());
    auto *create = actionButton(QStringLiteral("createSessionConfirmButton"),
                                l10n(this, QStringLiteral("创建")), AppIconGlyph::add, true, shell.body);
    shell.column->addWidget(create);
    QWidget *card = shell.panel;
    connect(create, &QPushButton::clicked, card, [card] { popAppRoute(card, true); });
    // The typed values outlive the dialog's widgets.
    auto typed = std::make_shared<std::pair<QString, QString>>();
    connect(username, &QLineEdit::textChanged, card, [typed](const QString &t) { typed->first = t; });
    connect(phone, &QLineEdit::textChanged, card, [typed](const QString &t) { typed->second = t; });
    typed->first = username->text();
    typed->second = phone->text();
    QCoro::Task<std::optional<bool>> asking = showResponsiveModal<bool>(shell.panel, this, kDialogWidth);
    const std::optional<bool> answer = co_await context.guard(std::move(asking));
    if (!answer.value_or(false))
        co_return;
    const QString name = TelegramApiEditorPage::normalizedUsername(typed->first);
    if (name.isEmpty()) {
        showAppSnackBar(this, l10n(this, QStringLiteral("请填写用户名")));
        co_return;
    }
    auto work = [](OstrelController *c, qint64 id, QString n, QString p) -> QCoro::Task<> {
        co_await c->createTelegramAccount(id, n, p);
    };
    QCoro::Task<bool> acting = _action(work(&m_controller, credential->id(), name, typed->second.trimmed()));
    if (!co_await context.guard(std::move(acting)))
        co_return;
    showAppSnackBar(this, l10n(this, QStringLiteral("登录会话已创建")));
    QCoro::Task<> loading = _bootstrap();
    co_await context.guard(std::move(loading));
}

QCoro::Task<> TelegramApiDetailPanel::_confirmLogin(qint64 sessionId) {
    const TaskContext context(this);
    std::optional<TelegramAccountRecord> current = session();
    if (current && current->loginStatus() == QLatin1String("authorized")) {
        showAppSnackBar(this, appText(this, QStringLiteral("当前会话已登录"),
                                      QStringLiteral("This session is already signed in")));
        co_return;
    }
    bool codeJustSent = false;
    if (!current || !current->hasPendingLoginCode()) {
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
        current = session();
        codeJustSent = true;
        showAppSnackBar(this,
                        appText(this, QStringLiteral("还没有获取验证码，已自动发送，请查收后填写"),
                                QStringLiteral("No code was requested yet. One has been sent. Enter it after "
                                               "you receive it.")));
    }
    const bool passwordOnly = current && current->needsPassword();

    DialogShell shell =
        dialogShell(QStringLiteral("confirmLoginDialog"), l10n(this, QStringLiteral("提交登录")));
    const QString explanation =
        passwordOnly
            ? appText(this, QStringLiteral("短信验证码已通过，只需填写二级密码。"),
                      QStringLiteral("The SMS code is already accepted. Enter the two-step password."))
        : codeJustSent
            ? appText(
                  this, QStringLiteral("验证码已自动发送到该手机号，请填写后再确认。"),
                  QStringLiteral("A code was just sent to this phone number. Enter it before confirming."))
            : appText(
                  this, QStringLiteral("填写收到的短信验证码。如账号开启了二级密码，请一并填写。"),
                  QStringLiteral("Enter the SMS code you received. If this account uses a two-step password, "
                                 "enter that too."));
    QLabel *note = mutedLabel(explanation, shell.body);
    note->setObjectName(QStringLiteral("confirmLoginExplanation"));
    shell.column->addWidget(note);
    shell.column->addSpacing(6);
    QLineEdit *code = dialogField(QStringLiteral("confirmLoginCode"),
                                  passwordOnly ? appText(this, QStringLiteral("短信验证码（本次可留空）"),
                                                         QStringLiteral("SMS code (optional this time)"))
                                               : l10n(this, QStringLiteral("短信验证码")),
                                  shell.column, shell.body);
    code->setInputMethodHints(Qt::ImhDigitsOnly);
    QLineEdit *password = dialogField(
        QStringLiteral("confirmLoginPassword"),
        passwordOnly ? appText(this, QStringLiteral("二级密码"), QStringLiteral("Two-step password"))
                     : l10n(this, QStringLiteral("二级密码（如有）")),
        shell.column, shell.body);
    password->setEchoMode(QLineEdit::Password);
    auto *confirm = actionButton(QStringLiteral("confirmLoginConfirmButton"),
                                 l10n(this, QStringLiteral("确认")), AppIconGlyph::check, true, shell.body);
    shell.column->addWidget(confirm);
    // Once the dialog is up (the modal takes the focus when it opens).
    QLineEdit *first = passwordOnly ? password : code;
    QTimer::singleShot(0, first, [first] { first->setFocus(Qt::OtherFocusReason); });
    auto typed = std::make_shared<std::pair<QString, QString>>();
    QWidget *card = shell.panel;
    QPointer<TelegramApiDetailPanel> self(this);
    auto submitLogin = [card, code, password, typed, passwordOnly, self] {
        typed->first = code->text().trimmed();
        typed->second = password->text().trimmed();
        if (passwordOnly && typed->second.isEmpty()) {
            showAppSnackBar(card, appText(card, QStringLiteral("请填写二级密码"),
                                          QStringLiteral("Enter the two-step password")));
            return;
        }
        if (!passwordOnly && typed->first.isEmpty()) {
            showAppSnackBar(card, appText(card, QStringLiteral("请填写短信验证码"),
                                          QStringLiteral("Enter the SMS code")));
            return;
        }
        popAppRoute(card, true);
    };
    connect(confirm, &QPushButton::clicked, card, submitLogin);
    connect(password, &QLineEdit::returnPressed, card, submitLogin);
    connect(code, &QLineEdit::returnPressed, password, qOverload<>(&QWidget::setFocus));
    QCoro::Task<std::optional<bool>> asking = showResponsiveModal<bool>(shell.panel, this, kDialogWidth);
    const std::optional<bool> answer = co_await context.guard(std::move(asking));
    if (!answer.value_or(false))
        co_return;

    JsonBody body{{QStringLiteral("code"), passwordOnly ? QString() : typed->first},
                  {QStringLiteral("password"), typed->second}};
    auto work = [](OstrelController *c, qint64 id, JsonBody b) -> QCoro::Task<> {
        QCoro::Task<Outcome<QJsonObject>> sending =
            captureFailure(c->runTelegramAccountAction(id, QStringLiteral("login-confirm"), std::move(b)));
        const Outcome<QJsonObject> sent = co_await std::move(sending);
        if (!sent.failed())
            co_return;
        bool refused = false;
        try {
            sent.rethrow();
        } catch (const OstrelApiException &) {
            refused = true;
        }
        // Refused: the card shows the status the service holds now.
        if (refused) {
            QCoro::Task<Outcome<TelegramAccountRecord>> reloading =
                captureFailure(c->reloadTelegramAccount(id));
            co_await std::move(reloading);
        }
        sent.rethrow();
    };
    QCoro::Task<bool> acting = _action(work(&m_controller, sessionId, std::move(body)));
    if (!co_await context.guard(std::move(acting)))
        co_return;
    showAppSnackBar(this, l10n(this, QStringLiteral("登录已提交")));
    QCoro::Task<> loading = _loadDialogs(true);
    co_await context.guard(std::move(loading));
}

void TelegramApiDetailPanel::_close() {
    popAppRoute(this);
}

QWidget *TelegramApiDetailPanel::credentialCard(const TelegramApiCredential &credential,
                                                const std::optional<TelegramAccountRecord> &session) {
    using namespace AppColors;
    const AppTheme &theme = buildAppTheme();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("telegramApiCredentialCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#telegramApiCredentialCard { border: 1px solid %1; border-radius: 18px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3); }")
            .arg(QColor::fromRgba(outlineVariant).name(), withOpacity(primary, 0.10).name(QColor::HexArgb),
                 QColor::fromRgba(surface).name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    auto *title = new QLabel(credential.label(), card);
    title->setObjectName(QStringLiteral("telegramApiCredentialCardTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    theme.text.titleMedium.withWeight(700).applyTo(title);
    row->addWidget(title, 1);
    QToolButton *edit = makeAppIconButton(QStringLiteral("telegramApiEditButton"), AppIconGlyph::edit,
                                          onSurfaceVariant, 18, 32, card);
    setAppToolTip(edit, l10n(this, QStringLiteral("编辑 API")));
    edit->setEnabled(!m_busy);
    connect(edit, &QToolButton::clicked, this,
            [this, credential] { _start(_editCredential(credential), "edit credential"); });
    row->addWidget(edit);
    const bool listening = session && session->isListening();
    const bool authorized = session && session->loginStatus() == QLatin1String("authorized");
    const QString pill = listening    ? l10n(this, QStringLiteral("订阅已开启"))
                         : authorized ? l10n(this, QStringLiteral("已登录 · 订阅未开启"))
                                      : l10n(this, QStringLiteral("未登录"));
    const QColor tone = QColor::fromRgba(listening ? primary : authorized ? tertiary : outline);
    const AppIconGlyph glyph = listening    ? AppIconGlyph::sensors
                               : authorized ? AppIconGlyph::checkCircle
                                            : AppIconGlyph::radioUnchecked;
    auto *pillBox = new QFrame(card);
    pillBox->setObjectName(QStringLiteral("telegramApiCredentialStatusPill"));
    pillBox->setStyleSheet(QStringLiteral("QFrame#telegramApiCredentialStatusPill { background: %1;"
                                          " border-radius: 12px; }")
                               .arg(QColor(tone.red(), tone.green(), tone.blue(), 30).name(QColor::HexArgb)));
    auto *pillRow = new QHBoxLayout(pillBox);
    // Tight padding: with its icon the English pill still fits a 340 px panel.
    pillRow->setContentsMargins(8, 3, 8, 3);
    pillRow->setSpacing(4);
    auto *statusIcon = new QLabel(pillBox);
    statusIcon->setObjectName(QStringLiteral("telegramApiCredentialStatusIcon"));
    statusIcon->setPixmap(appIconPixmap(glyph, 14, tone, devicePixelRatioF()));
    pillRow->addWidget(statusIcon);
    auto *status = new QLabel(pill, pillBox);
    status->setObjectName(QStringLiteral("telegramApiCredentialStatus"));
    status->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 600; }").arg(tone.name()));
    pillRow->addWidget(status);
    row->addWidget(pillBox, 0, Qt::AlignVCenter);
    column->addLayout(row);
    // The label/value pairs take further lines as the width requires.
    auto *metaBox = new QWidget(card);
    metaBox->setObjectName(QStringLiteral("telegramApiCredentialMeta"));
    auto *metas = new AppFlowLayout(metaBox, 24, 10);
    auto meta = [&](const QString &label, const QString &value) {
        auto *pair = new QWidget(metaBox);
        auto *lines = new QVBoxLayout(pair);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto *l = new QLabel(label, pair);
        theme.text.labelSmall.withColor(QColor::fromRgba(onSurfaceVariant)).applyTo(l);
        auto *v = new QLabel(value, pair);
        v->setTextFormat(Qt::PlainText);
        theme.text.bodyMedium.applyTo(v);
        lines->addWidget(l);
        lines->addWidget(v);
        metas->addWidget(pair);
    };
    meta(QStringLiteral("api_id"), QString::number(credential.apiId()));
    // The hash only by its last characters.
    const QString hash = TelegramApiEditorPage::maskedApiHash(credential.apiHash());
    if (!hash.isEmpty())
        meta(QStringLiteral("api_hash"), hash);
    if (!credential.username().isEmpty())
        meta(l10n(this, QStringLiteral("用户名")), QStringLiteral("@") + credential.username());
    if (!credential.phone().isEmpty())
        meta(l10n(this, QStringLiteral("手机号")), credential.phone());
    column->addWidget(metaBox);
    return card;
}

QWidget *TelegramApiDetailPanel::sessionCard(const TelegramAccountRecord &account) {
    const AppTheme &theme = buildAppTheme();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("telegramApiSessionCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#telegramApiSessionCard { background: white; border: 1px solid %1;"
                       " border-radius: 16px; }")
            .arg(QColor::fromRgba(AppColors::outlineVariant).name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    const QString name = account.usernameLabel().isEmpty() ? account.displayName() : account.usernameLabel();
    auto *title = new QLabel(name, card);
    title->setObjectName(QStringLiteral("telegramApiSessionTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    theme.text.titleMedium.withWeight(600).applyTo(title);
    column->addWidget(title);
    QLabel *state = mutedLabel(l10n(this, loginStatusSource(account.loginStatus())) + QStringLiteral(" · ") +
                                   l10n(this, runtimeStatusSource(account.status())),
                               card);
    state->setObjectName(QStringLiteral("telegramApiSessionStatus"));
    column->addWidget(state);
    if (!account.tgPhone().isEmpty())
        column->addWidget(
            mutedLabel(l10n(this, QStringLiteral("手机号")) + QStringLiteral(" ") + account.tgPhone(), card));
    if (!account.lastError().isEmpty()) {
        auto *error = new QLabel(account.lastError(), card);
        error->setObjectName(QStringLiteral("telegramApiSessionError"));
        error->setWordWrap(true);
        error->setTextFormat(Qt::PlainText);
        theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::error)).applyTo(error);
        column->addWidget(error);
    }
    return card;
}

void TelegramApiDetailPanel::rebuild() {
    const std::optional<TelegramApiCredential> credential = api();
    const std::optional<TelegramAccountRecord> current = session();
    m_progress->setVisible(m_busy);
    setAppToolTip(m_closeButton, l10n(this, QStringLiteral("关闭")));
    setAppToolTip(m_saveButton, l10n(this, QStringLiteral("保存消息来源")));
    m_saveButton->setVisible(credential && current);
    m_saveButton->setEnabled(!m_busy);
    m_title->setText(credential ? credential->label() : l10n(this, QStringLiteral("API 详情")));
    m_subtitle->setVisible(credential.has_value());
    if (credential)
        m_subtitle->setText(l10n(this, QStringLiteral("登录与订阅服务")) + QStringLiteral(" · api_id ") +
                            QString::number(credential->apiId()));
    m_waiting->setVisible(!credential);
    m_scroll->setVisible(credential.has_value());
    if (!credential)
        return;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("telegramApiDetailBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(10);
    column->addWidget(credentialCard(*credential, current));
    auto section = [&](const QString &name, const QString &title, const QString &subtitle) {
        QLabel *t = nullptr;
        QLabel *s = nullptr;
        QWidget *box = makeTelegramSectionTitle(name, t, s, body);
        t->setText(title);
        s->setText(subtitle);
        s->setVisible(!subtitle.isEmpty());
        column->addSpacing(8);
        column->addWidget(box);
    };
    section(
        QStringLiteral("telegramApiNotifySection"), l10n(this, QStringLiteral("通知配置")),
        l10n(this, QStringLiteral("命中消息优先通过匹配的 Telegram Bot 通知；没有可用 Bot 时走 App 推送。")));
    auto *notify = new NotificationConfigSection(body);
    notify->setData(m_notifyBots, m_routeBotByChatId, m_selectedChatIds, m_controller.appPushSettings(),
                    !m_busy);
    connect(
        notify, &NotificationConfigSection::openBotConfigRequested, this,
        [this, credential] {
            if (!m_busy)
                _start(_openNotifyBotConfig(*credential), "open notify bot config");
        },
        Qt::QueuedConnection);
    column->addWidget(notify);
    if (!current) {
        section(QStringLiteral("telegramApiSessionSection"), l10n(this, QStringLiteral("登录会话")),
                l10n(this, QStringLiteral("还没有用该 API 创建的登录会话，先创建一个再开启订阅服务。")));
        auto *create =
            actionButton(QStringLiteral("telegramApiCreateSessionButton"),
                         l10n(this, QStringLiteral("创建登录会话")), AppIconGlyph::add, true, body);
        create->setEnabled(!m_busy);
        connect(create, &QPushButton::clicked, this,
                [this] { _start(_createSession(), "create login session"); });
        column->addWidget(create);
    } else {
        const qint64 id = current->id();
        section(QStringLiteral("telegramApiSessionSection"), l10n(this, QStringLiteral("登录会话")),
                QString());
        column->addWidget(sessionCard(*current));
        section(QStringLiteral("telegramApiLoginSection"), l10n(this, QStringLiteral("登录")),
                appText(this, QStringLiteral("还没获取验证码时，点提交会自动发送，并提示你填写短信验证码。"),
                        QStringLiteral(
                            "If no code has been requested yet, submitting sends one automatically and "
                            "asks you to enter it.")));
        // Side by side, the second on its own line when the width is short.
        auto *loginRow = new QWidget(body);
        loginRow->setObjectName(QStringLiteral("telegramApiLoginButtons"));
        auto *buttons = new AppFlowLayout(loginRow, 12, 10);
        auto *start =
            actionButton(QStringLiteral("telegramApiLoginStartButton"),
                         l10n(this, QStringLiteral("获取验证码")), AppIconGlyph::mailOutline, false, body);
        start->setEnabled(!m_busy);
        connect(start, &QPushButton::clicked, this,
                [this, id] { _start(_run(id, QStringLiteral("login-start")), "login start"); });
        auto *confirm =
            actionButton(QStringLiteral("telegramApiLoginConfirmButton"),
                         l10n(this, QStringLiteral("提交验证码 / 二级密码")), AppIconGlyph::lock, true, body);
        confirm->setEnabled(!m_busy);
        connect(confirm, &QPushButton::clicked, this,
                [this, id] { _start(_confirmLogin(id), "login confirm"); });
        buttons->addWidget(start);
        buttons->addWidget(confirm);
        column->addWidget(loginRow);

        section(QStringLiteral("telegramApiListenSection"), l10n(this, QStringLiteral("订阅服务")),
                l10n(this, QStringLiteral("开启后，系统会按所选群/频道与关键词整理消息；停止后不再更新。")));
        // Side by side, the second on its own line when the width is short.
        auto *listenRow = new QWidget(body);
        listenRow->setObjectName(QStringLiteral("telegramApiListenButtons"));
        auto *listen = new AppFlowLayout(listenRow, 12, 10);
        listen->setContentsMargins(0, 0, 0, 0);
        auto *startListen = actionButton(QStringLiteral("telegramApiListenStartButton"),
                                         current->isListening() ? l10n(this, QStringLiteral("重新应用订阅"))
                                                                : l10n(this, QStringLiteral("开启订阅服务")),
                                         AppIconGlyph::playCircle, true, body);
        startListen->setEnabled(!m_busy);
        connect(startListen, &QPushButton::clicked, this,
                [this, id] { _start(_startListen(id), "listen start"); });
        auto *stopListen =
            actionButton(QStringLiteral("telegramApiListenStopButton"),
                         l10n(this, QStringLiteral("停止订阅服务")), AppIconGlyph::pauseCircle, false, body);
        stopListen->setEnabled(!m_busy);
        connect(stopListen, &QPushButton::clicked, this,
                [this, id] { _start(_run(id, QStringLiteral("listen-stop")), "listen stop"); });
        listen->addWidget(startListen);
        listen->addWidget(stopListen);
        column->addWidget(listenRow);

        column->addSpacing(8);
        auto *sourcesRow = new QHBoxLayout;
        sourcesRow->setSpacing(8);
        QLabel *sourcesTitle = nullptr;
        QLabel *sourcesSubtitle = nullptr;
        QWidget *sources = makeTelegramSectionTitle(QStringLiteral("telegramApiSourcesSection"), sourcesTitle,
                                                    sourcesSubtitle, body);
        sourcesTitle->setText(l10n(this, QStringLiteral("消息来源")));
        sourcesSubtitle->setText(
            l10n(this, QStringLiteral("打开开关表示选择该群/频道，保存后开启订阅服务时生效。")));
        // A long one-word title (German) must not widen the panel past a
        // narrow window; it gives way to the button there.
        sources->setMinimumWidth(1);
        sourcesRow->addWidget(sources, 1);
        auto *refresh = actionButton(QStringLiteral("telegramApiDialogsRefreshButton"),
                                     l10n(this, QStringLiteral("刷新")), AppIconGlyph::refresh, false, body);
        refresh->setProperty("variant", QStringLiteral("text"));
        refresh->setEnabled(!m_busy);
        connect(refresh, &QPushButton::clicked, this,
                [this] { _start(_loadDialogs(false), "load dialogs"); });
        sourcesRow->addWidget(refresh, 0, Qt::AlignTop);
        column->addLayout(sourcesRow);
        auto *join =
            actionButton(QStringLiteral("telegramApiJoinButton"), l10n(this, QStringLiteral("加入群 / 频道")),
                         AppIconGlyph::groupAdd, false, body);
        join->setEnabled(!m_busy);
        connect(join, &QPushButton::clicked, this, [this, id] { _start(_peerAction(id), "join chat"); });
        column->addWidget(join, 0, Qt::AlignLeft);
        column->addWidget(chatArea(*current, body));
    }
    column->addStretch(1);
    const int offset = m_scroll->widget() ? m_scroll->verticalScrollBar()->value() : 0;
    m_scroll->setWidget(body);
    m_scroll->verticalScrollBar()->setValue(offset);
}

QWidget *TelegramApiDetailPanel::chatArea(const TelegramAccountRecord &account, QWidget *parent) {
    QList<TelegramDialogRow> rows;
    rows.reserve(m_dialogs.size());
    for (const TelegramDialogItem &chat : m_dialogs) {
        TelegramDialogRow row;
        row.chatId = chat.chatId();
        row.title = chat.title();
        row.subtitle = l10n(this, chat.kindLabel());
        if (!chat.username().isEmpty())
            row.subtitle += QStringLiteral(" · @") + chat.username();
        row.selected = m_selectedChatIds.contains(chat.chatId());
        row.chooserShown = row.selected && !m_notifyBots.isEmpty();
        if (row.chooserShown) {
            const auto route = m_routeBotByChatId.constFind(chat.chatId());
            row.chooserText = routeChoiceText(
                route == m_routeBotByChatId.cend() ? std::nullopt : std::optional<qint64>(*route));
        }
        rows.append(row);
    }
    m_dialogModel->setRows(rows);
    if (m_dialogs.isEmpty()) {
        const bool authorized = account.loginStatus() == QLatin1String("authorized");
        auto *hint = new QLabel(authorized ? l10n(this, QStringLiteral("暂无群/频道，可先加入后再刷新。"))
                                           : l10n(this, QStringLiteral("登录成功后可查看并选择消息来源。")),
                                parent);
        hint->setObjectName(QStringLiteral("telegramApiDialogsEmpty"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hint->setTextFormat(Qt::PlainText);
        hint->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 16px; padding: 22px 16px; }")
                .arg(AppColors::withOpacity(AppColors::primary, 0.06).name(QColor::HexArgb)));
        buildAppTheme()
            .text.bodyMedium.withColor(QColor::fromRgba(AppColors::onSurfaceVariant))
            .applyTo(hint);
        return hint;
    }
    auto *view = new TelegramDialogListView(m_dialogModel, parent);
    view->setAccessibleName(l10n(this, QStringLiteral("消息来源")));
    view->delegate()->setChooserLabel(l10n(this, QStringLiteral("匹配通知机器人")));
    view->setEnabled(!m_busy);
    // Queued: a rebuild replaces the view, which must not happen inside its
    // own event handler.
    connect(view, &TelegramDialogListView::toggleRequested, this, &TelegramApiDetailPanel::toggleChat,
            Qt::QueuedConnection);
    connect(view, &TelegramDialogListView::routeChooserRequested, this,
            &TelegramApiDetailPanel::openRouteChooser, Qt::QueuedConnection);
    return view;
}

QString TelegramApiDetailPanel::routeChoiceText(std::optional<qint64> botId) const {
    if (!botId)
        return l10n(this, QStringLiteral("默认机器人（未配置则 App 推送）"));
    for (const NotifyBotSettings &bot : m_notifyBots) {
        if (bot.id() != *botId)
            continue;
        if (bot.botUsername().isEmpty())
            return l10n(this, QStringLiteral("新机器人（待配置）")) + QStringLiteral(" #") +
                   QString::number(bot.id());
        return QStringLiteral("@") + bot.botUsername() +
               (bot.isDefault() ? l10n(this, QStringLiteral("（默认）")) : QString());
    }
    // A bot that is gone or not loaded: named, never replaced by another.
    return QStringLiteral("#") + QString::number(*botId);
}

void TelegramApiDetailPanel::toggleChat(qint64 chatId, bool on) {
    if (m_busy)
        return;
    QSet<qint64> next = m_selectedChatIds;
    if (on)
        next.insert(chatId);
    else
        next.remove(chatId);
    m_selectedChatIds = next;
    rebuild();
}

void TelegramApiDetailPanel::openRouteChooser(qint64 chatId, QRect anchor) {
    if (m_busy)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("telegramApiRouteMenu"));
    menu->setAccessibleName(l10n(this, QStringLiteral("匹配通知机器人")));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    applyAppMenuStyle(menu);
    const int width = std::clamp(anchor.width(), 200, 480);
    menu->setMinimumWidth(width);
    const QFontMetrics metrics(menu->font());
    const auto route = m_routeBotByChatId.constFind(chatId);
    const std::optional<qint64> current =
        route == m_routeBotByChatId.cend() ? std::nullopt : std::optional<qint64>(*route);
    auto addChoice = [&](std::optional<qint64> botId) {
        const QString text = routeChoiceText(botId);
        QAction *action = menu->addAction(metrics.elidedText(text, Qt::ElideRight, width - 48));
        action->setToolTip(text);
        action->setCheckable(true);
        action->setChecked(botId == current);
        action->setData(botId ? QVariant(*botId) : QVariant());
        connect(action, &QAction::triggered, this,
                [this, chatId, botId] { _start(_saveNotifyRoute(chatId, botId), "save notify route"); });
    };
    addChoice(std::nullopt);
    for (const NotifyBotSettings &bot : m_notifyBots)
        addChoice(bot.id());
    menu->popup(anchor.bottomLeft());
}

QList<qint64> TelegramApiDetailPanel::sortedSelection() const {
    QList<qint64> ids(m_selectedChatIds.cbegin(), m_selectedChatIds.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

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
            QSet<qint64> next(s->listenChatIds().cbegin(), s->listenChatIds().cend());
            for (const qint64 chat : std::as_const(self->m_selectedChatIds))
                if (listed.contains(chat))
                    next.insert(chat);
            self->m_selectedChatIds = next;
        }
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
    QCoro::Task<bool> acting = _action(load(this, current->id()));
    co_await context.guard(std::move(acting));
}

QCoro::Task<> TelegramApiDetailPanel::_saveListenTargets(qint64 sessionId) {
    const TaskContext context(this);
    auto work = [](OstrelController *c, qint64 id, QList<qint64> ids) -> QCoro::Task<> {
        co_await c->updateTelegramAccount(id, std::move(ids));
    };
    QCoro::Task<bool> acting = _action(work(&m_controller, sessionId, sortedSelection()));
    if (!co_await context.guard(std::move(acting)))
        co_return;
    showAppSnackBar(this, l10n(this, QStringLiteral("消息来源已保存")));
}

QCoro::Task<> TelegramApiDetailPanel::_startListen(qint64 sessionId) {
    const TaskContext context(this);
    const QList<qint64> ids = sortedSelection();
    auto work = [](OstrelController *c, qint64 id, QList<qint64> chats) -> QCoro::Task<> {
        co_await c->updateTelegramAccount(id, chats);
        QJsonArray array;
        for (const qint64 chat : chats)
            array.append(QJsonValue(chat));
        JsonBody body;
        body.add(QStringLiteral("chat_ids"), QJsonValue(array));
        co_await c->runTelegramAccountAction(id, QStringLiteral("listen-start"), std::move(body));
    };
    QCoro::Task<bool> acting = _action(work(&m_controller, sessionId, ids));
    if (!co_await context.guard(std::move(acting)))
        co_return;
    showAppSnackBar(this, ids.isEmpty() ? l10n(this, QStringLiteral("订阅已开启（全部会话）"))
                                        : l10n(this, QStringLiteral("订阅服务")) + QStringLiteral(" · ") +
                                              l10n(this, QStringLiteral("群/频道")) + QLatin1Char(' ') +
                                              QString::number(ids.size()));
}

QCoro::Task<> TelegramApiDetailPanel::_peerAction(qint64 sessionId) {
    const TaskContext context(this);
    DialogShell shell =
        dialogShell(QStringLiteral("joinChatDialog"), l10n(this, QStringLiteral("加入群 / 频道")));
    QLineEdit *target =
        dialogField(QStringLiteral("joinChatTarget"),
                    l10n(this, QStringLiteral("用户名 / 邀请链接 / chat id")), shell.column, shell.body);
    auto *confirm = actionButton(QStringLiteral("joinChatConfirmButton"), l10n(this, QStringLiteral("确认")),
                                 AppIconGlyph::check, true, shell.body);
    shell.column->addWidget(confirm);
    QWidget *card = shell.panel;
    connect(confirm, &QPushButton::clicked, card, [card] { popAppRoute(card, true); });
    connect(target, &QLineEdit::returnPressed, card, [card] { popAppRoute(card, true); });
    auto typed = std::make_shared<QString>();
    connect(target, &QLineEdit::textChanged, card, [typed](const QString &t) { *typed = t; });
    QTimer::singleShot(0, target, [target] { target->setFocus(Qt::OtherFocusReason); });
    QCoro::Task<std::optional<bool>> asking = showResponsiveModal<bool>(shell.panel, this, kDialogWidth);
    const std::optional<bool> answer = co_await context.guard(std::move(asking));
    if (!answer.value_or(false))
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
    QCoro::Task<bool> acting = _action(work(&m_controller, sessionId, text));
    if (!co_await context.guard(std::move(acting)))
        co_return;
    showAppSnackBar(this, l10n(this, QStringLiteral("已执行")));
    QCoro::Task<> loading = _loadDialogs(true);
    co_await context.guard(std::move(loading));
}

QCoro::Task<> TelegramApiDetailPanel::_saveNotifyRoute(qint64 telegramChatId,
                                                       std::optional<qint64> notifyBotId) {
    const TaskContext context(this);
    auto work = [](OstrelController *c, qint64 chat, std::optional<qint64> bot) -> QCoro::Task<> {
        co_await c->saveNotifyBotRoute(chat, bot);
    };
    QCoro::Task<bool> acting = _action(work(&m_controller, telegramChatId, notifyBotId));
    if (!co_await context.guard(std::move(acting)))
        co_return;
    QHash<qint64, qint64> next = m_routeBotByChatId;
    if (notifyBotId)
        next.insert(telegramChatId, *notifyBotId);
    else
        next.remove(telegramChatId);
    m_routeBotByChatId = next;
    rebuild();
    showAppSnackBar(this, notifyBotId ? l10n(this, QStringLiteral("频道/群通知机器人已设置"))
                                      : l10n(this, QStringLiteral("已使用默认通知机器人")));
}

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
    DialogShell shell =
        dialogShell(QStringLiteral("editCredentialDialog"), l10n(this, QStringLiteral("编辑 Telegram API")));
    QLineEdit *name = dialogField(QStringLiteral("editCredentialName"), l10n(this, QStringLiteral("名称")),
                                  shell.column, shell.body);
    name->setText(credential.name());
    QLineEdit *username = dialogField(QStringLiteral("editCredentialUsername"),
                                      l10n(this, QStringLiteral("用户名")), shell.column, shell.body);
    username->setPlaceholderText(l10n(this, QStringLiteral("例如 my_account")));
    username->setText(credential.username());
    {
        // The fixed "@" before the text.
        auto *at = new QLabel(QStringLiteral("@"), username);
        at->setObjectName(QStringLiteral("editCredentialUsernamePrefix"));
        at->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                              .arg(QColor::fromRgba(AppColors::onSurfaceVariant).name()));
        at->setAttribute(Qt::WA_TransparentForMouseEvents);
        at->move(12, 0);
        at->setFixedHeight(username->sizeHint().height());
        username->setTextMargins(at->fontMetrics().horizontalAdvance(QLatin1Char('@')) + 2, 0, 0, 0);
    }
    QLineEdit *apiId = dialogField(QStringLiteral("editCredentialApiId"), QStringLiteral("api_id"),
                                   shell.column, shell.body);
    apiId->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), apiId));
    apiId->setInputMethodHints(Qt::ImhDigitsOnly);
    apiId->setText(QString::number(credential.apiId()));
    QLineEdit *apiHash =
        dialogField(QStringLiteral("editCredentialApiHash"),
                    l10n(this, QStringLiteral("api_hash（留空则不改）")), shell.column, shell.body);
    apiHash->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    // The stored hash only by its last characters, as the editor shows it.
    apiHash->setPlaceholderText(TelegramApiEditorPage::maskedApiHash(credential.apiHash()));
    QLineEdit *phone = dialogField(QStringLiteral("editCredentialPhone"),
                                   l10n(this, QStringLiteral("手机号")), shell.column, shell.body);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phone->setPlaceholderText(l10n(this, QStringLiteral("例如 +8613800000000")));
    phone->setText(credential.phone());
    auto *save = actionButton(QStringLiteral("editCredentialSaveButton"),
                              l10n(this, QStringLiteral("保存修改")), AppIconGlyph::check, true, shell.body);
    shell.column->addWidget(save);
    QWidget *card = shell.panel;
    connect(save, &QPushButton::clicked, card, [card] { popAppRoute(card, true); });
    // The typed values outlive the dialog's widgets.
    struct Typed {
        QString name, username, apiId, apiHash, phone;
    };
    auto typed = std::make_shared<Typed>(
        Typed{name->text(), username->text(), apiId->text(), QString(), phone->text()});
    for (const auto &field : {std::pair{name, &Typed::name}, std::pair{username, &Typed::username},
                              std::pair{apiId, &Typed::apiId}, std::pair{apiHash, &Typed::apiHash},
                              std::pair{phone, &Typed::phone}}) {
        QString Typed::*slot = field.second;
        connect(field.first, &QLineEdit::textChanged, card,
                [typed, slot](const QString &t) { (*typed).*slot = t; });
    }
    QCoro::Task<std::optional<bool>> asking = showResponsiveModal<bool>(shell.panel, this, kDialogWidth);
    const std::optional<bool> answer = co_await context.guard(std::move(asking));
    if (!answer.value_or(false))
        co_return;
    bool parsed = false;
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
    QCoro::Task<bool> acting =
        _action(work(&m_controller, credential.id(), typed->name.trimmed(),
                     TelegramApiEditorPage::normalizedUsername(typed->username), id,
                     hash.isEmpty() ? std::nullopt : std::optional<QString>(hash), typed->phone.trimmed()));
    if (!co_await context.guard(std::move(acting)))
        co_return;
    showAppSnackBar(this, l10n(this, QStringLiteral("已更新 API 凭证")));
}

void TelegramApiDetailPanel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        rebuild();
    QWidget::changeEvent(event);
}

QCoro::Task<> showTelegramApiDetailModal(QWidget *context, OstrelController &controller,
                                         qint64 credentialId) {
    auto *panel = new TelegramApiDetailPanel(controller, credentialId);
    co_await showResponsiveModalValue(panel, context, TelegramApiDetailPanel::kModalWidth, true,
                                      TelegramApiDetailPanel::kModalHeightFraction);
}
