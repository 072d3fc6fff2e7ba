/*
 * Shows a bot's recipients and relay statistics and keeps its own working copy of both. A change
 * of the list generally takes one path: _setRecipients stores it, _refresh redraws,
 * _emitDraftChanged hands the host a copy, and edits by the user also call onChanged. A positive
 * botId means the data comes from the controller; otherwise the section works on the draft in its
 * parameters. Requests run as coroutines that await their answers through a TaskContext guard. The
 * widgets are built once and afterwards only refilled, reordered, shown or hidden.
 */
#include "widgets/bots/notify_bot_relay_config_section.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "state/ostrel_controller.h"
#include "widgets/bots/add_recipient_dialog.h"
#include "widgets/bots/bind_help_dialog.h"
#include "widgets/bots/recipient_input.h"
#include "widgets/bots/recipient_list_model.h"
#include "widgets/bots/relay_stat_card.h"
#include "widgets/bots/section_glyphs.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/card_list.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// ---- the section ---------------------------------------------------------------------

NotifyBotRelayConfigSection::NotifyBotRelayConfigSection(OstrelController &controller,
                                                         NotifyBotRelayConfigParams params, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_params(std::move(params)) {
    setObjectName(QStringLiteral("notifyBotRelayConfigSection"));
    setAttribute(Qt::WA_TranslucentBackground);
    // This comes before the widgets exist, which works because _setRecipients touches only data.
    // The first _refresh is the one at the end of _retranslate below.
    if (m_params.initialRecipients && !m_params.initialRecipients->isEmpty()) {
        _setRecipients(*m_params.initialRecipients);
        // A draft shows its list at once.
        m_loading = m_params.botId > 0;
    }

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_loadingBox = new QWidget(this);
    m_loadingBox->setObjectName(QStringLiteral("relayConfigLoading"));
    auto *loading = new QVBoxLayout(m_loadingBox);
    loading->setContentsMargins(0, 28, 0, 28);
    loading->addWidget(new AppProgressRing(24, 3, m_loadingBox), 0, Qt::AlignCenter);
    m_column->addWidget(m_loadingBox);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("relayConfigContent"));
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(20);
    m_column->addWidget(m_content);

    // The order matters: _placeBlocks needs both blocks, and _retranslate writes into the labels
    // of both and ends in _refresh, which uses the model, the range control and the cards.
    _buildRecipientsBlock();
    _buildStatsBlock();
    _placeBlocks();
    _retranslate();
    // After the first frame: the host is laid out and shown by then.
    QTimer::singleShot(0, this, [this] { _reload(); });
}

NotifyBotRelayConfigSection::~NotifyBotRelayConfigSection() = default;

// The order is shared: the position here is the segment's index in the range control, the index
// _chooseRange receives and the place of the label in _retranslate. The strings themselves are
// what the controller is asked with.
const QStringList &NotifyBotRelayConfigSection::statsRanges() {
    static const QStringList ranges{QStringLiteral("7d"), QStringLiteral("30d"), QStringLiteral("90d"),
                                    QStringLiteral("all")};
    return ranges;
}

QRect NotifyBotRelayConfigSection::cardPartRect(int row, CardPart part) const {
    return m_delegate ? m_delegate->partRect(row, part) : QRect();
}

// ---- state -------------------------------------------------------------------------

void NotifyBotRelayConfigSection::_setRecipients(QList<NotifyBotRecipient> list) {
    // With m_nextDraftId at -1 and ids 5 and -3 in the list, 5 leaves it at -1 and -3 lowers it to
    // -4. It is not raised again when a draft is removed, so a freed id is not handed out a second
    // time.
    m_recipients = std::move(list);
    // Draft ids stay below every id present, also those of a section built
    // from earlier drafts: two recipients never share one.
    for (const NotifyBotRecipient &r : m_recipients)
        m_nextDraftId = std::min(m_nextDraftId, r.id() - 1);
}

// The host gets a list of its own: if the callback leads back into setParams and m_recipients is
// replaced, the list being read stays as it was.
void NotifyBotRelayConfigSection::_emitDraftChanged() {
    if (m_params.onDraftChanged)
        m_params.onDraftChanged(QList<NotifyBotRecipient>(m_recipients));
}

// Does only what the new parameters call for. Another bot brings a reload. A filled initial list
// is adopted only while the section's own list is empty and no load is running, so a host that
// hands the draft back does not overwrite edits made here. Otherwise the texts and the view are
// brought up to date.
void NotifyBotRelayConfigSection::setParams(NotifyBotRelayConfigParams params) {
    // Both comparisons need the old parameters, so they are made before the move replaces them.
    const qint64 previousBot = m_params.botId;
    const bool orderChanged = params.statsFirst != m_params.statsFirst;
    m_params = std::move(params);
    if (orderChanged)
        _placeBlocks();
    if (m_params.botId != previousBot) {
        _refresh();
        _reload();
        return;
    }
    if (m_params.initialRecipients && !m_params.initialRecipients->isEmpty() && m_recipients.isEmpty() &&
        !m_loading) {
        _setRecipients(*m_params.initialRecipients);
        _refresh();
        _emitDraftChanged();
        return;
    }
    _retranslate();
}

// A saved bot starts an asynchronous load. A draft is finished within the call: its list goes back
// to the initial one of the parameters, an absent list counts as empty, and earlier statistics are
// dropped.
void NotifyBotRelayConfigSection::_reload() {
    if (m_params.botId > 0) {
        runTask(this, _load(), "notify bot recipients load");
        return;
    }
    _setRecipients(m_params.initialRecipients.value_or(QList<NotifyBotRecipient>()));
    m_stats.reset();
    m_loading = false;
    _refresh();
    // An empty draft is not reported to the host.
    if (!m_recipients.isEmpty())
        _emitDraftChanged();
}

QCoro::Task<> NotifyBotRelayConfigSection::_load() {
    // Copied before the first suspension, since setParams may change the members while an answer
    // is awaited. botId then identifies a late answer: if bot 7 was asked and the section now
    // shows bot 8, both the failure path and the success path return without touching the state.
    const qint64 botId = m_params.botId;
    const bool withStats = m_params.showStats;
    const QString range = m_statsRange;
    m_loading = true;
    _refresh();
    const TaskContext context(this);
    // The answers are gathered in locals and stored only when the requests have succeeded, so a
    // failure of the statistics also leaves the earlier list in place. When statistics are not
    // wanted, stats stays empty and clears m_stats at the end.
    QList<NotifyBotRecipient> loaded;
    std::optional<NotifyBotRelayStats> stats;
    try {
        // Built before the co_await (see system_notifications_page.cpp).
        QCoro::Task<QList<NotifyBotRecipient>> recipients = m_controller.loadNotifyBotRecipients(botId);
        loaded = co_await context.guard(std::move(recipients));
        if (withStats) {
            QCoro::Task<NotifyBotRelayStats> relayStats = m_controller.loadNotifyBotRelayStats(botId, range);
            stats = co_await context.guard(std::move(relayStats));
        }
    } catch (...) {
        // A load of another bot: dropped without a word.
        if (m_params.botId != botId)
            co_return;
        // Whatever failed, the spinner ends and the list and statistics
        // stay; the service's refusal is shown, anything else only logged.
        m_loading = false;
        _refresh();
        // Rethrows the current exception to sort it by type: a service refusal is shown and ends
        // the coroutine normally, while other exceptions leave it and reach runTask.
        try {
            throw;
        } catch (const OstrelApiException &e) {
            showAppSnackBar(this, e);
            co_return;
        }
    }
    if (m_params.botId != botId)
        co_return;
    _setRecipients(std::move(loaded));
    m_stats = stats;
    m_loading = false;
    _refresh();
    _emitDraftChanged();
}

void NotifyBotRelayConfigSection::_toggleRecipient(int row, bool value) {
    if (row < 0 || row >= m_recipients.size())
        return;
    // The recipient is handed over by value. _toggle needs its old state to go back to, and the
    // row may hold another recipient when the answer arrives.
    runTask(this, _toggle(m_recipients.at(row), value), "notify bot recipient switch",
            snackBarOnFailure(this));
}

// Shows the new state at once and asks the service afterwards. Recipients are matched by id, not
// by row, because the list can change during the wait. An id of zero or below is a draft and
// causes no request. For a saved recipient, success puts the service's answer into the list, and
// failure sets the switch back and passes the error on.
QCoro::Task<> NotifyBotRelayConfigSection::_toggle(NotifyBotRecipient recipient, bool value) {
    const qint64 id = recipient.id();
    QList<NotifyBotRecipient> next;
    for (const NotifyBotRecipient &r : m_recipients)
        next.append(r.id() == id ? RecipientInput::withEnabled(r, value) : r);
    _setRecipients(std::move(next));
    _refresh();
    _emitDraftChanged();
    if (id <= 0) {
        // The host's save carries the value.
        if (m_params.onChanged)
            m_params.onChanged();
        co_return;
    }
    const TaskContext context(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<NotifyBotRecipient> patching = _patchRecipientEnabled(recipient, value);
        const NotifyBotRecipient updated = co_await context.guard(std::move(patching));
        QList<NotifyBotRecipient> answered;
        // Both ids are tested because _patchRecipientEnabled may have loaded a new list: a
        // recipient asked for as 12 may be answered as 15, and then the row with id 15 takes the
        // answer.
        for (const NotifyBotRecipient &r : m_recipients)
            answered.append(r.id() == id || r.id() == updated.id() ? updated : r);
        _setRecipients(std::move(answered));
        _refresh();
        _emitDraftChanged();
        if (m_params.onChanged)
            m_params.onChanged();
        co_return;
    } catch (const StaleAnswer &) {
        // Caught ahead of the general handler, so a stale answer leads to no rollback and no
        // redraw here.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The switch goes back to where it was.
    QList<NotifyBotRecipient> reverted;
    // Starts from the present list, not from one saved before the request, so other changes made
    // during the wait are kept and only this recipient's switch goes back.
    for (const NotifyBotRecipient &r : m_recipients)
        reverted.append(r.id() == id ? RecipientInput::withEnabled(r, recipient.isEnabled()) : r);
    _setRecipients(std::move(reverted));
    _refresh();
    _emitDraftChanged();
    std::rethrow_exception(failure); // the toast: runTask's handler
}

// Sends the switch to the service and returns the recipient it answers with. When the service does
// not find the recipient, the list is loaded anew, the same recipient is looked up in it and the
// request is repeated once under the id found. Other errors go straight to the caller, as does an
// error of the second request.
QCoro::Task<NotifyBotRecipient>
NotifyBotRelayConfigSection::_patchRecipientEnabled(NotifyBotRecipient recipient, bool value) {
    // Kept for all three requests, so that they concern the same bot even if the parameters change
    // in between.
    const qint64 botId = m_params.botId;
    const TaskContext context(this);
    std::exception_ptr first;
    try {
        QCoro::Task<NotifyBotRecipient> patching =
            m_controller.updateNotifyBotRecipient(botId, recipient.id(), value);
        co_return co_await context.guard(std::move(patching));
    } catch (const OstrelApiException &e) {
        // Only a message containing this phrase, in whatever letter case, leads to the second try.
        if (!e.message().toLower().contains(QLatin1String("recipient not found")))
            throw;
        // co_await is not allowed inside a catch handler, so the error is kept and the second try
        // follows after the block.
        first = std::current_exception();
    }
    // Once: the service knows the recipient under another id by now.
    QCoro::Task<QList<NotifyBotRecipient>> loading = m_controller.loadNotifyBotRecipients(botId);
    const QList<NotifyBotRecipient> list = co_await context.guard(std::move(loading));
    const std::optional<NotifyBotRecipient> found = RecipientInput::findSameRecipient(list, recipient);
    // Without a match, or with one that has no positive id, there is nothing to ask for again, and
    // the caller gets the first error instead of a new one.
    if (!found || found->id() <= 0)
        std::rethrow_exception(first);
    const qint64 foundId = found->id();
    // Stored before the second request, so that _toggle finds a row with the new id when the
    // answer comes. Until then the switch shows the value the loaded list has.
    _setRecipients(list);
    _refresh();
    _emitDraftChanged();
    QCoro::Task<NotifyBotRecipient> retry = m_controller.updateNotifyBotRecipient(botId, foundId, value);
    co_return co_await context.guard(std::move(retry));
}

// Removes a recipient from the section's list after the user confirms. No request to the service
// is made here; the host learns of the removal through onDraftChanged and onChanged.
QCoro::Task<> NotifyBotRelayConfigSection::_deleteRecipient(NotifyBotRecipient recipient) {
    const TaskContext context(this);
    QCoro::Task<bool> asking = showAppConfirmDialog(
        this, appText(this, QStringLiteral("删除接收账号"), QStringLiteral("Delete recipient")),
        appText(this, QStringLiteral("删除后，这个账号将不再接收中转消息。"),
                QStringLiteral("This account will no longer receive relay messages.")),
        l10n(this, QStringLiteral("取消")), l10n(this, QStringLiteral("删除")));
    const bool confirmed = co_await context.guard(std::move(asking));
    if (!confirmed)
        co_return;
    // Built from the list as it is after the question was answered, and matched by id, so changes
    // made while the dialog was open are kept.
    QList<NotifyBotRecipient> kept;
    for (const NotifyBotRecipient &r : m_recipients)
        if (r.id() != recipient.id())
            kept.append(r);
    _setRecipients(std::move(kept));
    _refresh();
    _emitDraftChanged();
    if (m_params.onChanged)
        m_params.onChanged();
}

QCoro::Task<> NotifyBotRelayConfigSection::_showAddRecipientDialog() {
    const TaskContext context(this);
    QCoro::Task<QVariant> shown =
        showResponsiveModalValue(new AddRecipientDialog(this), this, AddRecipientDialog::kWidth);
    const QVariant answer = co_await context.guard(std::move(shown));
    // The dialog pops with a QString only for its add button or Enter. A cancelled dialog gives no
    // string and adds nothing, while an empty string goes on and is answered with a message.
    if (answer.typeId() == QMetaType::QString)
        _addRecipient(answer.toString());
}

// Adds a draft recipient from typed text. A blank or duplicate entry shows a message and leaves
// the list and the host untouched; otherwise the normalised value from checkAddition is what gets
// stored.
void NotifyBotRelayConfigSection::_addRecipient(const QString &text) {
    // What the field let through is added; the service decides on the save.
    const RecipientInput::Addition addition = RecipientInput::checkAddition(text, m_recipients);
    switch (addition.verdict) {
    case RecipientInput::Addition::Verdict::blank:
        showAppSnackBar(this, l10n(this, QStringLiteral("请填写 Telegram 用户名或手机号")));
        return;
    case RecipientInput::Addition::Verdict::duplicate:
        showAppSnackBar(this, l10n(this, QStringLiteral("接收账号重复")));
        return;
    case RecipientInput::Addition::Verdict::added:
        break;
    }
    const QString &value = addition.value;
    QList<NotifyBotRecipient> next = m_recipients;
    // The draft id marks the entry as one _toggle must not send to the service. The size is read
    // before the new list is stored, so the first recipient gets 0 and the third gets 2.
    next.append(NotifyBotRecipient(m_nextDraftId, m_params.botId, QString(), value, QString(), true,
                                   qint64(m_recipients.size()), QString(), false));
    // With -4 just used, the next id is -5; _setRecipients below arrives at the same value from
    // the entry itself.
    --m_nextDraftId;
    _setRecipients(std::move(next));
    _refresh();
    _emitDraftChanged();
    if (m_params.onChanged)
        m_params.onChanged();
    showAppSnackBar(this, l10n(this, QStringLiteral("接收账号已添加，保存后生效")));
}

QCoro::Task<> NotifyBotRelayConfigSection::_showBindHelp(NotifyBotRecipient recipient) {
    // The help is built for the recipient copied at the click, so a change of the list while it is
    // open does not affect it.
    QWidget *card = makeBindHelpDialog(this, recipient.displayName(), m_params.botUsername);
    const TaskContext context(this);
    // Wider where a language's actions need more than one small dialog.
    QCoro::Task<QVariant> shown =
        showResponsiveModalValue(card, this, std::max(kBindHelpDialogWidth, card->sizeHint().width()));
    co_await context.guard(std::move(shown));
}

// The common entry for clicks reported by the card delegate and for keys caught in eventFilter, so
// the conditions below hold for both. A row outside the list is ignored, and the recipient is
// copied because the actions may replace the list.
void NotifyBotRelayConfigSection::_cardClicked(int row, CardPart part) {
    if (row < 0 || row >= m_recipients.size())
        return;
    const NotifyBotRecipient recipient = m_recipients.at(row);
    switch (part) {
    case CardPart::toggle:
        _toggleRecipient(row, !recipient.isEnabled());
        break;
    case CardPart::help:
        // A linked recipient needs no instructions, so the request has no effect for it.
        if (!recipient.isLinked())
            runTask(this, _showBindHelp(recipient), "recipient link help");
        break;
    case CardPart::remove:
        // Removal works only in editing mode, whichever way the request came in.
        if (m_editing)
            runTask(this, _deleteRecipient(recipient), "recipient delete");
        break;
    }
}

void NotifyBotRelayConfigSection::_chooseRange(int index) {
    const QStringList &ranges = statsRanges();
    // Choosing the range already in use starts no second load.
    if (index < 0 || index >= ranges.size() || ranges.at(index) == m_statsRange)
        return;
    m_statsRange = ranges.at(index);
    // Loads the recipients again together with the statistics, with the spinner in place of the
    // content meanwhile.
    _reload();
}

// ---- view ------------------------------------------------------------------------------

QWidget *NotifyBotRelayConfigSection::_heading(const QString &title, const QString &subtitle,
                                               QWidget *parent) {
    const AppTheme &theme = buildAppTheme();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    // Both labels are kept in members that _retranslate fills, so this heading can serve only one
    // block: a second call would leave the first heading without updates.
    m_statsTitle = new QLabel(title, box);
    m_statsTitle->setObjectName(QStringLiteral("relayStatsTitle"));
    m_statsTitle->setTextFormat(Qt::PlainText);
    theme.text.titleMedium.withWeight(700).applyTo(m_statsTitle);
    m_statsSubtitle = new QLabel(subtitle, box);
    m_statsSubtitle->setObjectName(QStringLiteral("relayStatsSubtitle"));
    m_statsSubtitle->setTextFormat(Qt::PlainText);
    m_statsSubtitle->setWordWrap(true);
    theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(m_statsSubtitle);
    column->addWidget(m_statsTitle);
    column->addWidget(m_statsSubtitle);
    return box;
}

// Builds the column from top to bottom: header row, description, empty note, list and footnote.
// The note helper adds its label to the column as it creates it, so the order of the calls is the
// order on screen.
void NotifyBotRelayConfigSection::_buildRecipientsBlock() {
    using namespace AppColors;
    const AppTheme &theme = buildAppTheme();
    m_recipientsBlock = new QWidget(m_content);
    m_recipientsBlock->setObjectName(QStringLiteral("relayRecipientsBlock"));
    auto *column = new QVBoxLayout(m_recipientsBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(2);
    m_recipientsTitle = new QLabel(m_recipientsBlock);
    m_recipientsTitle->setObjectName(QStringLiteral("relayRecipientsTitle"));
    m_recipientsTitle->setTextFormat(Qt::PlainText);
    theme.text.titleMedium.withWeight(700).applyTo(m_recipientsTitle);
    // The title's own width is ignored, so a long translation does not widen the section; the
    // stretch of 1 gives it what the buttons leave.
    m_recipientsTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_recipientsTitle, 1);
    m_addButton = makeAppIconButton(QStringLiteral("relayAddRecipientButton"), AppIconGlyph::add, onSurface,
                                    20, 36, m_recipientsBlock);
    // Replaces the icon the button was created with, because the factory takes an AppIconGlyph and
    // this symbol belongs to SectionGlyph.
    m_addButton->setIcon(sectionIcon(SectionGlyph::personAdd, QColor::fromRgba(onSurface)));
    connect(m_addButton, &QToolButton::clicked, this,
            [this] { runTask(this, _showAddRecipientDialog(), "recipient add"); });
    m_editButton = makeAppIconButton(QStringLiteral("relayEditRecipientsButton"), AppIconGlyph::edit,
                                     onSurface, 20, 36, m_recipientsBlock);
    connect(m_editButton, &QToolButton::clicked, this, [this] {
        m_editing = !m_editing;
        _refresh();
    });
    m_refreshButton = makeAppIconButton(QStringLiteral("relayRefreshRecipientsButton"), AppIconGlyph::refresh,
                                        onSurface, 20, 36, m_recipientsBlock);
    connect(m_refreshButton, &QToolButton::clicked, this, [this] {
        // A running load is left to finish, and the click then starts no second one.
        if (!m_loading)
            _reload();
    });
    header->addWidget(m_addButton);
    header->addWidget(m_editButton);
    header->addWidget(m_refreshButton);
    column->addLayout(header);

    // The block's plain notes, small and muted.
    const auto note =
        [this, column,
         style = theme.text.bodySmall.withColor(QColor::fromRgba(onSurfaceVariant))](const QString &name) {
            auto *label = new QLabel(m_recipientsBlock);
            label->setObjectName(name);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            style.applyTo(label);
            column->addWidget(label);
            return label;
        };
    m_description = note(QStringLiteral("relayRecipientsDescription"));
    m_empty = note(QStringLiteral("relayRecipientsEmpty"));

    m_list = new QListView(m_recipientsBlock);
    m_list->setObjectName(QStringLiteral("relayRecipientsList"));
    setUpCardList(m_list);
    // The list does not need to scroll, as _fitList makes it high enough for its rows.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_model = new RecipientListModel(this);
    m_delegate = new RecipientCardDelegate(m_list, m_model,
                                           [this](int row, CardPart part) { _cardClicked(row, part); });
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // Keyboard: Space switches the current recipient, Delete removes it
    // while editing.
    m_list->setFocusPolicy(Qt::StrongFocus);
    // Lets eventFilter see the keys before the list view applies its own handling to them.
    m_list->installEventFilter(this);
    column->addWidget(m_list);

    m_footnote = note(QStringLiteral("relayRecipientsFootnote"));
}

void NotifyBotRelayConfigSection::_buildStatsBlock() {
    m_statsBlock = new QWidget(m_content);
    m_statsBlock->setObjectName(QStringLiteral("relayStatsBlock"));
    auto *column = new QVBoxLayout(m_statsBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(_heading(QString(), QString(), m_statsBlock));
    m_ranges = new AppSegmentedControl(AppSegmentedControl::Density::compact, m_statsBlock);
    m_ranges->setObjectName(QStringLiteral("relayStatsRanges"));
    // The segments are added in the order of statsRanges with empty labels; _retranslate names
    // them later by index.
    for (const QString &range : statsRanges())
        m_ranges->addSegment(AppIconGlyph::check, QString(), QStringLiteral("relayStatsRange_") + range);
    // The chosen range carries the check mark, the others their words only.
    m_ranges->setMarkChosenOnly(true);
    connect(m_ranges, &AppSegmentedControl::segmentChosen, this, [this](int index) { _chooseRange(index); });
    column->addWidget(m_ranges, 0, Qt::AlignLeading);
    m_statGrid = new QWidget(m_statsBlock);
    m_statGrid->setObjectName(QStringLiteral("relayStatsGrid"));
    auto *grid = new QGridLayout(m_statGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const QStringList names{QStringLiteral("relayStatMessages"), QStringLiteral("relayStatPeople"),
                            QStringLiteral("relayStatDeliveries"), QStringLiteral("relayStatFailed")};
    // Fills two columns row by row: index 2 gives row 2 / 2 = 1 and column 2 % 2 = 0. _retranslate
    // and _refresh address the cards by the same index, so a change of this order must be made
    // there too.
    for (int i = 0; i < names.size(); ++i) {
        auto *card = new StatCard(names.at(i), m_statGrid);
        grid->addWidget(card, i / 2, i % 2);
        m_statCards.append(card);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addWidget(m_statGrid);
}

// Puts the two blocks in the order statsFirst asks for. removeWidget takes a widget out of the
// layout without deleting it, and has no effect on the first call, when neither block is in the
// column yet.
void NotifyBotRelayConfigSection::_placeBlocks() {
    m_contentColumn->removeWidget(m_recipientsBlock);
    m_contentColumn->removeWidget(m_statsBlock);
    if (m_params.statsFirst) {
        m_contentColumn->addWidget(m_statsBlock);
        m_contentColumn->addWidget(m_recipientsBlock);
    } else {
        m_contentColumn->addWidget(m_recipientsBlock);
        m_contentColumn->addWidget(m_statsBlock);
    }
}

// Sets the texts that depend on the language alone. Those that also depend on the state, such as
// the edit button's tip and the linked marks, are set in _refresh, which is therefore called at
// the end.
void NotifyBotRelayConfigSection::_retranslate() {
    m_recipientsTitle->setText(appText(this, QStringLiteral("接收账号"), QStringLiteral("Recipients")));
    setAppToolTip(m_addButton,
                  appText(this, QStringLiteral("添加接收账号"), QStringLiteral("Add recipient")));
    setAppToolTip(m_refreshButton,
                  appText(this, QStringLiteral("刷新绑定状态"), QStringLiteral("Refresh binding")));
    m_empty->setText(appText(this, QStringLiteral("还没有接收账号"), QStringLiteral("No recipients yet")));
    m_footnote->setText(appText(this, QStringLiteral("账号开关会在点击页面底部保存时一起生效。"),
                                QStringLiteral("Account switches take effect when you save below.")));
    m_list->setAccessibleName(m_recipientsTitle->text());
    m_statsTitle->setText(appText(this, QStringLiteral("中转统计"), QStringLiteral("Relay stats")));
    m_statsSubtitle->setText(appText(this, QStringLiteral("统计已成功转发到接收账号的消息次数"),
                                     QStringLiteral("Successful forwards delivered to recipients")));
    const QList<QPair<QString, QString>> segments{{QStringLiteral("近7天"), QStringLiteral("7d")},
                                                  {QStringLiteral("近30天"), QStringLiteral("30d")},
                                                  {QStringLiteral("近90天"), QStringLiteral("90d")},
                                                  {QStringLiteral("全部"), QStringLiteral("All")}};
    // The labels are paired with the segments by position, so this list must keep the order and
    // length of statsRanges.
    for (int i = 0; i < segments.size(); ++i)
        m_ranges->setSegmentLabel(i, appText(this, segments.at(i).first, segments.at(i).second));
    const QList<QPair<QString, QString>> cards{{QStringLiteral("转发消息"), QStringLiteral("Messages")},
                                               {QStringLiteral("转发人数"), QStringLiteral("People")},
                                               {QStringLiteral("转发次数"), QStringLiteral("Deliveries")},
                                               {QStringLiteral("失败"), QStringLiteral("failed")}};
    for (int i = 0; i < cards.size(); ++i)
        m_statCards.at(i)->setLabel(appText(this, cards.at(i).first, cards.at(i).second));
    _refresh();
}

// Brings the widgets in line with the current members. It does not change the recipients, the
// statistics or the flags, so it can follow a change of any of them once the widgets are built.
void NotifyBotRelayConfigSection::_refresh() {
    using namespace AppColors;
    const bool saved = m_params.botId > 0;
    // The spinner and the content take turns: exactly one of them is set visible.
    m_loadingBox->setVisible(m_loading);
    m_content->setVisible(!m_loading);

    m_refreshButton->setVisible(saved);
    m_refreshButton->setEnabled(!m_loading);
    m_editButton->setIcon(
        appIcon(m_editing ? AppIconGlyph::check : AppIconGlyph::edit, QColor::fromRgba(onSurface)));
    setAppToolTip(m_editButton, m_editing ? appText(this, QStringLiteral("完成编辑"), QStringLiteral("Done"))
                                          : appText(this, QStringLiteral("编辑接收账号"),
                                                    QStringLiteral("Edit recipients")));
    // The trimmed copy only decides visibility: a description of nothing but spaces is hidden,
    // while other text is shown with its spacing intact.
    const QString description = m_params.description.value_or(QString()).trimmed();
    m_description->setText(m_params.description.value_or(QString()));
    m_description->setVisible(!description.isEmpty());

    QList<RecipientListModel::Row> rows;
    rows.reserve(m_recipients.size());
    const QString linked = appText(this, QStringLiteral("已绑定"), QStringLiteral("Linked"));
    const QString notLinked = appText(this, QStringLiteral("未绑定"), QStringLiteral("Not linked"));
    for (const NotifyBotRecipient &r : m_recipients)
        rows.append({r, r.isLinked() ? linked : notLinked});
    m_model->setRows(std::move(rows), m_editing);
    m_empty->setVisible(m_recipients.isEmpty());
    m_list->setVisible(!m_recipients.isEmpty());
    m_footnote->setVisible(!saved);
    // Must follow setRows, since the height is computed from the model's row count.
    _fitList();

    // Statistics need a saved bot, so a draft shows none even with showStats on.
    m_statsBlock->setVisible(m_params.showStats && saved);
    m_ranges->setCurrentIndex(int(statsRanges().indexOf(m_statsRange)));
    // The cards are hidden until there are figures, while the range control above them stays.
    m_statGrid->setVisible(m_stats.has_value());
    if (m_stats) {
        m_statCards.at(0)->setValue(QString::number(m_stats->totalMessages()));
        m_statCards.at(1)->setValue(QString::number(m_stats->uniqueRecipients()));
        m_statCards.at(2)->setValue(QString::number(m_stats->totalSent()));
        m_statCards.at(3)->setValue(QString::number(m_stats->totalFailed()));
    }
}

void NotifyBotRelayConfigSection::_fitList() {
    const int rows = m_model->rowCount();
    // There is one gap fewer than there are cards: with cards of 60 and gaps of 8, three rows
    // would need 3 * 60 + 2 * 8 = 196. No rows are handled apart, as the formula would give a
    // negative height.
    const int height =
        rows == 0 ? 0
                  : rows * RecipientCardDelegate::kCardHeight + (rows - 1) * RecipientCardDelegate::kCardGap;
    // Nothing is set when the height is already right, which spares a new layout pass. The minimum
    // is tested as well, because a list may happen to have this height without being fixed to it.
    if (m_list->height() != height || m_list->minimumHeight() != height)
        m_list->setFixedHeight(height);
    // Positions the rows at once, also when the height has not changed.
    m_list->doItemsLayout();
}

void NotifyBotRelayConfigSection::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

// Turns keys pressed in the list into the same actions as clicks on a card. Returning true keeps
// the list view from handling the key as well; other keys and events go on as usual.
bool NotifyBotRelayConfigSection::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Without a current row this is -1, and both shortcuts below are skipped.
        const int row = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
        if (row >= 0 && key == Qt::Key_Space) {
            _cardClicked(row, CardPart::toggle);
            return true;
        }
        // Outside editing mode these keys are passed on to the list instead of being swallowed.
        if (row >= 0 && m_editing && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
            _cardClicked(row, CardPart::remove);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NotifyBotRelayConfigSection::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The cards are laid out again for the new size after the base class has handled the event.
    m_list->doItemsLayout();
}
