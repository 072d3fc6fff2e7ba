/*
 * Builds the bar once with the controls of both forms, then fits it to a conversation by showing,
 * hiding and relabelling them. The pane calls setConversation on each refresh, so it has to be
 * cheap to repeat and leaves no control as an earlier conversation set it. Clicks go the other
 * way: they change the shared state, start a load on it, or leave the bar as a signal for the
 * pane.
 */
#include "widgets/support/support_chat_header.h"

#include "base/utils/bidi_isolate.h"
#include "base/utils/formatters.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_icons.h"
#include "state/support_chat_state.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/repolish.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The texts start at the interface's start edge, also the Latin-only ones
// ("@lin_customer") in right to left.
QLabel *label(const QString &variant, QWidget *parent, const QString &objectName) {
    return startAlignedLabel(variant, parent, objectName);
}

} // namespace

SupportChatHeader::SupportChatHeader(SupportChatState &state, QWidget *parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("supportChatTopBar"));
    setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(8, 0, 12, 0);
    bar->setSpacing(8);
    m_back = makeAppIconButton(QStringLiteral("supportChatBackButton"), AppIconGlyph::arrowBack, 0xFF111827,
                               22, 40, this);
    setAppToolTip(m_back, l10n(this, QStringLiteral("返回")));
    connect(m_back, &QToolButton::clicked, this,
            [this] { m_state.setMobilePane(SupportMobilePane::conversations); });
    m_avatar = new QPushButton(this);
    m_avatar->setObjectName(QStringLiteral("supportChatAvatar"));
    m_avatar->setFixedSize(36, 36);
    m_avatar->setCursor(Qt::PointingHandCursor);
    m_avatar->setToolTip(
        appText(this, QStringLiteral("打开 Telegram 资料"), QStringLiteral("Open Telegram profile")));
    m_avatar->setAccessibleName(m_avatar->toolTip());
    connect(m_avatar, &QPushButton::clicked, this, [this] {
        // The selection is read at the click, not kept from setConversation. Without one the click
        // does nothing.
        if (const auto conversation = m_state._selectedConversation())
            Q_EMIT profileRequested(*conversation);
    });
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_name = label(QStringLiteral("supportTitle"), this, QStringLiteral("supportChatName"));
    m_label = label(QStringLiteral("supportMeta"), this, QStringLiteral("supportChatLabel"));
    // Ignored takes the text's own width out of the layout, so a long name gets the room that is
    // left instead of pushing the refresh control outwards.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Equal stretches above and below centre the two lines; with the label hidden, the name is
    // centred alone.
    texts->addStretch(1);
    texts->addWidget(m_name);
    texts->addWidget(m_label);
    texts->addStretch(1);
    m_refreshText =
        new QPushButton(appText(this, QStringLiteral("刷新消息"), QStringLiteral("Refresh")), this);
    m_refreshText->setObjectName(QStringLiteral("supportChatRefreshButton"));
    m_refreshText->setAccessibleName(m_refreshText->text());
    m_refreshIcon = makeAppIconButton(QStringLiteral("supportChatRefreshIconButton"), AppIconGlyph::refresh,
                                      0xFF475569, 22, 40, this);
    setAppToolTip(m_refreshIcon, appText(this, QStringLiteral("刷新消息"), QStringLiteral("Refresh")));
    // Shared by both refresh controls. The id is read at the click, so the load is for the
    // conversation selected then, and a failure shows as a snack bar.
    const auto reload = [this] {
        if (const auto id = m_state.selectedConversationId())
            runTask(this, m_state._loadMessages(*id), "support messages", snackBarOnFailure(this));
    };
    connect(m_refreshText, &QPushButton::clicked, this, reload);
    connect(m_refreshIcon, &QToolButton::clicked, this, reload);
    bar->addWidget(m_back);
    bar->addWidget(m_avatar);
    bar->addLayout(texts, 1);
    bar->addWidget(m_refreshText);
    bar->addWidget(m_refreshIcon);
}

void SupportChatHeader::setConversation(const ChannelSupportConversation &conversation, bool mobile) {
    setFixedHeight(mobile ? 56 : 60);
    m_back->setVisible(mobile);
    m_avatar->setVisible(mobile);
    m_avatar->setText(displayInitial(conversation.displayName()));
    m_name->setText(isolatedName(conversation.displayName()));
    // A size larger on a phone.
    if (m_name->property("mobile").toBool() != mobile) {
        // Style sheet rules on a dynamic property take effect when the widget is polished again,
        // hence the repolish after the change. An unset property reads as false, so a first call
        // for the desktop skips this step and a first call for a phone does not.
        m_name->setProperty("mobile", mobile);
        repolish(m_name);
    }
    const QString tgLabel = conversation.telegramLabel();
    m_label->setText(isolatedName(tgLabel));
    m_label->setVisible(!tgLabel.isEmpty());
    m_refreshText->setVisible(!mobile);
    m_refreshIcon->setVisible(mobile);
    // Disabled during a load, so that a second click cannot start another one on top of it.
    m_refreshText->setEnabled(!m_state.loadingMessages());
    m_refreshIcon->setEnabled(!m_state.loadingMessages());
}
