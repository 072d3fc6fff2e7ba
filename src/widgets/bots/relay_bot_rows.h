#pragma once

#include <QString>

class QWidget;

// Two small views of the relay bot page, each a text above another.

// "机器人身份" and the warning under it.
QWidget *makeRelayIdentityHeading(const QString &title, const QString &subtitle, QWidget *parent);
// A reviewed value of the wizard's last step under its label; `name` names
// the row and, with "Label" and "Value", its two texts.
QWidget *makeRelayReviewRow(const QString &name, const QString &label, const QString &value, QWidget *parent);
