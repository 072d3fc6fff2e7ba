/*
 * Shows the controller's Telegram API credentials as cards in a scrolling page, with an empty
 * state when there are none. The constructor builds the fixed frame once; rebuild() recreates the
 * cards from the controller's lists when its Telegram state or the language changes, after a saved
 * edit, and around a deletion. layoutCards() then places them by hand in one or two columns.
 * Clicks start coroutines through runTask that can resume long after the click, so they take their
 * arguments by value. m_busy disables adding during a deletion, and m_refreshing keeps reloads
 * started here from overlapping.
 */
#include "screens/telegram_apis_panel.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "screens/telegram_api_detail_panel.h"
#include "screens/telegram_api_editor_page.h"
#include "state/ostrel_controller.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/styled_label.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/telegram/telegram_api_card.h"
#include "widgets/telegram/telegram_key_tile.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Shared by the header, the body margins and availableWidth(); the card widths are right as long
// as the body uses this same value on both sides.
constexpr int kSidePadding = 20;
// How far a wheel goes past the top before it refreshes.
constexpr int kWheelPull = 240;

// Takes the opener by value: the copy lives in this coroutine's frame, so a lambda's captures stay
// valid until the awaited task is done. An empty opener falls back to the modal.
QCoro::Task<> callOpener(TelegramApisPanel::DetailOpener open, QWidget *context, OstrelController &controller,
                         qint64 id) {
    if (open)
        co_await open(context, id);
    else
        co_await showTelegramApiDetailModal(context, controller, id);
}

} // namespace

// Keeps a reference to the controller, which must outlive the panel. The order matters at the end:
// retranslate() runs the first rebuild(), which needs the button, the body and the grid to exist.
TelegramApisPanel::TelegramApisPanel(OstrelController &controller, DetailOpener openDetail, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_openDetail(std::move(openDetail)) {
    using namespace AppColors;
    const AppTheme &theme = buildAppTheme();
    setObjectName(QStringLiteral("telegramApisPanel"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kSidePadding, 18, 12, 12);
    headerRow->setSpacing(12);
    headerRow->addWidget(makeTelegramKeyTile(40, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("telegramApisTitle"));
    theme.text.titleLarge.withWeight(700).applyTo(m_title);
    // With the Ignored policy a long title does not force a minimum width on the header; it takes
    // what the tile and the buttons leave.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(m_title);
    m_subtitle = new QLabel(header);
    m_subtitle->setObjectName(QStringLiteral("telegramApisSubtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    theme.text.bodySmall.withColor(QColor::fromRgba(onSurfaceVariant)).applyTo(m_subtitle);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles, 1);
    m_addButton = new AppElidedButton(header);
    m_addButton->setObjectName(QStringLiteral("telegramApisAddButton"));
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setIcon(appIcon(AppIconGlyph::add, QColor::fromRgba(onPrimary)));
    m_addButton->setIconSize(QSize(18, 18));
    connect(m_addButton, &QPushButton::clicked, this,
            [this] { runTask(this, _showEditor(std::nullopt), "telegram api editor"); });
    headerRow->addWidget(m_addButton);
    m_closeButton = makeAppIconButton(QStringLiteral("telegramApisCloseButton"), AppIconGlyph::close,
                                      onSurfaceVariant, 22, 40, header);
    connect(m_closeButton, &QToolButton::clicked, this, &TelegramApisPanel::_close);
    headerRow->addWidget(m_closeButton);
    outer->addWidget(header);

    m_scroll = makePageScrollArea(QStringLiteral("telegramApisScroll"), this);
    // Wheel turns and width changes arrive at the viewport, not at the panel, so they are caught
    // there by eventFilter().
    m_scroll->viewport()->installEventFilter(this);
    outer->addWidget(m_scroll, 1);

    // Created without a parent: setWidget() below hands it to the scroll area, which then owns it.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("telegramApisBody"));
    // The order of the items here counts: ring 0, hint 1, spacing 2, grid 3, stretch 4. rebuild()
    // inserts the empty state by index.
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(kSidePadding, 6, kSidePadding, 24);
    column->setSpacing(0);
    m_refreshRing = new AppProgressRing(24, 3, m_body);
    m_refreshRing->setObjectName(QStringLiteral("telegramApisRefreshRing"));
    m_refreshRing->hide();
    column->addWidget(m_refreshRing, 0, Qt::AlignHCenter);
    m_hint = makeWrappedLabel(QStringLiteral("telegramApisHint"),
                              theme.text.bodyMedium.withColor(QColor::fromRgba(onSurfaceVariant)), m_body);
    column->addWidget(m_hint);
    column->addSpacing(14);
    m_grid = new QWidget(m_body);
    m_grid->setObjectName(QStringLiteral("telegramApisGrid"));
    column->addWidget(m_grid);
    column->addStretch(1);
    m_scroll->setWidget(m_body);

    m_controller.follow(this, {&m_controller.telegramState()}, [this] { rebuild(); });
    retranslate();
}

TelegramApisPanel::~TelegramApisPanel() = default;

// The limit itself already gives two columns: 700 gives 2, 699 gives 1.
int TelegramApisPanel::columnsFor(int availableWidth) {
    return availableWidth >= kTwoColumnWidth ? 2 : 1;
}

// Measured from the viewport because the grid may not have its new width yet while a resize is
// being handled. A viewport 880 wide leaves 840; one narrower than the two paddings gives 0, not a
// negative width.
int TelegramApisPanel::availableWidth() const {
    return qMax(0, m_scroll->viewport()->width() - 2 * kSidePadding);
}

// Throws away every card and makes new ones, so a pointer taken from cards() is good only until
// the next call. The old cards are deleted at once, which leaves no stale ones in the grid when
// the new ones are placed.
void TelegramApisPanel::rebuild() {
    qDeleteAll(m_cards);
    m_cards.clear();
    delete m_empty;
    m_empty = nullptr;
    const QList<TelegramApiCredential> &apis = m_controller.telegramApis();
    if (apis.isEmpty()) {
        auto *holder = new QWidget(m_body);
        holder->setObjectName(QStringLiteral("telegramApisEmpty"));
        auto *box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 48, 0, 48);
        // The full width: the block centres its column itself, and an
        // aligned scroll area would shrink to its small hint. The list
        // scrolls already, so the block keeps the whole of its height.
        auto *empty = new AppEmptyState(
            appIcon(AppIconGlyph::key, QColor::fromRgba(AppColors::primary)),
            appText(this, QStringLiteral("还没有 API 凭证"), QStringLiteral("No API credentials yet")),
            appText(this,
                    QStringLiteral("点右上角「新增 API」添加。api_id 与 api_hash "
                                   "可在 Telegram 开发者网站 my.telegram.org 申请。"),
                    QStringLiteral("Add one with \"Add API\" at the top right. Get "
                                   "the api_id and api_hash from Telegram's "
                                   "developer site, my.telegram.org.")),
            {}, {}, holder);
        empty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        box->addWidget(empty);
        // Index 3 is the place between the spacing and the grid, which moves to 4. Adding an item
        // above the grid in the constructor means changing this number.
        static_cast<QVBoxLayout *>(m_body->layout())->insertWidget(3, holder);
        m_empty = holder;
    }
    const QList<TelegramAccountRecord> &accounts = m_controller.telegramAccounts();
    for (const TelegramApiCredential &credential : apis) {
        // The callbacks capture a copy of the credential, so a task started from a card does not
        // depend on the controller's list, which may change meanwhile. The busy flag is passed at
        // construction, hence the rebuild after each change of it.
        auto *card = new ApiCard(
            credential, telegramAccountsOf(credential, accounts), m_busy,
            [this, credential] { runTask(this, _openDetail(credential), "telegram api detail"); },
            [this, credential] { runTask(this, _showEditor(credential), "telegram api editor"); },
            [this, credential] {
                runTask(this, _delete(credential.id(), credential.label()), "telegram api delete");
            },
            m_grid);
        // The grid has no layout to show its children, and a child added to a parent that is
        // already visible stays hidden until it is shown.
        card->show();
        m_cards.append(card);
    }
    m_addButton->setEnabled(!m_busy);
    m_columns = 0;
    layoutCards();
}

// Places the cards row by row, each row as high as its tallest card. It sets geometry only, so it
// can run at every resize without making new cards.
void TelegramApisPanel::layoutCards() {
    const int width = availableWidth();
    m_columns = columnsFor(width);
    // For a width of 840 each card gets (840 - 14) / 2 = 413, and the second column starts at 427
    // and ends at 840. An odd remainder leaves one pixel free at the end.
    const int cardWidth = m_columns == 2 ? (width - kCardGap) / 2 : width;
    int y = 0;
    // An odd number of cards leaves the last row short; the test on i + c in both inner loops
    // keeps the index inside the list.
    for (qsizetype i = 0; i < m_cards.size(); i += m_columns) {
        int rowHeight = 0;
        for (int c = 0; c < m_columns && i + c < m_cards.size(); ++c)
            rowHeight = qMax(rowHeight, m_cards.at(i + c)->heightForWidth(cardWidth));
        // The first column at the start: the right, right to left.
        for (int c = 0; c < m_columns && i + c < m_cards.size(); ++c)
            m_cards.at(i + c)->setGeometry(
                QStyle::visualRect(layoutDirection(), QRect(0, 0, width, 0),
                                   QRect(c * (cardWidth + kCardGap), y, cardWidth, rowHeight)));
        y += rowHeight + kCardGap;
    }
    // Without a layout the grid reports no height of its own, so it is fixed here for the scroll
    // area. y ends one gap too far, which is taken off; with no cards that would give -14, hence
    // the 0.
    m_grid->setFixedHeight(m_cards.isEmpty() ? 0 : y - kCardGap);
}

void TelegramApisPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutCards();
}

// Watches without consuming: the event goes on in each case, so the page still scrolls normally.
bool TelegramApisPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_scroll->viewport()) {
        // The viewport can change width while the panel does not, for example when a scroll bar
        // appears, so resizeEvent() alone is not enough.
        if (event->type() == QEvent::Resize)
            layoutCards();
        if (event->type() == QEvent::Wheel) {
            // Pulling down past the top reloads the lists.
            const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
            const bool atTop =
                m_scroll->verticalScrollBar()->value() == m_scroll->verticalScrollBar()->minimum();
            // A positive delta means turning the wheel up. Turning down, a purely sideways turn or
            // a page away from its top starts the count again, so ordinary scrolling does not add
            // up to a refresh.
            if (!atTop || dy <= 0) {
                m_wheelPull = 0;
            } else {
                // A common mouse wheel reports 120 a notch, so two notches at the top reach 240.
                // Touchpads send smaller steps, which is why they are summed.
                m_wheelPull += dy;
                if (m_wheelPull >= kWheelPull) {
                    m_wheelPull = 0;
                    runTask(this, _refresh(), "telegram toolkit refresh");
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> TelegramApisPanel::_refresh() {
    if (m_refreshing)
        co_return;
    // Set before the first wait, so another pull during the reload returns at the test above.
    m_refreshing = true;
    m_refreshRing->show();
    const TaskContext context(this);
    // The failure is captured as a value so that the flag and the ring are reset on both outcomes
    // before it is thrown again.
    QCoro::Task<Outcome<void>> refreshing = captureFailure(m_controller.refreshTelegramToolkit(true));
    const Outcome<void> outcome = co_await context.guard(std::move(refreshing));
    m_refreshing = false;
    m_refreshRing->hide();
    // Not reported: the list keeps what the controller holds; runTask logs it.
    outcome.rethrow();
}

// Without a credential the editor adds a new one; with one it edits that. The copy moves on into
// the editor's task.
QCoro::Task<> TelegramApisPanel::_showEditor(std::optional<TelegramApiCredential> credential) {
    const TaskContext context(this);
    QCoro::Task<std::optional<bool>> editing =
        showTelegramApiEditorModal(this, m_controller, std::move(credential));
    const std::optional<bool> saved = co_await context.guard(std::move(editing));
    // Closing the editor without an answer gives no value, which counts as not saved.
    if (saved.value_or(false))
        rebuild();
}

QCoro::Task<> TelegramApisPanel::_openDetail(TelegramApiCredential credential) {
    const TaskContext context(this);
    QCoro::Task<> opening = callOpener(m_openDetail, this, m_controller, credential.id());
    co_await context.guard(std::move(opening));
}

// The id and the label are the coroutine's own copies: the card that started it is destroyed by
// the first rebuild below.
QCoro::Task<> TelegramApisPanel::_delete(qint64 id, QString label) {
    const TaskContext context(this);
    QCoro::Task<bool> asking =
        showAppConfirmDialog(this, l10n(this, QStringLiteral("删除 API？")),
                             QStringLiteral("将删除「") + label +
                                 QStringLiteral("」，并暂停关联账号的订阅服务、退出 Telegram 登录。"),
                             l10n(this, QStringLiteral("取消")), l10n(this, QStringLiteral("删除")));
    const bool confirmed = co_await context.guard(std::move(asking));
    if (!confirmed)
        co_return;
    // Busy starts after the confirmation, so cancelling leaves the page untouched. The rebuild
    // passes the flag to the cards and the add button.
    m_busy = true;
    rebuild();
    QCoro::Task<Outcome<void>> deleting = captureFailure(m_controller.deleteTelegramApi(id));
    const Outcome<void> outcome = co_await context.guard(std::move(deleting));
    // Cleared before the outcome is looked at, so a failed deletion also gives the page back its
    // controls.
    m_busy = false;
    rebuild();
    if (!outcome.failed())
        co_return;
    // Thrown again just to sort it by type: a service error is shown to the user, while another
    // kind leaves the coroutine for runTask.
    try {
        std::rethrow_exception(outcome.error());
    } catch (const OstrelApiException &) {
        showAppSnackBar(this, outcome.error());
        co_return;
    }
}

void TelegramApisPanel::_close() {
    popAppRoute(this);
}

// Sets the texts of the fixed frame, then rebuilds, because the empty state takes its texts when
// it is created. Called by the constructor and at each language change.
void TelegramApisPanel::retranslate() {
    m_title->setText(appText(this, QStringLiteral("Telegram API"), QStringLiteral("Telegram API")));
    m_subtitle->setText(
        appText(this, QStringLiteral("凭证管理 · 登录与订阅服务在弹窗中完成"),
                QStringLiteral("Credential management · sign in and subscription are handled in "
                               "the detail page")));
    m_addButton->setText(appText(this, QStringLiteral("新增 API"), QStringLiteral("Add API")));
    m_addButton->setAccessibleName(m_addButton->text());
    setAppToolTip(m_closeButton, l10n(this, QStringLiteral("关闭")));
    m_hint->setText(appText(
        this, QStringLiteral("点卡片在弹窗中登录、开启/停止订阅服务。新增时一并配置 App 推送与 Bot 通知。"),
        QStringLiteral("Tap a card to sign in and start or stop the subscription service. "
                       "Configure App Push and Bot notifications when adding an API.")));
    rebuild();
}

void TelegramApisPanel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Passes no opener, so a card's details open in their own modal. The task ends when the modal
// does.
QCoro::Task<> showTelegramApisModal(QWidget *context, OstrelController &controller) {
    auto *panel = new TelegramApisPanel(controller);
    co_await showResponsiveModalValue(panel, context, TelegramApisPanel::kModalWidth, true,
                                      TelegramApisPanel::kModalHeightFraction);
}
