/*
 * Builds the top of a wizard page from a fixed table: a title, a row of progress bars and a
 * numbered caption. The constructor picks every text from the step index and the context's
 * language and keeps no pointer to the labels, so showing another step or language takes a new
 * header.
 */
#include "widgets/bots/relay_wizard_header.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/i18n/widget_l10n.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct Step {
    const char *title, *titleEn, *text, *textEn;
};
// Row order is step order. The count of three is repeated in stepBars() and in the caption's "/
// 3", so adding a row means changing those too.
const Step kSteps[] = {
    {"填写 Bot Token", "Enter Bot Token",
     "粘贴 @BotFather 提供的 Token。走完最后一步并保存之前，不会创建记录。",
     "Paste the token from @BotFather. Nothing is saved until you finish."},
    {"设置接收账号", "Set recipient account",
     "至少添加一个 Telegram 用户名或手机号。机器人创建后，该账号需要发送 /start 才能完成绑定。",
     "Add at least one Telegram username or phone. After the bot is created, that account must send "
     "/start to "
     "finish linking."},
    {"确认并保存", "Review and save", "请核对 Token 和接收账号。只有保存后才会创建中转机器人。",
     "Check the token and recipients. The relay bot is created only when you save."},
};

QLabel *wrappedLabel(const QString &name, const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Bar i is filled up to the current step.
QWidget *stepBars(int step, QWidget *parent) {
    auto *bars = new QWidget(parent);
    bars->setObjectName(QStringLiteral("relayWizardProgress"));
    auto *row = new QHBoxLayout(bars);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (int i = 0; i < 3; ++i) {
        auto *bar = new QFrame(bars);
        bar->setFixedHeight(4);
        bar->setProperty("variant", QStringLiteral("stepBar"));
        // With step 1, bars 0 and 1 get true and bar 2 gets false. The state is only stored as a
        // property here, not painted.
        bar->setProperty("reached", i <= step);
        row->addWidget(bar, 1);
    }
    return bars;
}

} // namespace

RelayWizardHeader::RelayWizardHeader(int step, const QWidget *context, QWidget *parent) : QWidget(parent) {
    const AppTheme &theme = buildAppTheme();
    // The step indexes the table directly, so it must be 0, 1 or 2.
    const Step &s = kSteps[step];
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title =
        wrappedLabel(QStringLiteral("relayWizardStepTitle"),
                     appText(context, QString::fromUtf8(s.title), QString::fromUtf8(s.titleEn)), this);
    theme.text.titleLarge.withWeight(700).applyTo(title);
    column->addWidget(title);
    column->addSpacing(12);
    column->addWidget(stepBars(step, this));
    column->addSpacing(10);
    // The index is raised by one for display: step 0 reads "1 / 3 · ".
    auto *caption = wrappedLabel(QStringLiteral("relayWizardStepCaption"),
                                 QString::number(step + 1) + QStringLiteral(" / 3 · ") +
                                     appText(context, QString::fromUtf8(s.text), QString::fromUtf8(s.textEn)),
                                 this);
    theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(caption);
    column->addWidget(caption);
}
