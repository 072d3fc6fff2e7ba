#pragma once

#include <QString>

class QLabel;
class QWidget;

// The small heading above a card of settings rows.
QLabel *makeAppSectionTitle(const QString &objectName, QWidget *parent);
