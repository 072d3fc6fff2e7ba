#pragma once

#include "widgets/common/notify_window_editor.h"

class AppSwitchRow;
class QFrame;
class QString;
class QWidget;

// The App push card: the switch that turns pushes on above the window in
// which they may come. The caller connects the switch and names the editor.
struct AppPushCard {
    QFrame *card;
    AppSwitchRow *enabled;
    NotifyWindowEditor *window;
};
AppPushCard makeAppPushCard(const QString &cardName, const QString &switchName,
                            NotifyWindowEditorParams params, QWidget *parent);
