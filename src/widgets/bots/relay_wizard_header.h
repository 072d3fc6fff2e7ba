#pragma once

#include <QWidget>

// The head of one step of the relay bot wizard: the step's title, three
// bars filled up to the step, and "n / 3 · " with what the step asks for.
class RelayWizardHeader : public QWidget {
    Q_OBJECT
public:
    // `step` counts from 0; `context` gives the language.
    RelayWizardHeader(int step, const QWidget *context, QWidget *parent);
};
