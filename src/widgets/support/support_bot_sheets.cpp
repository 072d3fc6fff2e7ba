#include "widgets/support/support_bot_sheets.h"

#include "base/utils/error_text.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_icons.h"
#include "network/ostrel_api_exception.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_switch.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/progress_ring.h"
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
    QString text = bot.status() == QLatin1String("disabled")
                       ? appText(context, QStringLiteral("已暂停"), QStringLiteral("Paused"))
                       : appText(context, QStringLiteral("已开启"), QStringLiteral("Active"));
    if (account)
        text += QStringLiteral(" · ") + account->displayName();
    return text;
}

namespace {

QLabel *fieldLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("variant", QStringLiteral("supportFieldLabel"));
    // "Bot Token" starts where the Arabic labels start.
    alignToInterfaceStart(label);
    return label;
}

} // namespace

ChannelBotSheet::ChannelBotSheet(std::optional<ChannelBot> bot, QList<TelegramAccountRecord> accounts,
                                 ChannelBotSubmit onCreate, ChannelBotSubmit onUpdate, QWidget *parent)
    : QWidget(parent), m_bot(std::move(bot)), m_accounts(std::move(accounts)),
      m_onCreate(std::move(onCreate)), m_onUpdate(std::move(onUpdate)) {
    setObjectName(QStringLiteral("channelBotSheet"));
    setAttribute(Qt::WA_StyledBackground);
    m_accountId = m_bot ? m_bot->accountId() : std::nullopt;
    m_status = m_bot && m_bot->status() == QLatin1String("disabled") ? QStringLiteral("disabled")
                                                                     : QStringLiteral("active");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(
        editing() ? appText(this, QStringLiteral("管理客服机器人号"), QStringLiteral("Manage support bot"))
                  : appText(this, QStringLiteral("新增客服机器人号"), QStringLiteral("Add support bot")),
        this);
    title->setObjectName(QStringLiteral("channelBotSheetTitle"));
    title->setWordWrap(true);
    alignToInterfaceStart(title);
    titleRow->addWidget(title, 1);
    if (editing()) {
        m_switch = new AppSwitch(this);
        m_switch->setObjectName(QStringLiteral("channelBotStatusSwitch"));
        m_switch->setAccessibleName(
            appText(this, QStringLiteral("当前已开启"), QStringLiteral("Currently active")));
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
        updateStatusLine();
    }

    column->addWidget(
        fieldLabel(appText(this, QStringLiteral("绑定飞机号"), QStringLiteral("Linked account")), this));
    m_account = new QComboBox(this);
    m_account->setObjectName(QStringLiteral("channelBotAccountField"));
    m_account->setAccessibleName(
        appText(this, QStringLiteral("绑定飞机号"), QStringLiteral("Linked account")));
    m_account->addItem(appText(this, QStringLiteral("不绑定"), QStringLiteral("Not linked")), QVariant());
    for (const TelegramAccountRecord &account : m_accounts)
        m_account->addItem(account.displayName(), QVariant::fromValue(account.id()));
    // A link to an account this session does not know chooses no entry: the
    // link stays as it is unless the user picks one.
    m_account->setCurrentIndex(-1);
    for (int i = 0; i < m_account->count(); ++i) {
        const QVariant id = m_account->itemData(i);
        if ((!id.isValid() && !m_accountId) ||
            (id.isValid() && m_accountId && id.toLongLong() == *m_accountId))
            m_account->setCurrentIndex(i);
    }
    connect(m_account, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant id = m_account->itemData(index);
        m_accountId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    });
    column->addWidget(m_account);

    column->addWidget(fieldLabel(appText(this, QStringLiteral("账号名称"), QStringLiteral("Name")), this));
    m_name = new QLineEdit(m_bot ? m_bot->name() : QString(), this);
    m_name->setObjectName(QStringLiteral("channelBotNameField"));
    m_name->setAccessibleName(appText(this, QStringLiteral("账号名称"), QStringLiteral("Name")));
    column->addWidget(m_name);

    const QString tokenLabel = editing() ? appText(this, QStringLiteral("Bot Token（留空不变）"),
                                                   QStringLiteral("Bot token (blank keeps current)"))
                                         : QStringLiteral("Bot Token");
    column->addWidget(fieldLabel(tokenLabel, this));
    auto *tokenRow = new QHBoxLayout;
    m_token = new QLineEdit(this);
    m_token->setObjectName(QStringLiteral("channelBotTokenField"));
    m_token->setAccessibleName(tokenLabel);
    // A bot token is a secret: hidden until the user asks to see it.
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    m_showToken = makeAppIconButton(QStringLiteral("channelBotTokenShowButton"), AppIconGlyph::visibility,
                                    0xFF667085, 20, 36, this);
    setAppToolTip(m_showToken, appText(this, QStringLiteral("显示"), QStringLiteral("Show")));
    connect(m_showToken, &QToolButton::clicked, this, [this] {
        const bool shown = m_token->echoMode() == QLineEdit::Normal;
        m_token->setEchoMode(shown ? QLineEdit::Password : QLineEdit::Normal);
        m_showToken->setIcon(
            appIcon(shown ? AppIconGlyph::visibility : AppIconGlyph::visibilityOff, QColor(0xFF667085)));
        setAppToolTip(m_showToken, shown ? appText(this, QStringLiteral("显示"), QStringLiteral("Show"))
                                         : appText(this, QStringLiteral("隐藏"), QStringLiteral("Hide")));
    });
    tokenRow->addWidget(m_token, 1);
    tokenRow->addWidget(m_showToken);
    column->addLayout(tokenRow);

    column->addSpacing(6);
    auto *saveRow = new QHBoxLayout;
    m_save = new QPushButton(appIcon(AppIconGlyph::check, Qt::white),
                             appText(this, QStringLiteral("保存"), QStringLiteral("Save")), this);
    m_save->setObjectName(QStringLiteral("channelBotSaveButton"));
    m_save->setAccessibleName(m_save->text());
    m_save->setProperty("filled", true);
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, [this] { runTask(this, submit(), "support bot save"); });
    m_spinner = new AppProgressRing(20, 2, this);
    m_spinner->hide();
    saveRow->addWidget(m_save, 1);
    saveRow->addWidget(m_spinner);
    column->addLayout(saveRow);
    column->addStretch(1);
}

void ChannelBotSheet::updateStatusLine() {
    if (m_statusLine)
        m_statusLine->setText(
            m_status == QLatin1String("active")
                ? appText(this, QStringLiteral("当前已开启"), QStringLiteral("Currently active"))
                : appText(this, QStringLiteral("当前已暂停"), QStringLiteral("Currently paused")));
}

void ChannelBotSheet::setSaving(bool saving) {
    m_saving = saving;
    for (QWidget *w :
         {static_cast<QWidget *>(m_account), static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_token),
          static_cast<QWidget *>(m_save), static_cast<QWidget *>(m_showToken)})
        w->setEnabled(!saving);
    if (m_switch)
        m_switch->setEnabled(!saving);
    m_spinner->setVisible(saving);
}

QCoro::Task<> ChannelBotSheet::submit() {
    if (m_saving)
        co_return;
    const QString token = m_token->text().trimmed();
    if (!editing() && token.isEmpty()) {
        showAppSnackBar(
            this, appText(this, QStringLiteral("请填写 Bot Token"), QStringLiteral("Enter bot token.")));
        co_return;
    }
    const TaskContext context(this);
    setSaving(true);
    ChannelBotFormInput input{m_accountId, m_name->text().trimmed(), token, m_status};
    // Made outside the awaited expression: temporaries there are not safe
    // across the suspension with this compiler.
    QCoro::Task<ChannelBot> save = editing() ? m_onUpdate(input) : m_onCreate(input);
    auto outcome = co_await context.guard(captureFailure(std::move(save)));
    setSaving(false);
    if (outcome.failed()) {
        // Shown by its text form: a service error reads as a diagnostic there,
        // so the toast gives the generic failure text.
        try {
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
    return {std::max(own.width(), 480), own.height()};
}
