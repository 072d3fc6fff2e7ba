/*
 * Stands in for a bot's page while its data is loading or after loading has failed. The
 * constructor builds one of the two views for good, so going from loading to failed takes a new
 * widget. A click on retry is only passed on as a signal, and whoever listens has to start the
 * load.
 */
#include "widgets/bots/relay_bot_load_pending.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/progress_ring.h"
#include "widgets/i18n/widget_l10n.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RelayBotLoadPending::RelayBotLoadPending(bool failed, const QWidget *context, QWidget *parent)
    : QWidget(parent) {
    QWidget *box = this;
    box->setObjectName(QStringLiteral("relayBotLoadPending"));
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(0, 48, 0, 0);
    inner->setSpacing(12);
    if (!failed) {
        inner->addWidget(new AppProgressRing(36, 4, box), 0, Qt::AlignHCenter);
        // Leaves m_retry null, so callers must check retryButton() before using it.
        return;
    }
    // Nothing of another bot is offered in place of the one asked for.
    auto *text = new QLabel(box);
    text->setObjectName(QStringLiteral("relayBotLoadFailedText"));
    text->setTextFormat(Qt::PlainText);
    // The texts are looked up once, in the language of the context widget, and are not renewed
    // when the locale changes.
    text->setText(appText(context, QStringLiteral("机器人加载失败，请重试。"),
                          QStringLiteral("Could not load the bot. Please try again.")));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    buildAppTheme().text.bodyMedium.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(text);
    inner->addWidget(text);
    m_retry = new QPushButton(appText(context, QStringLiteral("重试"), QStringLiteral("Retry")), box);
    m_retry->setObjectName(QStringLiteral("relayBotRetryButton"));
    m_retry->setAccessibleName(m_retry->text());
    m_retry->setProperty("variant", QStringLiteral("tonal"));
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, &RelayBotLoadPending::retryRequested);
    inner->addWidget(m_retry, 0, Qt::AlignHCenter);
}
