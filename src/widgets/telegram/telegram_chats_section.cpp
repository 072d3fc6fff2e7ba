/*
 * Builds the chats part of a panel in one pass: heading with refresh button, join chip, then
 * either a hint or the list of chats. Language, enabled state and the choice between hint and list
 * are settled in the constructor, so going from no chats to some takes a new section. Once built,
 * the list follows its model by itself. User actions are passed on as signals and change nothing
 * here.
 */
#include "widgets/telegram/telegram_chats_section.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/elided_button.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/telegram/telegram_dialog_list_view.h"
#include "widgets/telegram/telegram_panel_parts.h"
#include "widgets/telegram/telegram_wrap_row.h"

#include <QLabel>
#include <QVBoxLayout>

TelegramChatsSection::TelegramChatsSection(const QWidget *context, TelegramDialogListModel *model,
                                           const QString &emptyText, bool enabled, QWidget *heading,
                                           QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("telegramApiChatsSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The heading must not be null. It joins this section's widget tree and is deleted with it.
    heading->setParent(this);
    auto *refresh =
        makeTelegramActionButton(QStringLiteral("telegramApiDialogsRefreshButton"),
                                 l10n(context, QStringLiteral("刷新")), AppIconGlyph::refresh, false, this);
    refresh->setProperty("variant", QStringLiteral("text"));
    refresh->setEnabled(enabled);
    connect(refresh, &QPushButton::clicked, this, &TelegramChatsSection::refreshRequested);
    // The title's longest word is as narrow as it gets.
    column->addWidget(new TelegramWrapRow(
        heading, refresh, [heading] { return heading->minimumSizeHint().width(); }, 8, Qt::AlignTop, this));
    // A disabled section hands the chip an empty function, so no joinRequested() can come from it.
    auto *join = new ActionChipButton(QStringLiteral("telegramApiJoinButton"),
                                      l10n(context, QStringLiteral("加入群 / 频道")), AppIconGlyph::groupAdd,
                                      enabled ? std::function<void()>([this] { Q_EMIT joinRequested(); })
                                              : std::function<void()>(),
                                      false, this);
    column->addWidget(join, 0, Qt::AlignLeft);
    // An empty model ends the constructor after the hint, and no list view exists then.
    if (model->rowCount() == 0) {
        auto *hint = new QLabel(emptyText, this);
        hint->setObjectName(QStringLiteral("telegramApiDialogsEmpty"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        // Plain text shows characters such as "<" as they are instead of reading them as markup.
        hint->setTextFormat(Qt::PlainText);
        buildAppTheme()
            .text.bodyMedium.withColor(QColor::fromRgba(AppColors::onSurfaceVariant))
            .applyTo(hint);
        column->addWidget(hint);
        return;
    }
    // The view is owned by this section but the model is not, so the model has to outlive the
    // view.
    auto *view = new TelegramDialogListView(model, this);
    view->setAccessibleName(l10n(context, QStringLiteral("消息来源")));
    view->delegate()->setChooserLabel(l10n(context, QStringLiteral("匹配通知机器人")));
    // Disabling the view greys its rows and also stops its toggle and chooser requests, which test
    // isEnabled().
    view->setEnabled(enabled);
    connect(view, &TelegramDialogListView::toggleRequested, this, &TelegramChatsSection::toggleRequested);
    connect(view, &TelegramDialogListView::routeChooserRequested, this,
            &TelegramChatsSection::routeChooserRequested);
    column->addWidget(view);
}
