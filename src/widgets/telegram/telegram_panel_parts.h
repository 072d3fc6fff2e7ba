#pragma once

#include "core/theme/app_icons.h"

#include <QString>

class AppElidedButton;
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

// A section's title, and its subtitle unless empty, added to `column` 8
// below what is there.
void addTelegramSectionTitle(QVBoxLayout *column, const QString &objectName, const QString &title,
                             const QString &subtitle, QWidget *parent);
