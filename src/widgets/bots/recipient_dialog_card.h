#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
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

// An action of such a card in the style sheet's `variant` ("text", "filled").
QPushButton *recipientDialogButton(const QString &text, const QString &objectName, const QString &variant,
                                   QWidget *parent);
// A line of explanation, wrapped.
QLabel *recipientDialogLine(const QString &text, const QString &objectName, QWidget *parent);
