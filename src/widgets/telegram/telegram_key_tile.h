#pragma once

#include <QString>

class QLabel;
class QWidget;

// The accent-tinted rounded tile with a key, as the credential screens show
// it in their headers and cards.
QLabel *makeTelegramKeyTile(int side, QWidget *parent);
