/*
 * Builds the form that adds or edits a Telegram API credential together with the account's app
 * push window and the credential's own notification bot, and saves all three in one go. Edits land
 * in members, and _refresh pushes those members back into the widgets. When editing, the first
 * showing loads the bot and its recipients into the form. A save checks the input, then stores the
 * credential, the push settings and the bot in that order, because the bot is looked up by the
 * credential's id. m_busy spans each load and save, and locks the form's own fields and buttons
 * meanwhile.
 */
#include "screens/telegram_api_editor_page.h"

#include "base/utils/notify_window.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "state/ostrel_controller.h"
#include "widgets/bots/notify_bot_relay_config_section.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_push_card.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/notify_window_editor.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/styled_label.h"
#include "widgets/common/switch_row.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/telegram/telegram_credential_card.h"
#include "widgets/telegram/telegram_editor_parts.h"
#include "widgets/telegram/telegram_key_tile.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcApiEditor, "ostrel.screens.telegramApiEditor")

// The editor has no do-not-disturb controls: every save sends these.
constexpr bool kDndEnabled = false;
const QString kDndStart = QStringLiteral("22:00");
const QString kDndEnd = QStringLiteral("08:00");

// All day is written as midnight for whichever end is asked, so start and end come out equal,
// which is how an all-day window is told apart when it is read back. With allDay set, a start of
// 09:00 and an end of 18:00 both become midnight; without it the two times go through as they are.
QString windowText(bool allDay, QTime time) {
    return formatNotifyClock(allDay ? QTime(0, 0) : time);
}

} // namespace

namespace {

// A section's title in the medium title style and, 2 below it, its muted
// subtitle, both at the start; their texts are set by the page.
class SectionTitle : public QWidget {
public:
    // The labels take their object names from the section's: "telegramApiSection" gives
    // "telegramApiSectionTitle" and "telegramApiSectionSubtitle". Renaming a section therefore
    // renames its labels for anything that looks them up by name.
    SectionTitle(const QString &objectName, QWidget *parent) : QWidget(parent) {
        setObjectName(objectName);
        const AppTheme &theme = buildAppTheme();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        m_title = makeWrappedLabel(objectName + QStringLiteral("Title"), theme.text.titleMedium, this);
        column->addWidget(m_title);
        m_subtitle = makeWrappedLabel(
            objectName + QStringLiteral("Subtitle"),
            theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)), this);
        column->addWidget(m_subtitle);
    }
    QLabel *title() const { return m_title; }
    QLabel *subtitle() const { return m_subtitle; }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
};

} // namespace

// Reads the push state first, then builds the form from top to bottom, fills in the credential and
// ends with the recipients section and the texts. The order matters: the window editors are
// created from members set earlier, and the closing _retranslate runs _refresh, which touches
// nearly every widget made here. No request is sent from here; the bot is loaded from showEvent.
TelegramApiEditorPage::TelegramApiEditorPage(OstrelController &controller,
                                             std::optional<TelegramApiCredential> credential, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_credential(std::move(credential)) {
    using namespace AppColors;
    const AppTheme &theme = buildAppTheme();
    setObjectName(QStringLiteral("telegramApiEditorPage"));

    // The push window as the account has it now; start equal to end is all day.
    const AppPushSettings &push = m_controller.appPushSettings();
    // These are copies, so edits stay in the page until a save. The settings are asked for without
    // a credential id: they belong to the account, and saving them from one credential's editor
    // changes them for the others too.
    m_pushEnabled = push.isEnabled();
    const NotifyWindow pushWindow = readNotifyWindow(push.notifyStart(), push.notifyEnd());
    m_pushNotifyStart = pushWindow.start;
    m_pushNotifyEnd = pushWindow.end;
    m_pushNotifyAllDay = pushWindow.allDay;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    outer->addWidget(makeTelegramEditorHeader(m_title, m_closeButton, this));
    connect(m_closeButton, &QToolButton::clicked, this, [this] { _close(false); });

    outer->addWidget(makeTelegramEditorProgress(m_progress, this));

    m_scroll = makePageScrollArea(QStringLiteral("telegramApiEditorScroll"), this);
    // Scrolling takes the keyboard away, as dragging a list does.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Only a text field loses the focus, and only when the pointer is not over it, so a small
        // scroll while typing in the field under the pointer does not interrupt the typing.
        if (QWidget *focus = focusWidget(); focus && qobject_cast<QLineEdit *>(focus) && !focus->underMouse())
            focus->clearFocus();
    });
    outer->addWidget(m_scroll, 1);

    // Made without a parent on purpose: the scroll area takes ownership in setWidget at the end of
    // the build.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("telegramApiEditorBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(0);

    m_intro = new QLabel(body);
    m_intro->setObjectName(QStringLiteral("telegramApiEditorIntro"));
    m_intro->setWordWrap(true);
    m_intro->setFont(theme.text.bodyMedium.font);
    m_intro->setProperty("variant", QStringLiteral("caption"));
    column->addWidget(m_intro);
    column->addSpacing(18);

    // Credential.
    {
        auto *section = new SectionTitle(QStringLiteral("telegramApiSection"), body);
        m_apiSectionTitle = section->title();
        m_apiSectionSubtitle = section->subtitle();
        column->addWidget(section);
    }
    column->addSpacing(10);
    // Fills m_apiFields with the inputs and captions of the card. The validation, the save and the
    // translation all read them from there, so this has to come before any of those run.
    column->addWidget(makeTelegramApiFieldsCard(m_apiFields, body));
    column->addSpacing(20);

    // App push.
    {
        auto *section = new SectionTitle(QStringLiteral("telegramApiPushSection"), body);
        m_pushSectionTitle = section->title();
        m_pushSectionSubtitle = section->subtitle();
        column->addWidget(section);
    }
    column->addSpacing(10);
    const AppPushCard pushCard =
        makeAppPushCard(QStringLiteral("telegramApiPushCard"), QStringLiteral("telegramApiPushEnabled"),
                        _pushWindowParams(), body);
    m_pushRow = pushCard.enabled;
    m_pushWindow = pushCard.window;
    m_pushWindow->setObjectName(QStringLiteral("telegramApiPushWindow"));
    // The row only asks for a change. The new value goes into m_pushEnabled, and _refresh hands it
    // back to the row and also enables or disables the window editor below it. A request that
    // arrives during a load or save is dropped, so the member keeps the value being saved.
    connect(m_pushRow, &AppSwitchRow::toggleRequested, this, [this](bool on) {
        if (m_busy)
            return;
        m_pushEnabled = on;
        _refresh();
    });
    column->addWidget(pushCard.card);
    column->addSpacing(20);

    // The credential's notification bot.
    {
        auto *section = new SectionTitle(QStringLiteral("telegramApiBotSection"), body);
        m_botSectionTitle = section->title();
        m_botSectionSubtitle = section->subtitle();
        column->addWidget(section);
    }
    column->addSpacing(10);
    auto *botCard = makeTelegramEditorCard(QStringLiteral("telegramApiBotCard"), body);
    auto *botRows = new QVBoxLayout(botCard);
    botRows->setContentsMargins(16, 12, 16, 16);
    botRows->setSpacing(12);
    m_botRow = new AppSwitchRow(QStringLiteral("telegramApiBotEnabled"), botCard);
    m_botRow->setFlush(true);
    // Same path as the push switch: the member changes first and the row follows through _refresh.
    // Turning the bot off clears neither the token nor the recipients, so turning it on again
    // before saving finds them as they were.
    connect(m_botRow, &AppSwitchRow::toggleRequested, this, [this](bool on) {
        if (m_busy)
            return;
        m_botEnabled = on;
        _refresh();
    });
    botRows->addWidget(m_botRow);
    m_botLoadNote = new QLabel(botCard);
    m_botLoadNote->setObjectName(QStringLiteral("telegramApiBotLoadNote"));
    m_botLoadNote->setWordWrap(true);
    m_botLoadNote->setFont(theme.text.bodySmall.font);
    m_botLoadNote->setProperty("variant", QStringLiteral("errorNote"));
    botRows->addWidget(m_botLoadNote);
    {
        QWidget *box =
            makeTelegramBotTokenField(m_botTokenField, m_botTokenCaption, m_botTokenToggle, botCard);
        connect(m_botTokenField, &QLineEdit::returnPressed, m_botTokenField, &QWidget::clearFocus);
        // _refresh may run on each keystroke because it sets the field's caption and echo mode but
        // never its text; setting the text there would bring the signal back here.
        connect(m_botTokenField, &QLineEdit::textChanged, this, [this] { _refresh(); });
        connect(m_botTokenToggle, &QToolButton::clicked, this, [this] {
            m_tokenShown = !m_tokenShown;
            _refresh();
        });
        // Installed after makeTelegramBotTokenField has supplied the toggle, since eventFilter
        // moves that button whenever the field is resized.
        m_botTokenField->installEventFilter(this);
        botRows->addWidget(box);
    }
    m_verifiedRow = makeTelegramVerifiedRow(m_verifiedText, botCard);
    botRows->addWidget(m_verifiedRow);
    // An own layout keeps the section's place between the verified row and the window editor.
    // _rebuildRecipientsSection can then swap the widget without working out an index in botRows.
    m_sectionSlot = new QVBoxLayout;
    m_sectionSlot->setContentsMargins(0, 0, 0, 0);
    botRows->addLayout(m_sectionSlot);
    m_botWindow = new NotifyWindowEditor(_botWindowParams(), botCard);
    m_botWindow->setObjectName(QStringLiteral("telegramApiBotWindow"));
    botRows->addWidget(m_botWindow);
    column->addWidget(botCard);
    column->addSpacing(22);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancelButton = new AppElidedButton(body);
    m_cancelButton->setObjectName(QStringLiteral("telegramApiEditorCancelButton"));
    m_cancelButton->setProperty("variant", QStringLiteral("outlined"));
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { _close(false); });
    m_saveButton = new AppElidedButton(body);
    m_saveButton->setObjectName(QStringLiteral("telegramApiEditorSaveButton"));
    m_saveButton->setCursor(Qt::PointingHandCursor);
    connect(m_saveButton, &QPushButton::clicked, this, &TelegramApiEditorPage::_startSave);
    buttons->addWidget(m_cancelButton, 1);
    buttons->addWidget(m_saveButton, 1);
    column->addLayout(buttons);
    column->addStretch(1);
    // Hands the body to the scroll area, which owns it from now on. It is done once the body has
    // its layout, as QScrollArea expects.
    m_scroll->setWidget(body);

    // The api_hash field is left empty on purpose: the stored hash appears only masked, as the
    // placeholder, and an empty field is sent as "no change" when the credential is updated.
    if (m_credential) {
        m_apiFields.name->setText(m_credential->name());
        m_apiFields.username->setText(m_credential->username());
        m_apiFields.apiId->setText(QString::number(m_credential->apiId()));
        m_apiFields.phone->setText(m_credential->phone());
    }
    _rebuildRecipientsSection();
    _retranslate();
}

TelegramApiEditorPage::~TelegramApiEditorPage() = default;

QString TelegramApiEditorPage::maskedApiHash(const QString &hash) {
    return maskedTelegramApiHash(hash);
}

// Trims the text and drops every leading "@", so " @@my_account " becomes "my_account" and "@"
// alone becomes an empty string. An "@" further inside the text stays.
QString TelegramApiEditorPage::normalizedUsername(const QString &text) {
    QString value = text.trimmed();
    qsizetype at = 0;
    while (at < value.size() && value.at(at) == QLatin1Char('@'))
        ++at;
    return value.mid(at);
}

// A stored token counts as well as a typed one, because the field is emptied whenever a bot is
// applied and a blank field then means keeping the stored token. A text of spaces only does not
// count as typed.
bool TelegramApiEditorPage::_hasBotTokenInput() const {
    return !m_botTokenField->text().trimmed().isEmpty() || m_hasStoredBotToken;
}

// The page can be shown more than once, for example after being hidden. m_loadStarted lets only
// the first showing start the load, as a second one would replace the user's edits with the stored
// bot. A new credential has no id to load by and keeps the defaults.
void TelegramApiEditorPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_credential && !m_loadStarted) {
        m_loadStarted = true;
        // After the first frame.
        QTimer::singleShot(0, this,
                           [this] { runTask(this, _loadApiNotifyBot(), "telegram api notify bot load"); });
    }
}

// Runs the load under the busy flag. captureFailure turns an error into an outcome instead of
// letting it leave the coroutine, so the lines that clear the flag are reached after a failed load
// too and the form does not stay locked.
QCoro::Task<> TelegramApiEditorPage::_loadApiNotifyBot() {
    if (!m_credential)
        co_return;
    m_busy = true;
    _refresh();
    const TaskContext context(this);
    QCoro::Task<Outcome<void>> loading = captureFailure(_fetchAndApplyBot(m_credential->id()));
    const Outcome<void> outcome = co_await context.guard(std::move(loading));
    if (outcome.failed()) {
        // The form keeps its defaults; a save must not write them over the
        // real bot, so it is left alone until it loads.
        m_botLoadFailed = true;
        qCWarning(lcApiEditor) << "[TelegramApiEditor] bot load failed; the bot is left unchanged on save";
        showAppSnackBar(this, outcome.error());
    }
    m_busy = false;
    _refresh();
}

// Both requests finish before any member changes, so a failure in the second leaves the form as it
// was rather than showing a new bot with old recipients. The same method serves the first load and
// the retry inside a save, and its success clears m_botLoadFailed for both.
QCoro::Task<> TelegramApiEditorPage::_fetchAndApplyBot(qint64 credentialId) {
    const TaskContext context(this);
    QCoro::Task<NotifyBotSettings> ensuring = m_controller.ensureTelegramApiNotifyBot(credentialId);
    const NotifyBotSettings bot = co_await context.guard(std::move(ensuring));
    QList<NotifyBotRecipient> recipients;
    // A bot without a positive id has no recipients to ask for; the list then stays empty and no
    // second request is made.
    if (bot.id() > 0) {
        QCoro::Task<QList<NotifyBotRecipient>> loading = m_controller.loadNotifyBotRecipients(bot.id());
        recipients = co_await context.guard(std::move(loading));
    }
    _applyApiNotifyBot(bot);
    m_recipientDraft = recipients;
    // Raising the revision changes the section's key, so the rebuild below replaces the section
    // and starts it from the new draft even when the bot id is the same.
    ++m_recipientsRevision;
    m_botLoadFailed = false;
    _rebuildRecipientsSection();
    _refresh();
}

// Copies a bot from the service over the form's bot state, dropping what was there. It leaves the
// recipients alone; callers replace the draft themselves and then rebuild the section.
void TelegramApiEditorPage::_applyApiNotifyBot(const NotifyBotSettings &bot) {
    m_apiNotifyBot = bot;
    m_botEnabled = bot.isEnabled();
    const NotifyWindow botWindow = readNotifyWindow(bot.notifyStart(), bot.notifyEnd());
    m_botNotifyStart = botWindow.start;
    m_botNotifyEnd = botWindow.end;
    m_botNotifyAllDay = botWindow.allDay;
    m_hasStoredBotToken = bot.hasBotToken();
    m_botUsername = bot.botUsername().trimmed();
    // Comes last because clearing a field with text in it emits textChanged, which runs _refresh
    // at once; by then the other members already describe the new bot. It also drops the typed
    // token, so the next save does not send it again.
    m_botTokenField->clear();
}

// Called for edits made in the section itself. It neither raises the revision nor rebuilds, since
// that would replace the section the user is working in.
void TelegramApiEditorPage::_setRecipientDraft(const QList<NotifyBotRecipient> &list) {
    m_recipientDraft = list;
}

// The api_id must parse as a whole number above zero: an empty field or "12a" fails the parse,
// while "0" parses and fails the range check. A hash is demanded only while the service has no
// credential from this page yet; once one exists, a blank hash means keeping the stored one.
bool TelegramApiEditorPage::_validateCredentialStep() {
    bool ok = false;
    const qint64 apiId = m_apiFields.apiId->text().trimmed().toLongLong(&ok);
    if (!ok || apiId <= 0) {
        showAppSnackBar(this, l10n(this, QStringLiteral("请填写有效的 api_id")));
        return false;
    }
    if (!m_credential && !m_savedCredential && m_apiFields.apiHash->text().trimmed().isEmpty()) {
        showAppSnackBar(this, l10n(this, QStringLiteral("请填写有效的 api_hash")));
        return false;
    }
    return true;
}

// With the bot off there is nothing to require. With it on, a typed or stored token and at least
// one recipient are needed; whether the recipients are linked is only judged after saving, from
// the list read back.
bool TelegramApiEditorPage::_validateBotStep() {
    if (!m_botEnabled)
        return true;
    if (!_hasBotTokenInput()) {
        showAppSnackBar(
            this, appText(this, QStringLiteral("启用机器人通知时请填写 Bot Token，或不启用改走 App 推送"),
                          QStringLiteral("Enter a Bot Token to enable bot notifications, or turn it "
                                         "off to use App push")));
        return false;
    }
    if (m_recipientDraft.isEmpty()) {
        showAppSnackBar(this,
                        appText(this, QStringLiteral("请至少添加一个接收账号，或关闭机器人通知改走 App 推送"),
                                QStringLiteral("Add at least one recipient account, or disable bot "
                                               "notifications to use App push")));
        return false;
    }
    return true;
}

void TelegramApiEditorPage::_startSave() {
    runTask(this, _save(), "telegram api save");
}

QCoro::Task<> TelegramApiEditorPage::_save() {
    if (m_busy)
        co_return;
    if (!_validateCredentialStep())
        co_return;
    // Without a loaded bot there is nothing of the bot to check: it is not
    // saved this time.
    if (!m_botLoadFailed && !_validateBotStep())
        co_return;
    // Set only after the checks, because their early returns leave without clearing it. From here
    // to the outcome a second press of Save returns at the top.
    m_busy = true;
    _refresh();
    const TaskContext context(this);
    // _saveSteps can end early, finish or fail, and each of these comes back as an outcome here,
    // so the flag is cleared in one place. A failure leaves the page open with the input still in
    // it.
    QCoro::Task<Outcome<void>> saving = captureFailure(_saveSteps());
    const Outcome<void> outcome = co_await context.guard(std::move(saving));
    m_busy = false;
    _refresh();
    if (outcome.failed())
        showAppSnackBar(this, outcome.error());
}

// The steps are separate requests and nothing is rolled back. If the push settings fail, the
// credential stays stored; the next save updates it and sends the rest again, which works because
// _upsertApiCredential remembers what it stored.
QCoro::Task<> TelegramApiEditorPage::_saveSteps() {
    const TaskContext context(this);
    // m_botLoadFailed is set only by _loadApiNotifyBot, which returns at once without a
    // credential, so m_credential can be dereferenced here.
    if (m_botLoadFailed) {
        // Once more before anything is sent: with the real bot in the form
        // the user can check it and save again.
        QCoro::Task<Outcome<void>> retry = captureFailure(_fetchAndApplyBot(m_credential->id()));
        const Outcome<void> loaded = co_await context.guard(std::move(retry));
        if (!loaded.failed()) {
            showAppSnackBar(this,
                            appText(this, QStringLiteral("已载入机器人设置，请确认后再保存"),
                                    QStringLiteral("Bot settings loaded. Check them, then save again")));
            // Nothing has been sent at this point. The retry has cleared m_botLoadFailed, so the
            // next press of Save runs the bot checks that were passed over this time and takes the
            // full path.
            co_return;
        }
        qCWarning(lcApiEditor) << "[TelegramApiEditor] bot still not loaded; saving without it";
    }
    const bool skipBot = m_botLoadFailed;

    // The credential goes first because the bot is fetched by its id, and a new credential gets
    // that id only from this request.
    QCoro::Task<TelegramApiCredential> upserting = _upsertApiCredential();
    const TelegramApiCredential saved = co_await context.guard(std::move(upserting));

    AppPushSettingsInput push;
    push.isEnabled = m_pushEnabled;
    push.notifyStart = windowText(m_pushNotifyAllDay, m_pushNotifyStart);
    push.notifyEnd = windowText(m_pushNotifyAllDay, m_pushNotifyEnd);
    push.dndEnabled = kDndEnabled;
    push.dndStart = kDndStart;
    push.dndEnd = kDndEnd;
    QCoro::Task<AppPushSettings> pushing = m_controller.saveAppPushSettings(push);
    co_await context.guard(std::move(pushing));

    // The bot's state in the form is still the defaults, so no bot request is made. The page
    // closes with true, since the credential and push settings did change.
    if (skipBot) {
        showAppSnackBar(this,
                        appText(this, QStringLiteral("已保存 API 与推送设置；机器人设置未能载入，未作修改"),
                                QStringLiteral("API and push settings saved. The bot settings could not be "
                                               "loaded and were left unchanged")));
        _close(true);
        co_return;
    }

    // Being off does not skip the bot: it is still saved, with botWanted false and its window and
    // any typed token. Only the recipients and the check that they are linked are left out.
    const bool botWanted = m_botEnabled && _hasBotTokenInput();
    QCoro::Task<NotifyBotSettings> persisting = _persistBotNotifySettings(saved, botWanted);
    const NotifyBotSettings bot = co_await context.guard(std::move(persisting));
    if (botWanted) {
        QCoro::Task<bool> reloading = _reloadRecipientsAndRequireLinked(bot);
        // False leaves the page open, although the credential, the push settings, the bot and its
        // recipients are stored by now. The user links the missing account and saves again, which
        // goes over the same records.
        if (!co_await context.guard(std::move(reloading)))
            co_return;
    }
    showAppSnackBar(this, isEdit() ? l10n(this, QStringLiteral("已更新 API 与通知设置"))
                                   : l10n(this, QStringLiteral("已保存 API 与通知设置")));
    _close(true);
}

// Creates the credential once and updates it from then on. If a first save creates id 12 and then
// stops because a recipient is not linked, the second save finds 12 in m_savedCredential and
// updates it, where another create would leave two credentials.
QCoro::Task<TelegramApiCredential> TelegramApiEditorPage::_upsertApiCredential() {
    const TaskContext context(this);
    bool ok = false;
    qint64 apiId = m_apiFields.apiId->text().trimmed().toLongLong(&ok);
    if (!ok)
        apiId = 0;
    const QString apiHash = m_apiFields.apiHash->text().trimmed();
    const QString username = normalizedUsername(m_apiFields.username->text());
    const QString phone = m_apiFields.phone->text().trimmed();
    const QString name = m_apiFields.name->text().trimmed();
    std::optional<qint64> id;
    if (m_savedCredential)
        id = m_savedCredential->id();
    else if (m_credential)
        id = m_credential->id();
    if (!id) {
        QCoro::Task<TelegramApiCredential> creating =
            m_controller.createTelegramApi(name, username, apiId, apiHash, phone);
        m_savedCredential = co_await context.guard(std::move(creating));
    } else {
        // A blank hash is passed as nullopt rather than as an empty string, which keeps "not
        // entered" distinct from a value. The other fields are sent as they stand, so an emptied
        // name or phone is sent empty.
        QCoro::Task<TelegramApiCredential> updating = m_controller.updateTelegramApi(
            *id, name, username, apiId, apiHash.isEmpty() ? std::nullopt : std::optional<QString>(apiHash),
            phone);
        m_savedCredential = co_await context.guard(std::move(updating));
    }
    co_return *m_savedCredential;
}

// Saves the bot before its recipients, since the recipients are stored under the saved bot's id.
// The credential is taken by value so that the coroutine holds its own copy across the awaits.
QCoro::Task<NotifyBotSettings> TelegramApiEditorPage::_persistBotNotifySettings(TelegramApiCredential saved,
                                                                                bool botWanted) {
    const TaskContext context(this);
    const QString typed = m_botTokenField->text().trimmed();
    const std::optional<QString> token = typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
    QCoro::Task<NotifyBotSettings> ensuring = m_controller.ensureTelegramApiNotifyBot(saved.id());
    const NotifyBotSettings bot = co_await context.guard(std::move(ensuring));
    const QString start = windowText(m_botNotifyAllDay, m_botNotifyStart);
    const QString end = windowText(m_botNotifyAllDay, m_botNotifyEnd);
    // The probe is skipped unless the bot is wanted and there is someone it could reach. A wanted
    // bot that can already receive is probed; otherwise one linked recipient in the draft is
    // enough. A draft of one linked and one unlinked account gives false, and a draft of unlinked
    // accounts only gives true, so a first save can go through before anyone has sent /start.
    bool skipProbe = true;
    if (botWanted && bot.canReceive())
        skipProbe = false;
    else if (botWanted)
        skipProbe = std::none_of(m_recipientDraft.cbegin(), m_recipientDraft.cend(),
                                 [](const NotifyBotRecipient &r) { return r.isLinked(); });
    QCoro::Task<NotifyBotSettings> saving =
        m_controller.saveNotifyBotById(bot.id(), token, botWanted, skipProbe, start, end);
    const NotifyBotSettings savedBot = co_await context.guard(std::move(saving));
    // The draft may have been put together before the bot had an id, as with a new credential,
    // where the section works with bot id 0. Each entry is therefore copied with its fields
    // unchanged except the bot id, which becomes the saved bot's. With the bot off, no recipients
    // are sent.
    if (botWanted && !m_recipientDraft.isEmpty()) {
        QList<NotifyBotRecipient> list;
        list.reserve(m_recipientDraft.size());
        for (const NotifyBotRecipient &r : std::as_const(m_recipientDraft))
            list.append(NotifyBotRecipient(r.id(), savedBot.id(), r.chatId(), r.recipientUsername(),
                                           r.label(), r.isEnabled(), r.sortOrder(), r.lastError(),
                                           r.isLinked()));
        QCoro::Task<NotifyBotRecipientsAndSchedules> replacing =
            m_controller.saveNotifyBotRecipientsAndSchedules(savedBot.id(), list);
        co_await context.guard(std::move(replacing));
    }
    co_return savedBot;
}

// Reads the recipients back after the save, because the draft's linked marks may be older than the
// service's. The form takes over the saved bot and that list either way, so when the answer is
// false the page shows the stored state and the next save starts from it.
QCoro::Task<bool> TelegramApiEditorPage::_reloadRecipientsAndRequireLinked(NotifyBotSettings saved) {
    const TaskContext context(this);
    QCoro::Task<QList<NotifyBotRecipient>> loading = m_controller.loadNotifyBotRecipients(saved.id());
    const QList<NotifyBotRecipient> list = co_await context.guard(std::move(loading));
    _applyApiNotifyBot(saved);
    m_recipientDraft = list;
    ++m_recipientsRevision;
    _rebuildRecipientsSection();
    _refresh();
    // The check for an empty list is needed because all_of is true for one. Every recipient has to
    // be linked: one linked and one unlinked account still gives false.
    const bool allLinked =
        !list.isEmpty() &&
        std::all_of(list.cbegin(), list.cend(), [](const NotifyBotRecipient &r) { return r.isLinked(); });
    if (allLinked)
        co_return true;
    showAppSnackBar(
        this,
        appText(this, QStringLiteral("还有接收账号未绑定，请用该账号向机器人发送 /start，绑定成功后再保存"),
                QStringLiteral("Some recipients are not linked yet. Send /start to the bot from "
                               "that account, then save again")));
    co_return false;
}

void TelegramApiEditorPage::_close(bool result) {
    popAppRoute(this, result);
}

// Built anew at each _refresh, so the editor follows both the push switch and the busy flag. An
// edit calls _refresh in turn, which passes the current window back to the editor.
NotifyWindowEditorParams TelegramApiEditorPage::_pushWindowParams() {
    NotifyWindowEditorParams params =
        notifyWindowParamsOn(m_pushNotifyAllDay, m_pushNotifyStart, m_pushNotifyEnd, [this] { _refresh(); });
    params.enabled = m_pushEnabled && !m_busy;
    params.compact = false;
    return params;
}

NotifyWindowEditorParams TelegramApiEditorPage::_botWindowParams() {
    NotifyWindowEditorParams params =
        notifyWindowParamsOn(m_botNotifyAllDay, m_botNotifyStart, m_botNotifyEnd, [this] { _refresh(); });
    // Editable whether the bot switch is on or off.
    params.enabled = !m_busy;
    params.compact = true;
    return params;
}

// The key ties a section to one bot and one revision: bot 7 at revision 2 gives
// "api-notify-recipients-7-2". Under an unchanged key the section only gets new parameters;
// otherwise it is replaced. Code that replaces the draft therefore raises m_recipientsRevision
// before calling this.
void TelegramApiEditorPage::_rebuildRecipientsSection() {
    const qint64 botId = m_apiNotifyBot ? m_apiNotifyBot->id() : 0;
    const QString key = QStringLiteral("api-notify-recipients-%1-%2").arg(botId).arg(m_recipientsRevision);
    NotifyBotRelayConfigParams params;
    params.botId = botId;
    params.botUsername = m_botUsername;
    params.initialRecipients = m_recipientDraft;
    // Only the section on screen speaks for the draft, not one on its way out.
    params.onDraftChanged = [this, key](const QList<NotifyBotRecipient> &list) {
        if (key == m_sectionKey)
            _setRecipientDraft(list);
    };
    params.showStats = false;
    params.statsFirst = false;
    params.description = l10n(this, QStringLiteral("启用机器人时请添加个人接收账号；不启用则只走 App 推送。"
                                                   "未绑定账号需先用该号给机器人发送 /start。"));
    if (m_section && key == m_sectionKey) {
        m_section->setParams(std::move(params));
        return;
    }
    // A new bot or a new revision starts the section afresh from the draft.
    if (m_section)
        m_section->deleteLater();
    // Changed before the new section is built. The old one lives on until the event loop deletes
    // it, and from this line its draft changes no longer match the key, while a change reported by
    // the new one during its construction already does.
    m_sectionKey = key;
    m_section = new NotifyBotRelayConfigSection(m_controller, std::move(params));
    m_section->setObjectName(QStringLiteral("telegramApiRecipientsSection"));
    m_section->setProperty("sectionKey", key);
    // The section was made without a parent; adding it to the slot, which lies inside the card's
    // layout, makes it a child of the card.
    m_sectionSlot->addWidget(m_section);
}

// The one place where state becomes visible: handlers change a member and call this, and it sets
// the widgets from the members whatever changed. It can run at any time after construction and
// starts no request.
void TelegramApiEditorPage::_refresh() {
    const bool busy = m_busy;
    m_progress->setVisible(busy);
    m_closeButton->setEnabled(!busy);
    m_cancelButton->setEnabled(!busy);
    m_saveButton->setEnabled(!busy);
    m_saveButton->setText(busy ? appText(this, QStringLiteral("保存中…"), QStringLiteral("Saving…"))
                          : isEdit() ? l10n(this, QStringLiteral("保存修改"))
                                     : l10n(this, QStringLiteral("保存")));
    m_saveButton->setAccessibleName(m_saveButton->text());
    // The save reads some of these fields only after earlier requests have come back, the token
    // last of all. Keeping them disabled until then means the text sent is the text that was
    // checked.
    for (QLineEdit *field : {m_apiFields.name, m_apiFields.username, m_apiFields.apiId, m_apiFields.apiHash,
                             m_apiFields.phone, m_botTokenField})
        field->setEnabled(!busy);
    m_pushRow->setValue(m_pushEnabled);
    m_pushRow->setEnabled(!busy);
    m_pushWindow->setParams(_pushWindowParams());
    m_botRow->setValue(m_botEnabled);
    m_botRow->setEnabled(!busy);
    m_botWindow->setParams(_botWindowParams());

    m_botTokenCaption->setText(
        m_hasStoredBotToken
            ? appText(this, QStringLiteral("新 Bot Token（留空则不修改）"),
                      QStringLiteral("New Bot Token (leave blank to keep unchanged)"))
            : appText(this, QStringLiteral("Bot Token（可选）"), QStringLiteral("Bot Token (optional)")));
    m_botTokenField->setAccessibleName(m_botTokenCaption->text());
    m_botTokenField->setEchoMode(m_tokenShown ? QLineEdit::Normal : QLineEdit::Password);
    const QString tip =
        m_tokenShown ? appText(this, QStringLiteral("隐藏 Bot Token"), QStringLiteral("Hide Bot Token"))
                     : appText(this, QStringLiteral("显示 Bot Token"), QStringLiteral("Show Bot Token"));
    setAppToolTip(m_botTokenToggle, tip);
    m_botTokenToggle->setIcon(appIcon(m_tokenShown ? AppIconGlyph::visibilityOff : AppIconGlyph::visibility,
                                      QColor::fromRgba(AppColors::onSurfaceVariant)));
    m_botTokenToggle->setEnabled(!busy);

    // The name comes from the last bot applied from the service, so the row stays hidden until one
    // with a username has been loaded or saved. Typing a new token does not change it.
    m_verifiedRow->setVisible(!m_botUsername.isEmpty());
    m_verifiedText->setText(appText(this, QStringLiteral("已验证机器人 @") + m_botUsername,
                                    QStringLiteral("Verified bot @") + m_botUsername));
    m_botLoadNote->setVisible(m_botLoadFailed);
    m_scroll->updateGeometry();
}

// Sets the texts that depend only on the language or on whether a credential is edited, at
// construction and at each language change. Texts that also depend on the busy flag, the stored
// token or the toggle are set in _refresh, which is why this ends by calling it.
void TelegramApiEditorPage::_retranslate() {
    m_title->setText(isEdit() ? appText(this, QStringLiteral("编辑 API"), QStringLiteral("Edit API"))
                              : appText(this, QStringLiteral("新增 API"), QStringLiteral("Add API")));
    setAppToolTip(m_closeButton, l10n(this, QStringLiteral("关闭")));
    m_intro->setText(
        appText(this,
                QStringLiteral("请填写在 Telegram 开发者网站 my.telegram.org 申请到的 api_id 与 "
                               "api_hash。"),
                QStringLiteral("Enter the api_id and api_hash you obtained from Telegram's developer "
                               "site, my.telegram.org.")));
    m_apiSectionTitle->setText(appText(this, QStringLiteral("Telegram API"), QStringLiteral("Telegram API")));
    m_apiSectionSubtitle->setText(
        appText(this, QStringLiteral("登录与订阅服务使用的凭证"),
                QStringLiteral("Credentials used for sign-in and subscription service")));
    m_apiFields.nameCaption->setText(l10n(this, QStringLiteral("名称")));
    m_apiFields.name->setPlaceholderText(l10n(this, QStringLiteral("便于识别，如 主号 API")));
    m_apiFields.usernameCaption->setText(l10n(this, QStringLiteral("用户名")));
    m_apiFields.username->setPlaceholderText(l10n(this, QStringLiteral("例如 my_account")));
    m_apiFields.apiIdCaption->setText(QStringLiteral("api_id"));
    m_apiFields.apiHashCaption->setText(isEdit() ? l10n(this, QStringLiteral("api_hash（留空则不改）"))
                                                 : QStringLiteral("api_hash"));
    // The stored hash only by its last characters, to recognise it.
    m_apiFields.apiHash->setPlaceholderText(m_credential ? maskedApiHash(m_credential->apiHash())
                                                         : QString());
    m_apiFields.phoneCaption->setText(l10n(this, QStringLiteral("手机号")));
    m_apiFields.phone->setPlaceholderText(l10n(this, QStringLiteral("例如 ")) +
                                          QStringLiteral("+8613800000000"));
    // Runs after the captions have their new texts, because the accessible names are copied from
    // them; any earlier and a screen reader would get the previous language.
    for (auto [field, caption] : {std::pair{m_apiFields.name, m_apiFields.nameCaption},
                                  std::pair{m_apiFields.username, m_apiFields.usernameCaption},
                                  std::pair{m_apiFields.apiId, m_apiFields.apiIdCaption},
                                  std::pair{m_apiFields.apiHash, m_apiFields.apiHashCaption},
                                  std::pair{m_apiFields.phone, m_apiFields.phoneCaption}})
        field->setAccessibleName(caption->text());

    m_pushSectionTitle->setText(
        appText(this, QStringLiteral("App 通知设置"), QStringLiteral("App Notification Settings")));
    m_pushSectionSubtitle->setText(
        appText(this, QStringLiteral("没有可用 Bot 通知时，通过 App 接收命中提醒"),
                QStringLiteral("Receive matched alerts in the app when no Bot notification is available")));
    m_pushRow->setTitle(appText(this, QStringLiteral("启用 App 推送"), QStringLiteral("Enable App Push")));
    m_botSectionTitle->setText(
        appText(this, QStringLiteral("Telegram Bot 转发"), QStringLiteral("Telegram Bot Forwarding")));
    m_botSectionSubtitle->setText(appText(
        this, QStringLiteral("可选。未设置机器人时，命中只走 App 推送；与中转页的 Bot 相互独立"),
        QStringLiteral("Optional. Without a bot, matched hits use App push only. Independent from relay "
                       "bots.")));
    m_botRow->setTitle(
        appText(this, QStringLiteral("启用机器人通知"), QStringLiteral("Enable bot notifications")));
    m_botRow->setSubtitle(appText(this, QStringLiteral("关闭或不填 Token 时只使用 App 推送"),
                                  QStringLiteral("When off or without a Token, only App push is used")));
    m_botLoadNote->setText(
        appText(this, QStringLiteral("机器人设置未能载入。保存时会先重新载入，不会覆盖已有设置。"),
                QStringLiteral("The bot settings could not be loaded. Saving loads them again "
                               "first and never overwrites them.")));
    m_cancelButton->setText(l10n(this, QStringLiteral("取消")));
    m_cancelButton->setAccessibleName(m_cancelButton->text());
    _refresh();
}

// The toggle is placed by hand rather than by a layout: its left edge is 36 from the field's right
// edge, and a height of 28 is centred. A field of 400 by 48 puts it at x 364 and y 10. The event
// is only watched; the base class's answer is returned, so the field still handles its own resize.
bool TelegramApiEditorPage::eventFilter(QObject *watched, QEvent *event) {
    // The show toggle sits at the field's end.
    if (watched == m_botTokenField && event->type() == QEvent::Resize)
        m_botTokenToggle->move(m_botTokenField->width() - 36, (m_botTokenField->height() - 28) / 2);
    return QWidget::eventFilter(watched, event);
}

// A language change reaches the page as LocaleChange, so an open form is translated in place. Text
// the user has entered stays, since _retranslate sets captions and placeholders but no field's
// content.
void TelegramApiEditorPage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        _retranslate();
    QWidget::changeEvent(event);
}

// The credential is taken by value and moved into the page, so later changes to the caller's copy
// do not show in an open editor; without one the page adds a new credential. The controller is
// held by reference and has to outlive the modal.
QCoro::Task<std::optional<bool>> showTelegramApiEditorModal(QWidget *context, OstrelController &controller,
                                                            std::optional<TelegramApiCredential> credential) {
    auto *page = new TelegramApiEditorPage(controller, std::move(credential));
    co_return co_await showResponsiveModal<bool>(page, context, TelegramApiEditorPage::kModalWidth, true,
                                                 TelegramApiEditorPage::kModalHeightFraction);
}
