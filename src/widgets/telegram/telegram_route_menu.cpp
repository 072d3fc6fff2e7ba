/*
 * Fills a menu with one checkable entry for each choice, in the order given, and passes the picked
 * entry's bot to the callback. All the work is done in the constructor; the menu deletes itself on
 * closing, so a caller must not keep using its pointer.
 */
#include "widgets/telegram/telegram_route_menu.h"

#include "widgets/common/app_menu.h"

#include <algorithm>

TelegramRouteMenu::TelegramRouteMenu(const QString &accessibleName, const QList<Choice> &choices,
                                     std::optional<qint64> current, int anchorWidth,
                                     std::function<void(std::optional<qint64>)> chosen, QWidget *parent)
    : QMenu(parent) {
    setObjectName(QStringLiteral("telegramApiRouteMenu"));
    setAccessibleName(accessibleName);
    setAttribute(Qt::WA_DeleteOnClose);
    applyAppMenuStyle(this);
    const int width = std::clamp(anchorWidth, 200, 480);
    setMinimumWidth(width);
    const QFontMetrics metrics(font());
    for (const Choice &choice : choices) {
        // For a menu 300 wide the text is cut at 252 pixels; the tool tip keeps it whole.
        QAction *action = addAction(metrics.elidedText(choice.text, Qt::ElideRight, width - 48));
        action->setToolTip(choice.text);
        action->setCheckable(true);
        // Two empty optionals compare equal, so the default bot's entry is checked when `current`
        // is none.
        action->setChecked(choice.botId == current);
        action->setData(choice.botId ? QVariant(*choice.botId) : QVariant());
        // Copies the callback and the id, since the references to `choices` and its entries may
        // not outlive the constructor.
        connect(action, &QAction::triggered, this, [chosen, botId = choice.botId] { chosen(botId); });
    }
}
