/*
 * Builds a bot list whose outcome is a route result: the add, refresh, select and edit actions
 * each close the sheet through popAppRoute with a value packed by actionValue, and the opener
 * turns it back with actionFrom. The sheet itself changes no bot. The constructor takes a snapshot
 * of the bots, their unread totals and their linked accounts, and build() makes the widgets from
 * that snapshot. A change of language therefore runs build() again without asking the callbacks a
 * second time.
 */
#include "widgets/support/support_bot_list_sheet.h"

#include "base/utils/formatters.h"
#include "core/theme/app_icons.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icon_button.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/support/support_bot_sheets.h"
#include "widgets/support/support_pane_frame.h"
#include "widgets/support/support_side_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantMap>

#include <algorithm>

ChannelBotListSheet::ChannelBotListSheet(
    const QList<ChannelBot> &bots, std::optional<qint64> selectedBotId,
    const std::function<qint64(qint64)> &unreadForBot,
    const std::function<std::optional<TelegramAccountRecord>(const ChannelBot &)> &accountForBot,
    QWidget *parent)
    : QWidget(parent), m_bots(bots), m_selectedBotId(selectedBotId) {
    setObjectName(QStringLiteral("channelBotListSheet"));
    setAttribute(Qt::WA_StyledBackground);
    // Both callbacks run here and are not kept, so they need to be valid only during construction.
    // m_unread and m_accounts run parallel to m_bots: build() reads all three with the same index,
    // so each bot must add exactly one entry to each list, even when it has no account.
    for (const ChannelBot &bot : bots) {
        m_unread.append(unreadForBot(bot.id()));
        m_accounts.append(accountForBot(bot));
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    build();
}

void ChannelBotListSheet::changeEvent(QEvent *event) {
    // The check on m_content skips a locale change that arrives before the constructor's first
    // build(), when the outer layout may not exist yet.
    if (event->type() == QEvent::LocaleChange && m_content)
        build();
    QWidget::changeEvent(event);
}

void ChannelBotListSheet::build() {
    // Deleting the old content also deletes its child list and takes the widget out of the outer
    // layout. m_list is cleared at once because list() hands it out, and the branch without bots
    // returns without setting it again. On the first build m_content is null and the delete does
    // nothing.
    delete m_content;
    m_list = nullptr;
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    const QList<ChannelBot> &bots = m_bots;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(m_content);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 12, 12);
    auto *texts = new QVBoxLayout;
    auto *title =
        new QLabel(appText(this, QStringLiteral("客服机器人号"), QStringLiteral("Support bots")), header);
    title->setProperty("variant", QStringLiteral("supportSheetTitle"));
    alignToInterfaceStart(title);
    const int n = int(bots.size());
    auto *count = new QLabel(
        appText(this, QStringLiteral("%1 个机器人").arg(n), QStringLiteral("%1 bots").arg(n)), header);
    count->setObjectName(QStringLiteral("channelBotListCount"));
    count->setProperty("variant", QStringLiteral("supportNote"));
    alignToInterfaceStart(count);
    texts->addWidget(title);
    texts->addWidget(count);
    row->addLayout(texts, 1);
    auto *add = makeAppIconButton(QStringLiteral("channelBotListAddButton"), AppIconGlyph::add, 0xFF1677FF,
                                  22, 40, header);
    setAppToolTip(add, appText(this, QStringLiteral("新增客服机器人"), QStringLiteral("Add support bot")));
    connect(add, &QToolButton::clicked, this, [this] {
        popAppRoute(this, actionValue({BotListActionType::add, 0}));
    });
    auto *refresh = makeAppIconButton(QStringLiteral("channelBotListRefreshButton"), AppIconGlyph::refresh,
                                      0xFF475569, 22, 40, header);
    setAppToolTip(refresh, l10n(this, QStringLiteral("刷新")));
    connect(refresh, &QToolButton::clicked, this, [this] {
        popAppRoute(this, actionValue({BotListActionType::refresh, 0}));
    });
    row->addWidget(add);
    row->addWidget(refresh);
    column->addWidget(header);
    column->addWidget(supportDivider(false, m_content));
    if (bots.isEmpty()) {
        column->addWidget(
            new AppEmptyState(
                appIcon(AppIconGlyph::smartToy, QColor(0xFF1677FF)),
                appText(this, QStringLiteral("暂无客服机器人号"), QStringLiteral("No support bots")),
                appText(this,
                        QStringLiteral("点击右上角加号新增客服机器人。创建后可以把 Bot "
                                       "放到主页、群公告或商品说明里，客户发来的咨询会进入客服会话列表。"),
                        QStringLiteral("Tap the plus button to add a support bot. After creating it, place "
                                       "the bot on your profile, group announcement, or product page; "
                                       "customer questions will appear in the support chat list.")),
                {}, {}, m_content),
            1);
        // A child created under a parent that is already visible starts hidden, so a rebuild after
        // a language change shows the new content explicitly. list() stays null on this path, and
        // callers have to allow for that.
        m_content->show();
        return;
    }
    m_list = new SupportSideListView(SupportSideRowDelegate::Form::desktop,
                                     QStringLiteral("channelBotListSheetList"), m_content);
    QList<SupportSideRow> rows;
    for (qsizetype i = 0; i < bots.size(); ++i) {
        const ChannelBot &bot = bots.at(i);
        SupportSideRow r;
        r.id = bot.id();
        // Compares an optional with an id: without a selection the optional is empty and equals no
        // id, so no row is marked.
        r.selected = m_selectedBotId == bot.id();
        r.initial = displayInitial(bot.displayName());
        r.title = bot.displayName();
        r.subtitle = supportBotSubtitle(this, bot, m_accounts.at(i));
        r.badge = m_unread.at(i);
        r.manage = true;
        rows.append(r);
    }
    m_list->rowModel()->setRows(rows);
    connect(m_list, &SupportSideListView::rowActivated, this, [this](qint64 id) {
        popAppRoute(this, actionValue({BotListActionType::select, id}));
    });
    connect(m_list, &SupportSideListView::manageActivated, this, [this](qint64 id) {
        popAppRoute(this, actionValue({BotListActionType::edit, id}));
    });
    column->addWidget(m_list, 1);
    m_content->show();
}

void ChannelBotListSheet::setWindowHeight(int windowHeight) {
    // A window 800 high gives 576; one of 400 gives 288, raised to 360, and one of 1000 gives 720,
    // cut to 620. updateGeometry() tells the parent layout that sizeHint() has changed.
    m_height = std::clamp(int(windowHeight * 0.72), 360, 620);
    updateGeometry();
}

QSize ChannelBotListSheet::sizeHint() const {
    return {560, m_height};
}

// The action type travels as its number in the enum, so actionValue and actionFrom must keep the
// same keys and the same meaning for each number. Add and refresh carry bot id 0.
QVariant ChannelBotListSheet::actionValue(const BotListAction &action) {
    return QVariantMap{{QStringLiteral("type"), int(action.type)}, {QStringLiteral("botId"), action.botId}};
}

std::optional<BotListAction> ChannelBotListSheet::actionFrom(const QVariant &value) {
    // An invalid variant, or one that holds anything but a QVariantMap, gives no action, so the
    // caller can tell it from a real choice.
    if (!value.isValid() || value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    return BotListAction{BotListActionType(map.value(QStringLiteral("type")).toInt()),
                         map.value(QStringLiteral("botId")).toLongLong()};
}
