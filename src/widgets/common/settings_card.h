#pragma once

#include <QString>

class QFrame;
class QWidget;

// The white rounded card of the settings pages, holding rows in a column
// (reach it through layout()).
QFrame *makeSettingsCard(const QString &objectName, QWidget *parent);
// A hairline between two rows of such a card, starting `indent` pixels in.
QFrame *makeSettingsDivider(int indent, QWidget *parent);
