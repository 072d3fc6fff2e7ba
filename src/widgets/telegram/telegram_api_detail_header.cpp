/*
 * Lays out one row of key tile, title over subtitle, save button and close button, and refills it
 * on demand. The constructor builds the widgets once, without title text or tool tips;
 * showCredential() then sets texts, visibility and enabled state from its arguments. It therefore
 * has to run before the row says anything, and again when the credential, session, busy state or
 * language changes. Clicks leave as saveRequested() and closeRequested(), and the saving and
 * closing are up to the receiver.
 */
#include "widgets/telegram/telegram_api_detail_header.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/icon_button.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/telegram/telegram_key_tile.h"
#include "widgets/telegram/telegram_panel_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TelegramApiDetailHeader::TelegramApiDetailHeader(QWidget *parent) : QWidget(parent) {
    using namespace AppColors;
    QWidget *header = this;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 18, 12, 12);
    row->setSpacing(12);
    row->addWidget(makeTelegramKeyTile(40, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("telegramApiDetailTitle"));
    // Ignored drops the label's own width from the layout, so a long credential name cannot force
    // the row wider than its panel.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    buildAppTheme().text.titleLarge.withWeight(700).applyTo(m_title);
    // The credential's label, often Latin, starts where its subtitle does.
    alignToInterfaceStart(m_title);
    titles->addWidget(m_title);
    m_subtitle = makeTelegramMutedLabel(QString(), header);
    m_subtitle->setObjectName(QStringLiteral("telegramApiDetailSubtitle"));
    alignToInterfaceStart(m_subtitle);
    titles->addWidget(m_subtitle);
    // The stretch of 1 hands the spare width to the titles, which keeps both buttons at the row's
    // end.
    row->addLayout(titles, 1);
    m_saveButton = makeAppIconButton(QStringLiteral("telegramApiSaveTargetsButton"), AppIconGlyph::save,
                                     primary, 22, 40, header);
    connect(m_saveButton, &QToolButton::clicked, this, &TelegramApiDetailHeader::saveRequested);
    row->addWidget(m_saveButton);
    m_closeButton = makeAppIconButton(QStringLiteral("telegramApiDetailCloseButton"), AppIconGlyph::close,
                                      onSurfaceVariant, 22, 40, header);
    connect(m_closeButton, &QToolButton::clicked, this, &TelegramApiDetailHeader::closeRequested);
    row->addWidget(m_closeButton);
}

void TelegramApiDetailHeader::showCredential(const QWidget *context,
                                             const std::optional<TelegramApiCredential> &credential,
                                             bool withSession, bool busy) {
    setAppToolTip(m_closeButton, l10n(context, QStringLiteral("关闭")));
    setAppToolTip(m_saveButton, l10n(context, QStringLiteral("保存消息来源")));
    // Visibility needs both a credential and a session, while busy merely disables the button, so
    // the row does not shift during a request.
    m_saveButton->setVisible(credential && withSession);
    m_saveButton->setEnabled(!busy);
    m_title->setText(credential ? credential->label() : l10n(context, QStringLiteral("API 详情")));
    // Without a credential the subtitle is hidden and keeps its former text, which is replaced
    // before it is shown again.
    m_subtitle->setVisible(credential.has_value());
    if (credential)
        m_subtitle->setText(l10n(context, QStringLiteral("登录与订阅服务")) + QStringLiteral(" · api_id ") +
                            QString::number(credential->apiId()));
}
