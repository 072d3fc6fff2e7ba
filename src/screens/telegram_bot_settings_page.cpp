/*
 * Edits a Telegram relay bot, or creates one in a wizard with the steps token, recipients and
 * review. The constructor shows the bot the controller already holds and schedules a load. Loading
 * and saving replace m_settings, then call _rebuild(), which chooses the wizard, the waiting view
 * or the editor from m_draftNewBot and m_botLoaded. The token field and, where its key still fits,
 * the recipients section survive a rebuild; the section reports its list into m_relayDraft, which
 * a save sends. m_busy covers the waits on the controller, and _updateControls() turns it into
 * enabled or disabled controls.
 */
#include "screens/telegram_bot_settings_page.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "state/ostrel_controller.h"
#include "widgets/bots/notify_bot_relay_config_section.h"
#include "widgets/bots/relay_bot_load_pending.h"
#include "widgets/bots/relay_bot_token_field.h"
#include "widgets/bots/relay_wizard_header.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/switch_row.h"
#include "widgets/common/thin_progress_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

AppTextStyle mutedStyle(const AppTextStyle &style) {
    return style.withColor(QColor::fromRgba(AppColors::onSurfaceVariant));
}

// Texts one above another in `box`, each with its object name, text, style
// and whether it wraps.
void addTwoLines(QWidget *box, int margin, int spacing,
                 std::initializer_list<std::tuple<QString, QString, AppTextStyle, bool>> lines) {
    // Installs the layout on `box` itself, so the box must not have one yet. The margin applies
    // above and below, not at the sides.
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, margin, 0, margin);
    column->setSpacing(spacing);
    for (const auto &[name, text, style, wrap] : lines) {
        auto *label = new QLabel(text, box);
        label->setObjectName(name);
        // Names and other outside values appear here; as plain text, any markup in them is shown
        // literally and not interpreted.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(wrap);
        style.applyTo(label);
        column->addWidget(label);
    }
}

// A reviewed value of the wizard's last step under its label; `name` names
// the row and, with "Label" and "Value", its two texts.
class ReviewRow : public QWidget {
public:
    ReviewRow(const QString &name, const QString &label, const QString &value, QWidget *parent)
        : QWidget(parent) {
        setObjectName(name);
        const AppTextTheme &text = buildAppTheme().text;
        addTwoLines(this, 10, 4,
                    {{name + QStringLiteral("Label"), label, mutedStyle(text.bodySmall), false},
                     {name + QStringLiteral("Value"), value, text.titleMedium.withWeight(700), true}});
    }
};

// "机器人身份" and the warning under it.
class SectionHeading : public QWidget {
public:
    SectionHeading(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("relayBotIdentityHeading"));
        const AppTextTheme &text = buildAppTheme().text;
        addTwoLines(
            this, 0, 3,
            {{QStringLiteral("relayBotIdentityTitle"), title, text.titleMedium, false},
             {QStringLiteral("relayBotIdentitySubtitle"), subtitle, mutedStyle(text.bodySmall), true}});
    }
};

} // namespace

namespace {

QString botTokenLabel(const QWidget *w) {
    return appText(w, QStringLiteral("Bot Token"), QStringLiteral("Bot Token"));
}

QString needTokenText(const QWidget *w) {
    return l10n(w, QStringLiteral("请填写 BotFather 提供的 Bot Token"));
}

QString needRecipientText(const QWidget *w) {
    return appText(w, QStringLiteral("请至少添加一个接收账号"),
                   QStringLiteral("Add at least one recipient account"));
}

// For labels that show a bot's name: plain text keeps Qt from reading the name as markup.
QLabel *plainLabel(const QString &name, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Builds the bars and the list once; the content of the list belongs to _rebuild(). The draft flag
// is read from m_params, as `params` has been moved from by then.
TelegramBotSettingsPanel::TelegramBotSettingsPanel(OstrelController &controller, Params params,
                                                   QWidget *parent)
    : QWidget(parent), m_controller(controller), m_params(std::move(params)),
      m_draftNewBot(m_params.createMode) {
    using namespace AppColors;
    setObjectName(QStringLiteral("telegramBotSettingsPanel"));
    // A plain QWidget subclass does not paint a style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Until the first load the editor shows the default bot. A page opened
    // for another bot waits for that one instead: the default bot's switch,
    // save and recipient switches would write the default bot in its place.
    m_settings = m_controller.notifyBot();
    if (m_settings)
        _applySettings(*m_settings);
    // False only if the page names a bot and the default bot in hand is another one. Asked for bot
    // 7 while holding bot 3, the page shows the waiting view; holding bot 7, it shows the editor
    // at once.
    m_botLoaded = m_draftNewBot || !m_params.botId || !m_settings || m_settings->id() == *m_params.botId;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("relayBotTopBar"));
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    barRow->setSpacing(4);
    m_back = makeAppIconButton(QStringLiteral("relayBotBackButton"), AppIconGlyph::arrowBack,
                               AppColors::onSurface, 22, 44, bar);
    // In the wizard this goes back one step at a time; in the editor it closes the page. The flag
    // is read at the click, because a load or a save can change it.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (m_draftNewBot)
            _onEditorBack();
        else
            popAppRoute(this);
    });
    barRow->addWidget(m_back);
    m_title = plainLabel(QStringLiteral("relayBotTitle"), bar);
    // "@name" beside the back button, also right to left.
    alignToInterfaceStart(m_title);
    // A long bot name must not widen the bar and push the refresh button out, so the title takes
    // just the space left over.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    buildAppTheme().text.titleLarge.applyTo(m_title);
    barRow->addWidget(m_title, 1);
    m_refresh = makeAppIconButton(QStringLiteral("relayBotRefreshButton"), AppIconGlyph::refresh,
                                  AppColors::onSurfaceVariant, 22, 44, bar);
    connect(m_refresh, &QToolButton::clicked, this, [this] { startLoad(); });
    barRow->addWidget(m_refresh);
    outer->addWidget(bar);

    m_progress = new AppThinProgressBar(QStringLiteral("relayBotProgress"), this);
    outer->addWidget(m_progress);

    QScrollArea *scroll = makePageScrollArea(QStringLiteral("relayBotScroll"), this);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("relayBotList"));
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(20, 6, 20, 28);
    listColumn->setSpacing(0);
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);

    // The token field: hidden text, with a switch to show it.
    m_tokenBox = new RelayBotTokenField(list);
    // The same field also serves the editor, where Enter does nothing; in the wizard it acts as
    // Next on the token step.
    connect(m_tokenBox, &RelayBotTokenField::submitted, this, [this] {
        if (m_draftNewBot && m_wizardStep == 0)
            _wizardNext();
    });
    // Hidden until a build step puts it into the column. The field is made before the first
    // _rebuild(), which finds the list through the field's parent.
    m_tokenBox->hide();
    m_tokenBox->setShown(false, this);

    // Shows what is known now, so the page has content before the load answers.
    _rebuild();
    // After the first frame, as a pushed page appears.
    QTimer::singleShot(0, this, [this] { startLoad(); });
}

TelegramBotSettingsPanel::~TelegramBotSettingsPanel() = default;

// ---- helpers ----

QString TelegramBotSettingsPanel::_maskToken(const QString &token) {
    // Short tokens become eight bullets whatever their length, since ten visible characters would
    // give away nearly all of them. From 13 characters on, the first six and the last four remain:
    // 1234567890123 becomes 123456…0123.
    if (token.size() <= 12)
        return QString(8, QChar(0x2022));
    return token.left(6) + QChar(0x2026) + token.right(4);
}

// Checks the shape only: a colon anywhere is enough, so "12:ab" passes and "12ab" does not.
// Callers trim the text first.
bool TelegramBotSettingsPanel::_hasValidToken(const QString &token) {
    return token.contains(QLatin1Char(':'));
}

// An id of 0 stands for a bot that is not stored yet, so having settings is not enough.
bool TelegramBotSettingsPanel::savedBot() const {
    return m_settings && m_settings->id() >= 1;
}

// The token is asked for while the bot is unsaved or has none stored. The order of the test
// matters: savedBot() makes sure that m_settings has a value before it is read.
bool TelegramBotSettingsPanel::identityBlockShown() const {
    return !savedBot() || !m_settings->hasBotToken();
}

// Keeps the message so that a save can send it back unchanged; this page has no field for it.
void TelegramBotSettingsPanel::_applySettings(const NotifyBotSettings &bot) {
    m_offHoursMessage = bot.offHoursMessage();
}

void TelegramBotSettingsPanel::startLoad() {
    runTask(this, _loadSettings(), "relay bot load");
}

// `isEnabled` is given by the editor's switch alone and makes a save that leaves the recipients
// out. It has no effect when `creating` is true.
void TelegramBotSettingsPanel::startSave(bool creating, std::optional<bool> isEnabled) {
    runTask(this, creating ? _saveDraftBot() : _saveSettings(false, isEnabled), "relay bot save");
}

// ---- load ----

QCoro::Task<> TelegramBotSettingsPanel::_loadSettings() {
    // Set before the first wait, so the refresh button and the other busy controls are off while
    // the list is on its way.
    m_busy = true;
    _updateControls();
    const TaskContext context(this);
    // Keeps a failure until the busy flag is cleared and the page rebuilt, so that success and
    // failure share those steps.
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<NotifyBotSettings>> loading = m_controller.loadNotifyBots();
        const QList<NotifyBotSettings> bots = co_await context.guard(std::move(loading));
        std::optional<NotifyBotSettings> selected;
        if (!bots.isEmpty()) {
            // The bot the page was opened for comes first, then the one on show, so a refresh does
            // not jump to a different bot.
            std::optional<qint64> wanted = m_params.botId;
            if (!wanted && m_settings)
                wanted = m_settings->id();
            const auto it = std::find_if(bots.begin(), bots.end(), [&](const NotifyBotSettings &b) {
                return wanted && b.id() == *wanted;
            });
            // With bots 3, 5 and 8, wanting 5 selects 5; wanting 9, or nothing at all, selects 3.
            // An empty list leaves `selected` without a value.
            selected = it != bots.end() ? *it : bots.first();
        }
        // Taken before m_settings is replaced below, to tell whether the page changes bots. 0
        // means no bot.
        const qint64 previousId = m_settings ? m_settings->id() : 0;
        const qint64 newId = m_draftNewBot ? 0 : (selected ? selected->id() : 0);
        if (m_draftNewBot) {
            // The wizard must not treat the default bot as its own: without settings a save cannot
            // carry that bot's id.
            m_settings.reset();
        } else {
            m_settings = selected;
            // With no bot to edit, the page turns into the wizard.
            m_draftNewBot = !selected.has_value();
            if (selected)
                _applySettings(*selected);
        }
        // Going from bot 3 to bot 5 drops the recipients, or a save would write those of bot 3 to
        // bot 5. The wizard keeps its list, since the user may have filled it in while the load
        // ran.
        if (previousId != newId || !m_botLoaded) {
            m_relayDraftReady = false;
            if (!m_draftNewBot)
                m_relayDraft.clear();
        }
        m_botLoaded = true;
        m_loadFailed = false;
    } catch (const StaleAnswer &) {
        // Passed on at once, without touching the panel's state or widgets, unlike the failures
        // kept below.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    m_busy = false;
    // The failure view is for a page that has no right bot to show yet. When a later refresh
    // fails, the editor stays with what it has.
    if (failure && !m_botLoaded)
        m_loadFailed = true;
    _rebuild();
    if (failure) {
        // Thrown again to sort it by type; the page is already usable at this point.
        try {
            std::rethrow_exception(failure);
        } catch (const OstrelApiException &) {
            showAppSnackBar(this, failure);
        }
        // Anything else goes on to runTask, which only logs it.
    }
}

// ---- wizard ----

void TelegramBotSettingsPanel::_wizardNext() {
    // Disabled buttons are not enough here: Enter in the token field also leads to this method,
    // and that field stays enabled while busy.
    if (m_busy)
        return;
    // Step 0 is the token, 1 the recipients, 2 the review. Each step is checked on leaving it, so
    // the review is reached with a token that has a colon and at least one recipient.
    if (m_wizardStep == 0) {
        if (!_hasValidToken(m_tokenBox->text().trimmed())) {
            showAppSnackBar(this, needTokenText(this));
            return;
        }
        m_wizardStep = 1;
    } else {
        if (m_relayDraft.isEmpty()) {
            showAppSnackBar(this, needRecipientText(this));
            return;
        }
        m_wizardStep = 2;
    }
    // The entered values survive this: the token lives in the kept field and the recipients in
    // m_relayDraft.
    _rebuild();
}

// Goes from step 2 to 1 to 0 and then closes the page. Nothing entered is cleared on the way back.
void TelegramBotSettingsPanel::_onEditorBack() {
    if (m_wizardStep > 0) {
        --m_wizardStep;
        _rebuild();
        return;
    }
    popAppRoute(this);
}

// Called by the recipients section with its whole list. From then on an ordinary save sends the
// recipients, and the editor shows its save button.
void TelegramBotSettingsPanel::_setRelayDraft(const QList<NotifyBotRecipient> &list) {
    m_relayDraft = list;
    m_relayDraftReady = true;
    // The section may be calling from its own constructor: no rebuild here.
    _updateControls();
}

// ---- save ----

QCoro::Task<> TelegramBotSettingsPanel::_saveSettings(bool creating, std::optional<bool> isEnabled) {
    // Saves a new or a stored bot. Checks come first, then the request is filled completely before
    // the first wait, so edits made during the save do not change what is sent.
    if (m_busy)
        co_return;
    const QString token = m_tokenBox->text().trimmed();
    // A page without a stored bot creates one even if the caller did not ask for it, because there
    // is no id to update.
    const bool newBot = creating || m_draftNewBot || !savedBot();
    // The switch alone never sends recipients. Otherwise a stored bot sends them once the section
    // has reported its list, so a list not yet loaded is not written as empty; a new bot sends
    // them in each case.
    const bool sendRecipients = isEnabled ? false : (m_relayDraftReady || newBot);
    // The wizard has checked both already, but the editor can also save a bot that is not stored
    // yet, and it has no steps.
    if (newBot) {
        if (!_hasValidToken(token)) {
            showAppSnackBar(this, needTokenText(this));
            co_return;
        }
        if (m_relayDraft.isEmpty()) {
            showAppSnackBar(this, needRecipientText(this));
            co_return;
        }
    } else if ((!m_settings || !m_settings->hasBotToken()) && token.isEmpty()) {
        // A stored bot may leave the field blank if its token is already known; without one there
        // is nothing to save with.
        showAppSnackBar(this, needTokenText(this));
        co_return;
    }
    // Set after the checks, so that their early returns leave the controls enabled.
    m_busy = true;
    _updateControls();

    RelayBotSaveRequest request;
    request.createBot = newBot;
    // Reading the id is valid here: when newBot is false, savedBot() has already established that
    // m_settings has a value.
    request.botId = newBot ? 0 : m_settings->id();
    // A blank field leaves the token unset in the request, which is different from sending an
    // empty one.
    if (!token.isEmpty())
        request.botToken = token;
    // The switch's value goes first, then the wizard's choice; a plain save of a stored bot
    // repeats its current state.
    if (isEnabled)
        request.enabled = *isEnabled;
    else if (newBot)
        request.enabled = m_wizardEnabled;
    else
        request.enabled = m_settings ? m_settings->isEnabled() : true;
    // Set whenever recipients go along or the bot is switched off. Switching on gives false, as
    // does a save of a stored bot whose recipients have not been reported.
    request.skipSaveProbe = sendRecipients || (isEnabled && !*isEnabled);
    // The holder is never cleared: a new bot takes the text of the bot last
    // applied (the default bot's, in the wizard).
    request.offHoursMessage = m_offHoursMessage.trimmed();
    // The list below is filled in either way; this flag tells whether it is meant to be sent.
    request.sendRecipients = sendRecipients;
    request.recipients = m_relayDraft;

    const TaskContext context(this);
    QCoro::Task<Outcome<RelayBotSaveResult>> saving = captureFailure(m_controller.saveRelayBot(request));
    Outcome<RelayBotSaveResult> outcome = co_await context.guard(std::move(saving));
    if (outcome.failed()) {
        // A co_await is not allowed inside a catch block, so the handler just notes the kind of
        // error and the alert is awaited after it.
        bool serviceError = false;
        try {
            std::rethrow_exception(outcome.error());
        } catch (const OstrelApiException &) {
            serviceError = true;
        } catch (...) {
        }
        if (serviceError) {
            QCoro::Task<> alert = showAppAlertDialog(this, outcome.error());
            // The page stays busy until the alert is closed, so a second save cannot start behind
            // it.
            co_await context.guard(std::move(alert));
        }
        m_busy = false;
        _updateControls();
        // Errors of another kind go on to runTask, after the controls have been released.
        if (!serviceError)
            outcome.rethrow();
        co_return;
    }
    const RelayBotSaveResult result = outcome.take();
    // Not a finished save: the token, the step and the draft stay as they are, so the user can add
    // a recipient and try again.
    if (result.recipientsMissing) {
        showAppSnackBar(this, needRecipientText(this));
        m_busy = false;
        _updateControls();
        co_return;
    }
    // From here the page takes over the stored bot: the wizard ends, and the next _rebuild() shows
    // the editor.
    m_draftNewBot = false;
    m_settings = result.bot;
    m_wizardStep = 0;
    _applySettings(result.bot);
    // The token has been sent; left in the field, it would go out again with the next save.
    m_tokenBox->clear();
    m_botLoaded = true;
    if (result.recipients) {
        m_relayDraft = *result.recipients;
        m_relayDraftReady = true;
        // Changes the section's key, for example from relay-recipients-5-0 to
        // relay-recipients-5-1, so that _rebuild() makes a new section instead of keeping the one
        // with the old list.
        ++m_relayGeneration;
    }
    // Cleared before the rebuild, whose last step sets the new controls by this flag.
    m_busy = false;
    _rebuild();
    if (m_params.onChanged)
        m_params.onChanged();
    showAppSnackBar(this, result.bot.canReceive() ? l10n(this, QStringLiteral("设置已保存，中转机器人已可用"))
                                                  : l10n(this, QStringLiteral("设置已保存")));
}

// ---- delete ----

QCoro::Task<> TelegramBotSettingsPanel::_deleteCurrentBot() {
    if (m_busy || !savedBot())
        co_return;
    // Copied before the question: the settings may be replaced while the dialog is open, and the
    // bot to delete is the one the user was asked about.
    const qint64 botId = m_settings->id();
    const TaskContext context(this);
    QCoro::Task<bool> asking =
        showAppConfirmDialog(this, l10n(this, QStringLiteral("删除通知机器人")),
                             l10n(this, QStringLiteral("删除后，这个中转机器人的接收账号也会一起删除。")),
                             l10n(this, QStringLiteral("取消")), l10n(this, QStringLiteral("删除")));
    const bool yes = co_await context.guard(std::move(asking));
    if (!yes)
        co_return;
    // Busy starts only after a yes, so a cancelled question changes nothing.
    m_busy = true;
    _updateControls();
    QCoro::Task<Outcome<void>> deleting = captureFailure(m_controller.deleteNotifyBotById(botId));
    const Outcome<void> outcome = co_await context.guard(std::move(deleting));
    // Released before the outcome is looked at, as the page stays open after a failure.
    m_busy = false;
    _updateControls();
    if (outcome.failed()) {
        try {
            // A service error is shown and ends the method; another kind passes this handler and
            // leaves the coroutine, so the success steps below do not run.
            outcome.rethrow();
        } catch (const OstrelApiException &) {
            showAppSnackBar(this, outcome.error());
            co_return;
        }
    }
    if (m_params.onChanged)
        m_params.onChanged();
    showAppSnackBar(this, l10n(this, QStringLiteral("已删除机器人")));
    // Comes last, because the steps before it still use this page.
    popAppRoute(this);
}

// ---- building ----

void TelegramBotSettingsPanel::_rebuild() {
    // Empties the list and builds it again for the current state. Two widgets are carried over:
    // the token field with its typed text, and the recipients section if the builder asks for the
    // same key.
    auto *list = m_tokenBox->parentWidget();
    auto *column = static_cast<QVBoxLayout *>(list->layout());
    // Keep what lives across rebuilds out of the old content.
    m_tokenBox->hide();
    column->removeWidget(m_tokenBox);
    if (m_section)
        column->removeWidget(m_section);
    const QString oldKey = m_sectionKey;
    QPointer<NotifyBotRelayConfigSection> oldSection = m_section;
    m_section = nullptr;
    m_sectionKey.clear();
    // The controls listed here are about to be deleted; the builders register the new ones.
    m_busyControls.clear();
    m_saveButton = nullptr;
    // takeAt() hands over the layout item but not its widget, so the two are freed separately.
    // Spacings have no widget. The widgets go by deleteLater() because a rebuild is often started
    // by a click on one of them, such as Next; hiding them keeps them from showing until then.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != m_tokenBox && w != oldSection) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The old section, offered for reuse by key.
    m_section = oldSection;
    m_sectionKey = oldKey;
    m_sectionKeyInUse = false;
    // The draft is tested first, so the wizard appears without waiting for the load.
    if (m_draftNewBot)
        _buildCreateWizard(column);
    else if (!m_botLoaded)
        _addLoadPending(column);
    else
        _buildBotEditor(column);
    column->addStretch(1);
    // The builder did not ask for the old section, so it goes. This happens from wizard step 1 to
    // step 2; coming back makes a new one from m_relayDraft.
    if (m_section && !m_sectionKeyInUse) {
        m_section->hide();
        m_section->deleteLater();
        m_section = nullptr;
        m_sectionKey.clear();
    }
    _updateControls();
}

// Puts the recipients section into the column and reuses the present one if its key is the same.
// The other arguments then have no effect, so whatever must produce a new section has to be part
// of the key.
void TelegramBotSettingsPanel::_placeSection(QVBoxLayout *column, const QString &key, qint64 botId,
                                             const QString &botUsername,
                                             std::optional<QList<NotifyBotRecipient>> initial,
                                             bool withOnChanged, bool showStats, bool statsFirst) {
    QWidget *list = m_tokenBox->parentWidget();
    if (!m_section || m_sectionKey != key) {
        if (m_section) {
            m_section->hide();
            m_section->deleteLater();
        }
        NotifyBotRelayConfigParams params;
        params.botId = botId;
        params.botUsername = botUsername;
        params.initialRecipients = std::move(initial);
        if (withOnChanged)
            params.onChanged = m_params.onChanged;
        // A guarded pointer, so a report that comes after the panel is gone is ignored.
        QPointer<TelegramBotSettingsPanel> self(this);
        params.onDraftChanged = [self](const QList<NotifyBotRecipient> &recipients) {
            if (self)
                self->_setRelayDraft(recipients);
        };
        params.showStats = showStats;
        params.statsFirst = statsFirst;
        // The section can report its draft from within its own constructor, so _setRelayDraft()
        // may run before m_section points to the new one.
        m_sectionKey = key;
        m_section = new NotifyBotRelayConfigSection(m_controller, std::move(params), list);
        m_section->setObjectName(QStringLiteral("relayRecipientsSection"));
    }
    m_sectionKeyInUse = true;
    column->addWidget(m_section);
    m_section->show();
}

// Builds the current step between the header and the two buttons. Every step change rebuilds the
// page, so captions and content here are fixed for one step.
void TelegramBotSettingsPanel::_buildCreateWizard(QVBoxLayout *column) {
    QWidget *list = m_tokenBox->parentWidget();
    column->addSpacing(8);
    column->addWidget(new RelayWizardHeader(m_wizardStep, this, list));
    column->addSpacing(18);

    if (m_wizardStep == 0) {
        column->addWidget(m_tokenBox);
        m_tokenBox->show();
    } else if (m_wizardStep == 1) {
        // The key is constant, so a load that ends or a language change keeps the section on this
        // step. It starts from the draft and, with no stored bot yet, has id 0 and does not notify
        // the page's opener.
        _placeSection(column, QStringLiteral("relay-recipients-wizard"), 0, QString(), m_relayDraft, false,
                      false, false);
    } else {
        column->addWidget(new ReviewRow(QStringLiteral("relayReviewToken"), botTokenLabel(this),
                                        _maskToken(m_tokenBox->text().trimmed()), list));
        auto *line = new QFrame(list);
        line->setObjectName(QStringLiteral("relayReviewDivider"));
        line->setFixedHeight(1);
        column->addWidget(line);
        QStringList names;
        for (const NotifyBotRecipient &r : std::as_const(m_relayDraft))
            names.append(r.displayName());
        column->addWidget(
            new ReviewRow(QStringLiteral("relayReviewRecipients"),
                          appText(this, QStringLiteral("接收账号"), QStringLiteral("Recipients")),
                          names.isEmpty() ? appText(this, QStringLiteral("暂无"), QStringLiteral("None"))
                                          : names.join(QStringLiteral(", ")),
                          list));
        auto *enabled = new AppSwitchRow(QStringLiteral("relayWizardEnabled"), list);
        enabled->setFlush(true);
        enabled->setTitle(
            appText(this, QStringLiteral("启用机器人通知"), QStringLiteral("Enable bot notifications")));
        enabled->setValue(m_wizardEnabled);
        // The row asks for a change and gets its value set here; while busy the request is dropped
        // and the switch stays as it was. The choice lives in m_wizardEnabled, so going back a
        // step does not lose it.
        connect(enabled, &AppSwitchRow::toggleRequested, this, [this, enabled](bool on) {
            if (m_busy)
                return;
            m_wizardEnabled = on;
            enabled->setValue(on);
        });
        m_busyControls.append(enabled);
        column->addWidget(enabled);
    }

    column->addSpacing(20);
    auto *buttons = new QWidget(list);
    buttons->setObjectName(QStringLiteral("relayWizardButtons"));
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *back = new AppElidedButton(buttons);
    back->setObjectName(QStringLiteral("relayWizardBackButton"));
    back->setProperty("variant", QStringLiteral("outlined"));
    // On the first step the button closes the page through _onEditorBack(), so it says Cancel
    // there.
    back->setText(m_wizardStep == 0 ? l10n(this, QStringLiteral("取消"))
                                    : appText(this, QStringLiteral("上一步"), QStringLiteral("Back")));
    back->setAccessibleName(back->text());
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, [this] { _onEditorBack(); });
    auto *next = new AppElidedButton(buttons);
    next->setObjectName(QStringLiteral("relayWizardNextButton"));
    next->setText(m_wizardStep < 2
                      ? l10n(this, QStringLiteral("下一步"))
                      : appText(this, QStringLiteral("保存并创建"), QStringLiteral("Save and create")));
    next->setAccessibleName(next->text());
    next->setCursor(Qt::PointingHandCursor);
    connect(next, &QPushButton::clicked, this, [this] {
        if (m_wizardStep < 2)
            _wizardNext();
        else
            startSave(true);
    });
    row->addWidget(back, 1);
    row->addWidget(next, 1);
    m_busyControls.append(back);
    m_busyControls.append(next);
    column->addWidget(buttons);
}

void TelegramBotSettingsPanel::_addLoadPending(QVBoxLayout *column) {
    auto *pending = new RelayBotLoadPending(m_loadFailed, this, m_tokenBox->parentWidget());
    connect(pending, &RelayBotLoadPending::retryRequested, this, [this] { startLoad(); });
    // There may be no retry button, so it is registered only when it exists.
    if (QWidget *retry = pending->retryButton())
        m_busyControls.append(retry);
    column->addWidget(pending);
}

// Shows the recipients first, then the switch of a stored bot, the token block where one is
// needed, and the save and delete buttons.
void TelegramBotSettingsPanel::_buildBotEditor(QVBoxLayout *column) {
    const AppTheme &theme = buildAppTheme();
    QWidget *list = m_tokenBox->parentWidget();
    const bool saved = savedBot();
    column->addSpacing(6);
    // The key holds the bot's id and the generation: another bot, or a save that returned
    // recipients, gives a new section, while other rebuilds keep edits in progress. No initial
    // list is passed, unlike in the wizard.
    if (saved)
        _placeSection(column,
                      QStringLiteral("relay-recipients-%1-%2").arg(m_settings->id()).arg(m_relayGeneration),
                      m_settings->id(), m_settings->botUsername(), std::nullopt, true, true, true);
    else
        _placeSection(column, QStringLiteral("relay-recipients-draft-%1").arg(m_relayGeneration), 0,
                      m_settings ? m_settings->botUsername() : QString(), std::nullopt, true, false, true);
    column->addSpacing(16);

    if (saved) {
        auto *enabled = new AppSwitchRow(QStringLiteral("relayBotEnabled"), list);
        enabled->setFlush(true);
        enabled->setTitle(
            appText(this, QStringLiteral("启用机器人通知"), QStringLiteral("Enable bot notifications")));
        // The stored value until a save replaces the bot.
        enabled->setValue(m_settings->isEnabled());
        // The row is not changed here. A successful save rebuilds it with the new value, and after
        // a failure it still shows the stored one.
        connect(enabled, &AppSwitchRow::toggleRequested, this, [this](bool on) {
            if (!m_busy)
                startSave(false, on);
        });
        m_busyControls.append(enabled);
        column->addWidget(enabled);
        column->addSpacing(16);
    }

    if (identityBlockShown()) {
        column->addWidget(
            new SectionHeading(appText(this, QStringLiteral("机器人身份"), QStringLiteral("Bot Identity")),
                               appText(this, QStringLiteral("Token 属于敏感凭证，请勿发给其他人。"),
                                       QStringLiteral("The token is sensitive. Do not share it.")),
                               list));
        column->addSpacing(12);
        column->addWidget(m_tokenBox);
        m_tokenBox->show();
        const QString name = m_settings ? m_settings->botUsername().trimmed() : QString();
        // The row needs a name to show; a blank one leaves it out.
        if (!name.isEmpty()) {
            auto *verified = new QWidget(list);
            verified->setObjectName(QStringLiteral("relayBotVerifiedRow"));
            auto *row = new QHBoxLayout(verified);
            row->setContentsMargins(0, 10, 0, 0);
            row->setSpacing(6);
            auto *icon = new QLabel(verified);
            icon->setPixmap(appIconPixmap(AppIconGlyph::verified, 19, QColor::fromRgba(AppColors::primary),
                                          devicePixelRatioF()));
            row->addWidget(icon);
            auto *text = plainLabel(QStringLiteral("relayBotVerifiedText"), verified);
            text->setText(appText(this, QStringLiteral("已验证机器人 @") + name,
                                  QStringLiteral("Verified bot @") + name));
            theme.text.bodyMedium.applyTo(text);
            row->addWidget(text, 1);
            column->addWidget(verified);
        }
        column->addSpacing(16);
    }

    auto *save = new AppElidedButton(list);
    save->setObjectName(QStringLiteral("relayBotSaveButton"));
    save->setIcon(appIcon(AppIconGlyph::save, QColor::fromRgba(AppColors::onPrimary)));
    save->setCursor(Qt::PointingHandCursor);
    connect(save, &QPushButton::clicked, this, [this] { startSave(false); });
    // Its text and visibility are set by _updateControls(), which _rebuild() calls after building.
    m_saveButton = save;
    m_busyControls.append(save);
    column->addWidget(save);

    if (saved) {
        column->addSpacing(10);
        auto *remove = new AppElidedButton(list);
        remove->setObjectName(QStringLiteral("relayBotDeleteButton"));
        remove->setProperty("variant", QStringLiteral("outlined"));
        remove->setIcon(appIcon(AppIconGlyph::deleteOutline, QColor::fromRgba(AppColors::error)));
        remove->setText(appText(this, QStringLiteral("删除这个机器人"), QStringLiteral("Delete this bot")));
        remove->setAccessibleName(remove->text());
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QPushButton::clicked, this,
                [this] { runTask(this, _deleteCurrentBot(), "relay bot delete"); });
        m_busyControls.append(remove);
        column->addWidget(remove);
    }
}

// Brings titles, captions and enabled states in line with the current state without replacing any
// widget. That makes it usable where a rebuild is not, as in _setRelayDraft().
void TelegramBotSettingsPanel::_updateControls() {
    if (!m_title)
        return;
    if (m_draftNewBot) {
        m_title->setText(appText(this, QStringLiteral("新增中转机器人"), QStringLiteral("Add relay bot")));
    } else {
        const QString name = m_settings ? m_settings->botUsername() : QString();
        m_title->setText(!name.trimmed().isEmpty()
                             ? QStringLiteral("@") + name
                             : appText(this, QStringLiteral("中转机器人"), QStringLiteral("Relay bot")));
    }
    m_title->setAccessibleName(m_title->text());
    setAppToolTip(m_back, m_draftNewBot ? appText(this, QStringLiteral("上一步"), QStringLiteral("Back"))
                                        : appText(this, QStringLiteral("返回"), QStringLiteral("Back")));
    // Going back is blocked only while the wizard is busy, where it would change the step under a
    // running save. The editor can be left at any time.
    m_back->setEnabled(!(m_draftNewBot && m_busy));
    setAppToolTip(m_refresh,
                  appText(this, QStringLiteral("刷新绑定状态"), QStringLiteral("Refresh binding")));
    m_refresh->setEnabled(!m_busy);
    m_progress->setVisible(m_busy);
    m_tokenBox->setLabel(botTokenLabel(this));
    // Stays enabled while busy, so typing is not interrupted by the load that starts with the
    // page.
    m_tokenBox->field()->setEnabled(true);
    // The entries are guarded pointers and turn null when their widget is deleted, hence the test.
    for (const QPointer<QWidget> &control : std::as_const(m_busyControls))
        if (control)
            control->setEnabled(!m_busy);
    if (m_saveButton) {
        const bool noSaved = !savedBot();
        // For a stored bot with a token there is nothing to save until the section has reported
        // its recipients, so the button stays hidden until then.
        m_saveButton->setVisible(identityBlockShown() || m_relayDraftReady || noSaved);
        m_saveButton->setText(
            noSaved || identityBlockShown()
                ? appText(this, QStringLiteral("验证并保存"), QStringLiteral("Verify and save"))
                : appText(this, QStringLiteral("保存接收账号"), QStringLiteral("Save recipients")));
        m_saveButton->setAccessibleName(m_saveButton->text());
    }
}

void TelegramBotSettingsPanel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The title test covers a change that arrives before the bar has been built.
    if (event->type() == QEvent::LocaleChange && m_title) {
        m_tokenBox->setShown(m_tokenBox->shown(), this);
        // Most texts are set when their widget is created, so a new language needs new widgets.
        // The typed token and a section with an unchanged key are kept.
        _rebuild();
    }
}
