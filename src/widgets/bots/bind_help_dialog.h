#pragma once

#include <QString>

class QWidget;

constexpr int kBindHelpDialogWidth = 460;

// The dialog that tells how the recipient `who` links itself to the bot
// named `botUsername`: the steps, the bot's link when it has a Telegram user
// name, and the /start command, with buttons that copy both.
QWidget *makeBindHelpDialog(const QWidget *context, const QString &who, const QString &botUsername);
