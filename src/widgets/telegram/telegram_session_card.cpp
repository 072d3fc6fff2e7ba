/*
 * Shows one Telegram account as a card with its name, a status line and, when the record has them,
 * its phone and last error. Two static functions turn the record's status codes into Chinese
 * source texts, which l10n then looks up for the language of `context`. The constructor reads
 * everything once and keeps neither the record nor the context, so a changed account needs a new
 * card.
 */
#include "widgets/telegram/telegram_session_card.h"

#include "base/utils/bidi_isolate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/telegram/telegram_panel_parts.h"

#include <QLabel>
#include <QVBoxLayout>

// Authorization is checked first and wins over the login status: an authorized account whose
// status is still "error" reads "已授权". A status not listed here, or an empty one, falls through to
// "未登录".
QString SessionCard::loginStatusSource(const TelegramAccountRecord &account) {
    if (account.isAuthorized())
        return QStringLiteral("已授权");
    const QString &loginStatus = account.loginStatus();
    if (loginStatus == QLatin1String("code_sent"))
        return QStringLiteral("待验证码");
    if (loginStatus == QLatin1String("needs_password"))
        return QStringLiteral("待二级密码");
    if (loginStatus == QLatin1String("error"))
        return QStringLiteral("登录失败");
    return QStringLiteral("未登录");
}

// Only "running" and "error" have texts of their own; any other value, including an empty one,
// reads "已停用". A new status needs its own branch here.
QString SessionCard::runtimeStatusSource(const QString &status) {
    if (status == QLatin1String("running"))
        return QStringLiteral("运行中");
    if (status == QLatin1String("error"))
        return QStringLiteral("异常");
    return QStringLiteral("已停用");
}

SessionCard::SessionCard(const QWidget *context, const TelegramAccountRecord &account, QWidget *parent)
    : QFrame(parent) {
    const AppTheme &theme = buildAppTheme();
    QFrame *card = this;
    card->setObjectName(QStringLiteral("telegramApiSessionCard"));
    card->setProperty("variant", QStringLiteral("card"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    // The user name label is preferred; the display name steps in only when that label is empty.
    const QString name = account.usernameLabel().isEmpty() ? account.displayName() : account.usernameLabel();
    // "@name" or "+86…" keeps its "@" or "+" at its left end.
    auto *title = new QLabel(leftToRightRun(name), card);
    title->setObjectName(QStringLiteral("telegramApiSessionTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    theme.text.titleMedium.withWeight(600).applyTo(title);
    column->addWidget(title);
    // The two statuses are looked up separately and then joined, as in "已授权 · 运行中", so the
    // translations need no entry for each pair.
    QLabel *state = makeTelegramMutedLabel(l10n(context, loginStatusSource(account)) + QStringLiteral(" · ") +
                                               l10n(context, runtimeStatusSource(account.status())),
                                           card);
    state->setObjectName(QStringLiteral("telegramApiSessionStatus"));
    column->addWidget(state);
    if (!account.tgPhone().isEmpty())
        column->addWidget(makeTelegramMutedLabel(l10n(context, QStringLiteral("手机号")) +
                                                     QStringLiteral(" ") + leftToRightRun(account.tgPhone()),
                                                 card));
    // The error is shown as the record holds it, without translation. It is plain text, so markup
    // in a message stays visible as characters, and without an error the card has no empty line.
    if (!account.lastError().isEmpty()) {
        auto *error = new QLabel(account.lastError(), card);
        error->setObjectName(QStringLiteral("telegramApiSessionError"));
        error->setWordWrap(true);
        error->setTextFormat(Qt::PlainText);
        theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::error)).applyTo(error);
        column->addWidget(error);
    }
}
