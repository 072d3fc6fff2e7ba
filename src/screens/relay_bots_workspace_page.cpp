/*
 * Draws a page of relay bots: a totals card, one card per bot and a floating add button. A load
 * publishes the bot list first, then asks for the statistics of each bot and publishes those
 * together. State changes go into the members, and _buildBody then makes a fresh body from them
 * instead of updating widgets in place. Tapping a card or the button pushes the settings panel,
 * and the page reloads silently when the panel reports a change and again once the route ends.
 * Guest mode loads nothing and turns the button into a sign-in request.
 */
#include "screens/relay_bots_workspace_page.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "screens/telegram_bot_settings_page.h"
#include "state/ostrel_controller.h"
#include "widgets/bots/relay_bot_card.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/thin_progress_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace {

// The body's bottom margin of 88 depends on this side and kAddButtonMargin: 16 below the button,
// 56 for the button and 16 above it. Change them together.
constexpr int kAddButtonSide = 56;
constexpr qreal kCornerRadius = 18;
constexpr int kAddButtonMargin = 16;
const QString kStatsRange = QStringLiteral("7d");

// A failed statistics request counts as zeros and does not fail the load.
QCoro::Task<NotifyBotRelayStats> statsOrZero(QCoro::Task<NotifyBotRelayStats> task) {
    try {
        co_return co_await std::move(task);
    } catch (const StaleAnswer &) {
        // This handler must come before the catch-all, or a stale answer would be turned into
        // zeros and the load would carry on.
        throw;
    } catch (...) {
        // With three bots and the second request failing, the total is the first plus the third,
        // and the second card gets zeros rather than no statistics.
        co_return NotifyBotRelayStats();
    }
}

} // namespace

RelayBotsWorkspacePage::RelayBotsWorkspacePage(OstrelController &controller, Params params, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_params(std::move(params)) {
    setObjectName(QStringLiteral("relayBotsWorkspacePage"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_progress = new AppThinProgressBar(QStringLiteral("relayBotsProgress"), this);
    m_column->addWidget(m_progress);

    // The button is a child of the page but not in m_column, so it floats over the body. It must
    // exist before _retranslate and _buildBody run, since both use it.
    m_addButton = new QToolButton(this);
    m_addButton->setObjectName(QStringLiteral("relayAddBotButton"));
    m_addButton->setFixedSize(kAddButtonSide, kAddButtonSide);
    m_addButton->setIconSize(QSize(24, 24));
    m_addButton->setCursor(Qt::PointingHandCursor);
    connect(m_addButton, &QToolButton::clicked, this,
            [this] { runTask(this, _createBot(), "relay bot create", snackBarOnFailure(this)); });

    // Nothing loads before the page is first active.
    if (m_params.guestMode) {
        m_loading = false;
    } else if (m_params.active) {
        // Set here so that a later setParams with active still true does not start a second first
        // load.
        m_activated = true;
        // Deferred to the event loop, so the load starts after the constructor has finished. With
        // the page as context object, the call is dropped if the page is destroyed first.
        QTimer::singleShot(0, this, [this] { refresh(); });
    } else {
        m_loading = false;
    }
    _retranslate();
    _buildBody();
}

RelayBotsWorkspacePage::~RelayBotsWorkspacePage() = default;

void RelayBotsWorkspacePage::setParams(Params params) {
    m_params = std::move(params);
    if (m_params.guestMode) {
        // The next sign-in loads again.
        m_activated = false;
    } else if (m_params.active && !m_activated) {
        // Marks the first load as started, so repeated calls with active set load only once until
        // guest mode clears the flag.
        m_activated = true;
        refresh();
    }
    _retranslate();
    _buildBody();
}

void RelayBotsWorkspacePage::refresh(bool silent) {
    // No failure handler is passed because _refresh shows its own errors in a snack bar.
    runTask(this, _refresh(silent), "relay bots load");
}

QCoro::Task<> RelayBotsWorkspacePage::_refresh(bool silent) {
    if (m_params.guestMode)
        co_return;
    // The ring appears only when there is nothing to show yet. A silent refresh of an empty list
    // keeps the empty state on screen instead of flashing the ring.
    if (!silent && m_bots.isEmpty() && !m_loading) {
        m_loading = true;
        _buildBody();
    }
    const TaskContext context(this);
    try {
        QCoro::Task<QList<NotifyBotSettings>> loading = m_controller.loadNotifyBots();
        const QList<NotifyBotSettings> bots = co_await context.guard(std::move(loading));
        // The list is shown before the statistics arrive. The steps below use the local bots,
        // because another refresh may replace m_bots while this one is suspended.
        m_bots = bots;
        m_loading = false;
        _buildBody();

        // The throw lands in the catch-all below, so the new list stays on screen and the message
        // goes to the snack bar.
        if (!m_controller.isAuthenticated())
            throw OstrelApiException(QStringLiteral("尚未登录。"), std::nullopt, true);
        // Asked all at once: each task runs from its creation.
        std::vector<QCoro::Task<NotifyBotRelayStats>> requests;
        requests.reserve(bots.size());
        for (const NotifyBotSettings &bot : bots)
            requests.push_back(statsOrZero(m_controller.loadNotifyBotRelayStats(bot.id(), kStatsRange)));
        QList<NotifyBotRelayStats> stats;
        stats.reserve(bots.size());
        // Awaited in list order whichever request finishes first, so stats.at(i) belongs to
        // bots.at(i).
        for (QCoro::Task<NotifyBotRelayStats> &request : requests)
            stats.append(co_await context.guard(std::move(request)));

        NotifyBotRelayStats sum;
        for (const NotifyBotRelayStats &s : stats)
            sum = sum + s;
        // The old statistics stay until all the answers are in. Nothing suspends from here to
        // _buildBody, so cards and totals change together.
        m_statsByBot.clear();
        for (qsizetype i = 0; i < bots.size(); ++i)
            m_statsByBot.insert(bots.at(i).id(), stats.at(i));
        // An empty list drops the total, otherwise an old one would reappear above the first bot
        // added later.
        m_overview = bots.isEmpty() ? std::nullopt : std::optional<NotifyBotRelayStats>(sum);
        _buildBody();
    } catch (const StaleAnswer &) {
        // Rethrown untouched, so a stale answer neither changes the page's state nor shows a
        // message.
        throw;
    } catch (...) {
        // The list and the statistics keep what they had.
        m_loading = false;
        _buildBody();
        showAppSnackBar(this, std::current_exception());
    }
}

QCoro::Task<> RelayBotsWorkspacePage::_openBotEditor(qint64 botId) {
    co_await _pushPanel(false, botId);
}

QCoro::Task<> RelayBotsWorkspacePage::_createBot() {
    // Guests never reach the panel. The tap is handed to onRequireLogin, which may be unset.
    if (m_params.guestMode) {
        if (m_params.onRequireLogin)
            m_params.onRequireLogin();
        co_return;
    }
    co_await _pushPanel(true, std::nullopt);
}

QCoro::Task<> RelayBotsWorkspacePage::_pushPanel(bool createMode, std::optional<qint64> botId) {
    // The panel holds this callback and may call it when the page is already gone, so it goes
    // through a guarded pointer instead of a bare this.
    QPointer<RelayBotsWorkspacePage> self(this);
    TelegramBotSettingsPanel::Params params;
    params.createMode = createMode;
    params.botId = botId;
    params.onChanged = [self] {
        if (self)
            self->refresh(true);
    };
    auto *panel = new TelegramBotSettingsPanel(m_controller, std::move(params));
    const TaskContext context(this);
    QCoro::Task<QVariant> pushing = pushMobilePageRouteValue(panel, this);
    co_await context.guard(std::move(pushing));
    // The route's value is ignored and the page reloads either way. It is silent, so the current
    // cards stay visible meanwhile.
    co_await context.guard(_refresh(true));
}

void RelayBotsWorkspacePage::_buildBody() {
    m_progress->setVisible(m_loading);
    // deleteLater leaves the old body alive until control returns to the event loop, so it is
    // hidden now to give up its place in the column. The delay also keeps a card alive while its
    // own handler is still running.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // The ring needs all three conditions: with bots present a load shows only the thin bar, and a
    // guest without bots gets the empty state.
    if (m_loading && m_bots.isEmpty() && !m_params.guestMode) {
        m_body = new QWidget(this);
        m_body->setObjectName(QStringLiteral("relayBotsLoading"));
        auto *centre = new QVBoxLayout(m_body);
        centre->addWidget(new AppProgressRing(36, 4, m_body), 0, Qt::AlignCenter);
    } else if (m_bots.isEmpty()) {
        m_body = _buildEmptyState(this);
    } else {
        QScrollArea *scroll = makePageScrollArea(QStringLiteral("relayBotsList"), this);
        // The viewport and the content stay unfilled so that the rounded background from
        // paintEvent shows through.
        scroll->viewport()->setAutoFillBackground(false);
        auto *content = new QWidget;
        content->setAttribute(Qt::WA_TranslucentBackground);
        auto *list = new QVBoxLayout(content);
        // The bottom clears the floating button.
        list->setContentsMargins(12, 12, 12, 88);
        list->setSpacing(0);
        if (m_overview) {
            list->addWidget(new RelayOverviewStatsCard(*m_overview, content));
            list->addSpacing(18);
        }
        for (const NotifyBotSettings &bot : std::as_const(m_bots)) {
            std::function<void()> onTap;
            if (!m_loading) {
                // The id is copied into the handler, since a refresh may replace m_bots before the
                // card is tapped.
                const qint64 id = bot.id();
                onTap = [this, id] {
                    runTask(this, _openBotEditor(id), "relay bot editor", snackBarOnFailure(this));
                };
            }
            // A bot just added has no entry until its statistics arrive, and its card is then
            // given nullopt, which differs from a failed request's zeros.
            const auto stats = m_statsByBot.constFind(bot.id());
            list->addWidget(new RelayBotCard(
                bot, stats == m_statsByBot.cend() ? std::nullopt : std::optional<NotifyBotRelayStats>(*stats),
                std::move(onTap), content));
            list->addSpacing(10);
        }
        list->addStretch(1);
        // The content was created without a parent; the scroll area takes ownership of it here.
        scroll->setWidget(content);
        m_body = scroll;
    }
    m_column->addWidget(m_body, 1);
    // A child added to a page that is already visible stays hidden until it is shown explicitly.
    m_body->show();
    // The new body is the youngest sibling and would otherwise lie on top of the button and take
    // its clicks.
    m_addButton->raise();
}

QWidget *RelayBotsWorkspacePage::_buildEmptyState(QWidget *parent) {
    const AppTheme &theme = buildAppTheme();
    auto *area = new QWidget(parent);
    area->setObjectName(QStringLiteral("relayBotsEmptyState"));
    auto *outer = new QVBoxLayout(area);
    // With stretches above and below the box, margins of 24 and 88 put its centre 32 above the
    // middle of the area.
    outer->setContentsMargins(24, 24, 24, 88);
    outer->addStretch(1);
    auto *box = new QWidget(area);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    outer->addWidget(box);
    outer->addStretch(1);
    auto *icon = new QLabel(box);
    // The pixmap is made for the current device pixel ratio, so the icon stays sharp on scaled
    // screens.
    icon->setPixmap(
        appIconPixmap(AppIconGlyph::smartToy, 42, QColor::fromRgba(AppColors::outline), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(12);
    const bool guest = m_params.guestMode;
    auto *title = new QLabel(
        guest ? appText(this, QStringLiteral("把重要消息发回 Telegram"),
                        QStringLiteral("Send important messages back to Telegram"))
              : appText(this, QStringLiteral("还没有中转机器人"), QStringLiteral("No relay bots yet")),
        box);
    title->setObjectName(QStringLiteral("relayBotsEmptyTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    theme.text.titleMedium.applyTo(title);
    column->addWidget(title);
    column->addSpacing(8);
    auto *text = new QLabel(
        guest ? appText(this,
                        QStringLiteral(
                            "Bot 中转适合团队协作或不想错过提醒的场景。比如二手群出现“MacBook”时，"
                            "机器人把原 Telegram 消息链接发给你；项目群出现客户名时，也可以同步给负责同事。"),
                        QStringLiteral(
                            "Bot Relay is useful for teamwork or important alerts. For example, when "
                            "\"MacBook\" appears in a second-hand group, the bot sends you the original "
                            "Telegram message link; when a client name appears in a project group, it can "
                            "also notify the teammate responsible."))
              : appText(this, QStringLiteral("点右下角加号，按步骤填写 Token 和接收账号，保存后才会创建。"),
                        QStringLiteral("Tap + and fill in the token and recipients step by step. The bot is "
                                       "created only when you save.")),
        box);
    text->setObjectName(QStringLiteral("relayBotsEmptyText"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(text);
    column->addWidget(text);
    return area;
}

// The icon and tooltip depend on guest mode as well as the language, so this runs on parameter
// changes too. It leaves the body alone; callers follow it with _buildBody.
void RelayBotsWorkspacePage::_retranslate() {
    const bool guest = m_params.guestMode;
    m_addButton->setIcon(appIcon(guest ? AppIconGlyph::login : AppIconGlyph::add,
                                 QColor::fromRgba(AppColors::onPrimaryContainer)));
    setAppToolTip(
        m_addButton,
        guest ? appText(this, QStringLiteral("登录后配置中转"), QStringLiteral("Sign in to configure relay"))
              : appText(this, QStringLiteral("添加中转机器人"), QStringLiteral("Add relay bot")));
}

void RelayBotsWorkspacePage::_placeAddButton() {
    // On a page of 400 by 600 the button goes to 328, 528 and ends 16 short of both edges. No
    // layout manages it, so each resize has to place it again.
    m_addButton->move(width() - kAddButtonSide - kAddButtonMargin,
                      height() - kAddButtonSide - kAddButtonMargin);
    m_addButton->raise();
}

void RelayBotsWorkspacePage::paintEvent(QPaintEvent *) {
    // A plain light background, clipped to the workspace area's rounding.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppColors::surfaceContainerLow));
    p.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

void RelayBotsWorkspacePage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _placeAddButton();
}

void RelayBotsWorkspacePage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        _retranslate();
        // The body's texts are fixed when its widgets are created, so a new language needs a new
        // body.
        _buildBody();
    }
}
