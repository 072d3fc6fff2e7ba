/*
 * Selects the accounts of one API credential, reduces a list of accounts to a single status, and
 * shows credential and status as a card. The constructor takes the status from the accounts it is
 * given and builds the rows from top to bottom: names and status pill, username and phone, then
 * the actions. It ends with retranslate, which fills in the texts that depend on the language and
 * runs again on a locale change. Taps on the card and its buttons leave through the three
 * callbacks.
 */
#include "widgets/telegram/telegram_api_card.h"

#include "base/utils/bidi_isolate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/icon_button.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/telegram/telegram_key_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Without a default label a compiler can warn when a new status is not handled. notLoggedIn leaves
// the switch and shares the final return; statusGlyph and statusSource are built the same way and
// must be extended together with this one.
QColor statusColor(TelegramApiStatus status) {
    switch (status) {
    case TelegramApiStatus::listening:
        return QColor::fromRgba(AppColors::primary);
    case TelegramApiStatus::loggedIn:
        return QColor::fromRgba(AppColors::tertiary);
    case TelegramApiStatus::notLoggedIn:
        break;
    }
    return QColor::fromRgba(AppColors::outline);
}

AppIconGlyph statusGlyph(TelegramApiStatus status) {
    switch (status) {
    case TelegramApiStatus::listening:
        return AppIconGlyph::sensors;
    case TelegramApiStatus::loggedIn:
        return AppIconGlyph::checkCircle;
    case TelegramApiStatus::notLoggedIn:
        break;
    }
    return AppIconGlyph::radioUnchecked;
}

// Returns the Chinese source text, not the text to show; retranslate passes it through l10n, so
// the pill can follow a change of language.
QString statusSource(TelegramApiStatus status) {
    switch (status) {
    case TelegramApiStatus::listening:
        return QStringLiteral("订阅已开启");
    case TelegramApiStatus::loggedIn:
        return QStringLiteral("已登录");
    case TelegramApiStatus::notLoggedIn:
        break;
    }
    return QStringLiteral("未登录");
}

} // namespace

// Matches on the api_id alone and keeps the order of the input; without a match the list is empty.
QList<TelegramAccountRecord> telegramAccountsOf(const TelegramApiCredential &credential,
                                                const QList<TelegramAccountRecord> &accounts) {
    QList<TelegramAccountRecord> out;
    for (const TelegramAccountRecord &account : accounts)
        if (account.tgApiId() == credential.apiId())
            out.append(account);
    return out;
}

// The strongest state of any account decides. Two passes are needed, because an authorized account
// may stand before a listening one: a list with first an authorized and then a listening account
// must give listening. An empty list gives notLoggedIn.
TelegramApiStatus telegramApiStatus(const QList<TelegramAccountRecord> &accounts) {
    for (const TelegramAccountRecord &account : accounts)
        if (account.isListening())
            return TelegramApiStatus::listening;
    for (const TelegramAccountRecord &account : accounts)
        if (account.isAuthorized())
            return TelegramApiStatus::loggedIn;
    return TelegramApiStatus::notLoggedIn;
}

// The accounts serve only to work out the status and are not stored by this constructor. busy
// affects just the edit and delete buttons. Each callback may be empty, and its control then does
// nothing.
ApiCard::ApiCard(TelegramApiCredential credential, QList<TelegramAccountRecord> accounts, bool busy,
                 std::function<void()> onOpen, std::function<void()> onEdit, std::function<void()> onDelete,
                 QWidget *parent)
    : QFrame(parent), m_credential(std::move(credential)), m_onOpen(std::move(onOpen)),
      m_onEdit(std::move(onEdit)), m_onDelete(std::move(onDelete)), m_status(telegramApiStatus(accounts)) {
    using namespace AppColors;
    const AppTheme &theme = buildAppTheme();
    setObjectName(QStringLiteral("telegramApiCard"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(makeTelegramKeyTile(42, this), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->setAlignment(Qt::AlignTop);
    m_title = new ElidedText(theme.text.titleMedium.withWeight(700), 1, this);
    m_title->setObjectName(QStringLiteral("telegramApiCardTitle"));
    m_title->setText(isolatedName(m_credential.label()));
    // With Ignored the text's own width does not count in the layout, so a long label cannot widen
    // the card or push the pill out. The names column gets what the tile and the pill leave,
    // through its stretch of 1.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(m_title);
    m_apiId = new QLabel(QStringLiteral("api_id ") + QString::number(m_credential.apiId()), this);
    m_apiId->setObjectName(QStringLiteral("telegramApiCardApiId"));
    m_apiId->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Under the title, also right to left.
    alignToInterfaceStart(m_apiId);
    theme.text.bodySmall.withColor(QColor::fromRgba(onSurfaceVariant)).applyTo(m_apiId);
    names->addWidget(m_apiId);
    head->addLayout(names, 1);

    const QColor tone = statusColor(m_status);
    // The status goes into a property for styling, while the icon and the text below take their
    // colour directly from tone.
    auto *pill = new QFrame(this);
    pill->setObjectName(QStringLiteral("telegramApiStatusPill"));
    pill->setProperty("variant", QStringLiteral("statusPill"));
    pill->setProperty("status", m_status == TelegramApiStatus::listening  ? QStringLiteral("listening")
                                : m_status == TelegramApiStatus::loggedIn ? QStringLiteral("loggedIn")
                                                                          : QStringLiteral("notLoggedIn"));
    pill->setFixedHeight(24);
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(9, 0, 10, 0);
    pillRow->setSpacing(5);
    m_pillIcon = new QLabel(pill);
    m_pillIcon->setPixmap(appIconPixmap(statusGlyph(m_status), 13, tone, devicePixelRatioF()));
    pillRow->addWidget(m_pillIcon);
    m_pillText = new QLabel(pill);
    m_pillText->setObjectName(QStringLiteral("telegramApiStatusText"));
    theme.text.labelMedium.withWeight(600).withColor(tone).applyTo(m_pillText);
    pillRow->addWidget(m_pillText);
    head->addWidget(pill, 0, Qt::AlignTop);
    column->addLayout(head);

    const QColor muted = QColor::fromRgba(onSurfaceVariant);
    m_username = new ElidedText(theme.text.bodyMedium.withColor(muted), 1, this);
    m_username->setObjectName(QStringLiteral("telegramApiCardUsername"));
    m_username->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_phone = new ElidedText(theme.text.bodyMedium.withColor(muted), 1, this);
    m_phone->setObjectName(QStringLiteral("telegramApiCardPhone"));
    m_phone->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const bool hasUsername = !m_credential.username().isEmpty();
    const bool hasPhone = !m_credential.phone().isEmpty();
    // The gap belongs to the username and phone lines, so it is left out when both are empty.
    // Otherwise an empty credential would show 10 pixels more space above the actions.
    if (hasUsername || hasPhone)
        column->addSpacing(10);
    column->addWidget(m_username);
    column->addWidget(m_phone);
    // Both lines are created even when empty and merely hidden, so retranslate can write to them
    // without a check. A layout gives hidden widgets no room, and the lone "@" of an empty
    // username is not seen.
    m_username->setVisible(hasUsername);
    m_phone->setVisible(hasPhone);
    column->addSpacing(12);
    // A card beside a taller one keeps its text at the top.
    column->addStretch(1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(4);
    m_openButton = new AppElidedButton(this);
    m_openButton->setObjectName(QStringLiteral("telegramApiCardOpenButton"));
    m_openButton->setProperty("variant", QStringLiteral("tonal"));
    m_openButton->setCursor(Qt::PointingHandCursor);
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so the callback is tested first, here and in the
        // two handlers below.
        if (m_onOpen)
            m_onOpen();
    });
    actions->addWidget(m_openButton);
    actions->addStretch(1);
    m_editButton = makeAppIconButton(QStringLiteral("telegramApiCardEditButton"), AppIconGlyph::edit,
                                     onSurfaceVariant, 20, 38, this);
    connect(m_editButton, &QToolButton::clicked, this, [this] {
        if (m_onEdit)
            m_onEdit();
    });
    // While busy the credential can be neither edited nor deleted, but the open button and a tap
    // on the card still work.
    m_editButton->setEnabled(!busy);
    actions->addWidget(m_editButton);
    m_deleteButton = makeAppIconButton(QStringLiteral("telegramApiCardDeleteButton"),
                                       AppIconGlyph::deleteOutline, error, 20, 38, this);
    connect(m_deleteButton, &QToolButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });
    m_deleteButton->setEnabled(!busy);
    actions->addWidget(m_deleteButton);
    column->addLayout(actions);

    // Comes last, because it writes to the labels and buttons created above.
    retranslate();
}

int ApiCard::heightForWidth(int width) const {
    // A layout without height for width answers -1 for any width, so the height of its size hint
    // is used in that case.
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                         : layout()->sizeHint().height();
}

void ApiCard::mouseReleaseEvent(QMouseEvent *event) {
    // A release outside the card cancels the tap. A completed click on one of the buttons stops
    // there, since a Qt button accepts its release, so editing or deleting does not open the card
    // as well.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen)
        m_onOpen();
    QFrame::mouseReleaseEvent(event);
}

void ApiCard::retranslate() {
    m_pillText->setText(l10n(this, statusSource(m_status)));
    // Isolated left to right, "@" and "+" stay at the start of the value in
    // a right-to-left line, and the value's own controls cannot reorder it.
    const auto ltr = [](const QString &value) {
        // U+2066 opens a left-to-right isolate and U+2069 closes it. The value's own controls are
        // removed first, because a U+2069 inside it would end the isolate too early.
        return QChar(0x2066) + withoutBidiControls(value) + QChar(0x2069);
    };
    m_username->setText(l10n(this, QStringLiteral("用户名")) + QLatin1Char(' ') +
                        ltr(QLatin1Char('@') + m_credential.username()));
    m_phone->setText(l10n(this, QStringLiteral("手机号")) + QLatin1Char(' ') + ltr(m_credential.phone()));
    m_openButton->setText(l10n(this, QStringLiteral("登录 / 订阅")));
    m_openButton->setAccessibleName(m_openButton->text());
    setAppToolTip(m_editButton, l10n(this, QStringLiteral("编辑")));
    setAppToolTip(m_deleteButton, l10n(this, QStringLiteral("删除")));
    setAccessibleName(m_credential.label());
}

void ApiCard::changeEvent(QEvent *event) {
    // The language changes only texts, so the pill's icon and colour and the visibility of the
    // username and phone lines stay as the constructor set them.
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QFrame::changeEvent(event);
}
