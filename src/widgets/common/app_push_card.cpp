/*
 * Assembles a settings card from a switch row and a notification window editor. The returned
 * pointers own nothing: both rows are created as the card's children, so they go when it is
 * deleted.
 */
#include "widgets/common/app_push_card.h"

#include "widgets/common/settings_card.h"
#include "widgets/common/switch_row.h"

#include <QFrame>

AppPushCard makeAppPushCard(const QString &cardName, const QString &switchName,
                            NotifyWindowEditorParams params, QWidget *parent) {
    QFrame *card = makeSettingsCard(cardName, parent);
    auto *enabled = new AppSwitchRow(switchName, card);
    auto *window = new NotifyWindowEditor(std::move(params), card);
    addSettingsRows(card, {enabled, window}, 0);
    return {card, enabled, window};
}
