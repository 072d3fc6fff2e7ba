#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

// A dialog card of the recipients section: title, content and a row of
// actions at the end, asking for `width` (the modal gives it at most that)
// at the height its content needs there.
struct RecipientDialogCard {
    QWidget *card;
    QVBoxLayout *content;
    QHBoxLayout *actions;
};
RecipientDialogCard makeRecipientDialogCard(const QString &objectName, const QString &title, int width);

// A line of explanation, wrapped.
QLabel *recipientDialogLine(const QString &text, const QString &objectName, QWidget *parent);
