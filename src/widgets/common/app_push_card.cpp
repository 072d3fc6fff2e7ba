#include "widgets/common/app_push_card.h"

#include "widgets/common/settings_card.h"
#include "widgets/common/switch_row.h"

#include <QFrame>
#include <QLayout>

AppPushCard makeAppPushCard(const QString &cardName, const QString &switchName,
                            NotifyWindowEditorParams params, QWidget *parent) {
    QFrame *card = makeSettingsCard(cardName, parent);
    auto *enabled = new AppSwitchRow(switchName, card);
    card->layout()->addWidget(enabled);
    card->layout()->addWidget(makeSettingsDivider(0, card));
    auto *window = new NotifyWindowEditor(std::move(params), card);
    card->layout()->addWidget(window);
    return {card, enabled, window};
}
