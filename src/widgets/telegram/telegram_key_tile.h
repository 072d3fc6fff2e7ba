#pragma once

#include <QString>

class QLabel;
class QWidget;

// The accent-tinted rounded tile with a key, as the credential screens show
// it in their headers and cards.
QLabel *makeTelegramKeyTile(int side, QWidget *parent);

// A title in the medium title style with a muted subtitle 2 below it, both
// aligned to the start. The labels are handed back for their texts.
QWidget *makeTelegramSectionTitle(const QString &objectName, QLabel *&title, QLabel *&subtitle,
                                  QWidget *parent);
