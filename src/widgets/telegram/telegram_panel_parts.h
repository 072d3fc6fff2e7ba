#pragma once

#include "core/theme/app_icons.h"

#include "widgets/common/elided_button.h"

#include <QString>

#include <functional>

class GlassPanel;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// The small views the Telegram API detail panel and its dialogs are made of.

// How wide the panel's small dialogs are at most.
constexpr int kTelegramDialogWidth = 480;

// A wrapped line in the small body style and the muted colour.
QLabel *makeTelegramMutedLabel(const QString &text, QWidget *parent);

// An action with an icon (size 18) and its text on one line, cut with an
// ellipsis: filled, or outlined when `filled` is false.
AppElidedButton *makeTelegramActionButton(const QString &objectName, const QString &text, AppIconGlyph glyph,
                                          bool filled, QWidget *parent);

// A dialog's filled button across its full width, text only.
AppElidedButton *makeTelegramDialogButton(const QString &objectName, const QString &text, QWidget *parent);

// An action of the detail panel: its icon (size 18) and label on one line,
// cut with an ellipsis; filled, or outlined when `filled` is false. Without
// `onPressed` it is disabled.
class ActionChipButton : public AppElidedButton {
    Q_OBJECT
public:
    ActionChipButton(const QString &objectName, const QString &label, AppIconGlyph icon,
                     std::function<void()> onPressed, bool filled, QWidget *parent = nullptr);

private:
    std::function<void()> m_onPressed;
};

// A small dialog: its title, then what the caller adds to `column`, on a
// glass panel that asks for the dialog's full width.
struct TelegramDialogShell {
    GlassPanel *panel;
    QWidget *body;
    QVBoxLayout *column;
};
TelegramDialogShell makeTelegramDialogShell(const QString &objectName, const QString &title);

// A labelled one-line field of such a dialog, added to `column`.
QLineEdit *addTelegramDialogField(const QString &objectName, const QString &label, QVBoxLayout *column,
                                  QWidget *parent);

// Two buttons side by side, the second on its own line when the width is
// short; both become children of the row.
QWidget *makeTelegramButtonPair(const QString &objectName, QWidget *first, QWidget *second, QWidget *parent);
