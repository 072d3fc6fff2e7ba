#pragma once

#include <QString>

// Keys held while the window loses focus never get their release; the guard
// releases them when the application goes inactive or comes back, and keeps
// the keyboard-state consistency complaint out of the log.
void installKeyboardStateGuard();

// Whether a log text is the keyboard-state consistency complaint.
bool _isHardwareKeyboardDesyncAssertion(const QString &text);

// Keys the guard currently records as pressed (tests).
int keyboardStateGuardPressedKeyCount();
