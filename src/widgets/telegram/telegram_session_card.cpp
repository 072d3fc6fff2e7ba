#include "widgets/telegram/telegram_session_card.h"

#include "base/utils/bidi_isolate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/telegram/telegram_panel_parts.h"

#include <QLabel>
#include <QVBoxLayout>

TelegramSessionCard::TelegramSessionCard(const QWidget *context, const TelegramAccountRecord &account,
                                         const QString &statusText, QWidget *parent)
    : QFrame(parent) {
    const AppTheme &theme = buildAppTheme();
    QFrame *card = this;
    card->setObjectName(QStringLiteral("telegramApiSessionCard"));
    card->setProperty("variant", QStringLiteral("card"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    const QString name = account.usernameLabel().isEmpty() ? account.displayName() : account.usernameLabel();
    auto *title = new QLabel(isolatedName(name), card);
    title->setObjectName(QStringLiteral("telegramApiSessionTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    theme.text.titleMedium.withWeight(600).applyTo(title);
    column->addWidget(title);
    QLabel *state = makeTelegramMutedLabel(statusText, card);
    state->setObjectName(QStringLiteral("telegramApiSessionStatus"));
    column->addWidget(state);
    if (!account.tgPhone().isEmpty())
        column->addWidget(makeTelegramMutedLabel(
            l10n(context, QStringLiteral("手机号")) + QStringLiteral(" ") + account.tgPhone(), card));
    if (!account.lastError().isEmpty()) {
        auto *error = new QLabel(account.lastError(), card);
        error->setObjectName(QStringLiteral("telegramApiSessionError"));
        error->setWordWrap(true);
        error->setTextFormat(Qt::PlainText);
        theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::error)).applyTo(error);
        column->addWidget(error);
    }
}
