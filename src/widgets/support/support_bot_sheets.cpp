/*
 * Holds the form that adds or manages one support bot, and the subtitle text that describes a bot
 * in a list row. Whether the form was given a bot fixes its mode for its whole life: that decides
 * which controls exist, which texts they show and which of the two callbacks saves. The account
 * and status choices are kept in members as the user changes them, while the name and token are
 * read from their fields when _submit() runs. A save locks the form, awaits the callback, then
 * either closes the route with true or unlocks the form and shows the error.
 */
#include "widgets/support/support_bot_sheets.h"

#include "base/utils/error_text.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_icons.h"
#include "network/ostrel_api_exception.h"
#include "widgets/auth/auth_button.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_switch.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

QString supportBotSubtitle(const QWidget *context, const ChannelBot &bot,
                           const std::optional<TelegramAccountRecord> &account) {
    // Only the exact status "disabled" reads as paused; any other value counts as active, the same
    // rule the ChannelBotSheet constructor uses. Without an account the separator is left out too.
    QString text = bot.status() == QLatin1String("disabled")
                       ? appText(context, QStringLiteral("已暂停"), QStringLiteral("Paused"))
                       : appText(context, QStringLiteral("已开启"), QStringLiteral("Active"));
    if (account)
        text += QStringLiteral(" · ") + account->displayName();
    return text;
}

namespace {

// Makes the label without text, because retranslate() fills in the wording for the current
// language.
QLabel *fieldLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setProperty("variant", QStringLiteral("supportFieldLabel"));
    // "Bot Token" starts where the Arabic labels start.
    alignToInterfaceStart(label);
    return label;
}

} // namespace

// Creates the controls first and leaves their wording to retranslate() at the end. The switch and
// the status line are made only when managing a bot; otherwise their pointers stay null, which is
// why the methods that use them check first.
ChannelBotSheet::ChannelBotSheet(std::optional<ChannelBot> bot, QList<TelegramAccountRecord> accounts,
                                 ChannelBotSubmit onCreate, ChannelBotSubmit onUpdate, QWidget *parent)
    : QWidget(parent), m_bot(std::move(bot)), m_accounts(std::move(accounts)),
      m_onCreate(std::move(onCreate)), m_onUpdate(std::move(onUpdate)) {
    setObjectName(QStringLiteral("channelBotSheet"));
    setAttribute(Qt::WA_StyledBackground);
    m_accountId = m_bot ? m_bot->accountId() : std::nullopt;
    // Reduces the stored status to one of two values. A status other than "disabled" becomes
    // "active", and that is what a save sends even if the switch is not touched.
    m_status = m_bot && m_bot->status() == QLatin1String("disabled") ? QStringLiteral("disabled")
                                                                     : QStringLiteral("active");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(this);
    m_title = title;
    title->setObjectName(QStringLiteral("channelBotSheetTitle"));
    title->setWordWrap(true);
    alignToInterfaceStart(title);
    titleRow->addWidget(title, 1);
    if (editing()) {
        m_switch = new AppSwitch(this);
        m_switch->setObjectName(QStringLiteral("channelBotStatusSwitch"));
        // Set before the signal is connected, so the initial position cannot run the handler
        // below.
        m_switch->setCheckedImmediately(m_status == QLatin1String("active"));
        connect(m_switch, &AppSwitch::toggled, this, [this](bool on) {
            m_status = on ? QStringLiteral("active") : QStringLiteral("disabled");
            updateStatusLine();
        });
        titleRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    }
    column->addLayout(titleRow);
    if (editing()) {
        m_statusLine = new QLabel(this);
        m_statusLine->setObjectName(QStringLiteral("channelBotStatusLine"));
        m_statusLine->setProperty("variant", QStringLiteral("supportNote"));
        alignToInterfaceStart(m_statusLine);
        column->addWidget(m_statusLine);
    }

    m_accountLabel = fieldLabel(this);
    column->addWidget(m_accountLabel);
    m_account = new QComboBox(this);
    m_account->setObjectName(QStringLiteral("channelBotAccountField"));
    // Entry 0 stands for no linked account and is recognised by its invalid data. It must stay
    // first, since retranslate() sets its text by index.
    m_account->addItem(QString(), QVariant());
    for (const TelegramAccountRecord &account : m_accounts)
        m_account->addItem(account.displayName(), QVariant::fromValue(account.id()));
    // A link to an account this session does not know chooses no entry: the
    // link stays as it is unless the user picks one.
    m_account->setCurrentIndex(-1);
    // Selects the entry that matches the current link. With accounts 3 and 7 the entries hold
    // none, 3 and 7: a link to 7 selects index 2, no link selects index 0, and a link to 9 matches
    // nothing and leaves -1.
    for (int i = 0; i < m_account->count(); ++i) {
        const QVariant id = m_account->itemData(i);
        if ((!id.isValid() && !m_accountId) ||
            (id.isValid() && m_accountId && id.toLongLong() == *m_accountId))
            m_account->setCurrentIndex(i);
    }
    // Connected only after the selection above. Moving to index -1 yields invalid data, so an
    // earlier connection would have cleared m_accountId and lost the link to an unknown account on
    // the next save.
    connect(m_account, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant id = m_account->itemData(index);
        m_accountId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    });
    column->addWidget(m_account);

    m_nameLabel = fieldLabel(this);
    column->addWidget(m_nameLabel);
    m_name = new QLineEdit(m_bot ? m_bot->name() : QString(), this);
    m_name->setObjectName(QStringLiteral("channelBotNameField"));
    column->addWidget(m_name);

    m_tokenLabel = fieldLabel(this);
    column->addWidget(m_tokenLabel);
    auto *tokenRow = new QHBoxLayout;
    // The field starts empty when managing a bot as well; the stored token is not put into it.
    m_token = new QLineEdit(this);
    m_token->setObjectName(QStringLiteral("channelBotTokenField"));
    // A bot token is a secret: hidden until the user asks to see it.
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    m_showToken = makeAppIconButton(QStringLiteral("channelBotTokenShowButton"), AppIconGlyph::visibility,
                                    0xFF667085, 20, 36, this);
    connect(m_showToken, &QToolButton::clicked, this, [this] {
        // Holds the state before the click. The icon then shows what the next click will do, and
        // the tooltip is updated last because it reads the new echo mode.
        const bool shown = m_token->echoMode() == QLineEdit::Normal;
        m_token->setEchoMode(shown ? QLineEdit::Password : QLineEdit::Normal);
        m_showToken->setIcon(
            appIcon(shown ? AppIconGlyph::visibility : AppIconGlyph::visibilityOff, QColor(0xFF667085)));
        updateShowTokenTip();
    });
    tokenRow->addWidget(m_token, 1);
    tokenRow->addWidget(m_showToken);
    column->addLayout(tokenRow);

    column->addSpacing(6);
    // While saving, the small progress ring stands in the check mark's place.
    m_save = new AuthButton(this);
    m_save->setIdleIcon(appIcon(AppIconGlyph::check, Qt::white));
    m_save->setObjectName(QStringLiteral("channelBotSaveButton"));
    m_save->setProperty("filled", true);
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, [this] { runTask(this, _submit(), "support bot save"); });
    column->addWidget(m_save);
    column->addStretch(1);
    // Must come after every control is made, since it uses the labels, fields and buttons without
    // checking them.
    retranslate();
}

void ChannelBotSheet::changeEvent(QEvent *event) {
    // Only the texts are replaced, not the widgets, so input, selection and a running save survive
    // a language change.
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Every text of the sheet, in the language where it is shown; also again
// when that changes, keeping what was typed.
void ChannelBotSheet::retranslate() {
    m_title->setText(
        editing() ? appText(this, QStringLiteral("管理客服机器人号"), QStringLiteral("Manage support bot"))
                  : appText(this, QStringLiteral("新增客服机器人号"), QStringLiteral("Add support bot")));
    if (m_switch)
        m_switch->setAccessibleName(
            appText(this, QStringLiteral("当前已开启"), QStringLiteral("Currently active")));
    updateStatusLine();
    const QString account = appText(this, QStringLiteral("绑定飞机号"), QStringLiteral("Linked account"));
    m_accountLabel->setText(account);
    m_account->setAccessibleName(account);
    // Changes the text of the entry but not its data or the current index, so the chosen account
    // stays as it is.
    m_account->setItemText(0, appText(this, QStringLiteral("不绑定"), QStringLiteral("Not linked")));
    const QString name = appText(this, QStringLiteral("账号名称"), QStringLiteral("Name"));
    m_nameLabel->setText(name);
    m_name->setAccessibleName(name);
    const QString token = editing() ? appText(this, QStringLiteral("Bot Token（留空不变）"),
                                              QStringLiteral("Bot token (blank keeps current)"))
                                    : appText(this, QStringLiteral("Bot Token"), QStringLiteral("Bot Token"));
    m_tokenLabel->setText(token);
    m_token->setAccessibleName(token);
    updateShowTokenTip();
    m_save->setLabel(appText(this, QStringLiteral("保存"), QStringLiteral("Save")));
}

void ChannelBotSheet::updateShowTokenTip() {
    setAppToolTip(m_showToken, m_token->echoMode() == QLineEdit::Normal
                                   ? appText(this, QStringLiteral("隐藏"), QStringLiteral("Hide"))
                                   : appText(this, QStringLiteral("显示"), QStringLiteral("Show")));
}

void ChannelBotSheet::updateStatusLine() {
    // Does nothing when adding a bot, where there is no status line.
    if (m_statusLine)
        m_statusLine->setText(
            m_status == QLatin1String("active")
                ? appText(this, QStringLiteral("当前已开启"), QStringLiteral("Currently active"))
                : appText(this, QStringLiteral("当前已暂停"), QStringLiteral("Currently paused")));
}

void ChannelBotSheet::setSaving(bool saving) {
    m_saving = saving;
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    // Values in the fields are left alone, so after a failed save the user can correct them and
    // try again.
    for (QWidget *w :
         {static_cast<QWidget *>(m_account), static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_token),
          static_cast<QWidget *>(m_save), static_cast<QWidget *>(m_showToken)})
        w->setEnabled(!saving);
    if (m_switch)
        m_switch->setEnabled(!saving);
    m_save->setBusy(saving);
}

QCoro::Task<> ChannelBotSheet::_submit() {
    // Refuses a second call while a save is running, also one that does not come from the disabled
    // button.
    if (m_saving)
        co_return;
    const QString token = m_token->text().trimmed();
    // The token is trimmed first, so one made only of spaces counts as empty. That stops an
    // addition here, but when managing a bot it goes through and means that the stored token
    // stays.
    if (!editing() && token.isEmpty()) {
        showAppSnackBar(
            this, appText(this, QStringLiteral("请填写 Bot Token"), QStringLiteral("Enter bot token.")));
        co_return;
    }
    const TaskContext context(this);
    // Locks the form before the callback is called, since a QCoro task starts running at the call
    // and not at the co_await.
    setSaving(true);
    // Filled by position, so the order must match the fields of ChannelBotFormInput. The values
    // are copies taken before the suspension.
    ChannelBotFormInput input{m_accountId, m_name->text().trimmed(), token, m_status};
    // Made outside the awaited expression: temporaries there are not safe
    // across the suspension with this compiler.
    QCoro::Task<ChannelBot> save = editing() ? m_onUpdate(input) : m_onCreate(input);
    auto outcome = co_await context.guard(captureFailure(std::move(save)));
    // A failure comes back as an outcome instead of an exception, so this line unlocks the form
    // after a failed save as well as a successful one.
    setSaving(false);
    if (outcome.failed()) {
        // Shown by its text form: a service error reads as a diagnostic there,
        // so the toast gives the generic failure text.
        try {
            // Throwing the stored error again lets the handlers choose the message by its type.
            // The sheet stays open afterwards.
            outcome.rethrow();
        } catch (const OstrelApiException &) {
            showAppSnackBar(this, QStringLiteral("操作失败，请稍后重试。"));
        } catch (...) {
            showAppSnackBar(this, errorText(std::current_exception()));
        }
        co_return;
    }
    // Closed from the event loop, not from inside the save's own call chain.
    QTimer::singleShot(0, this, [this] { popAppRoute(this, QVariant(true)); });
}

QSize ChannelBotSheet::sizeHint() const {
    const QSize own = QWidget::sizeHint();
    // Sets a lower limit on the width only: a layout that asks for 410 by 520 gives 480 by 520.
    return {std::max(own.width(), 480), own.height()};
}
