#pragma once

#include <QWidget>

class QPushButton;

// What the relay bot page shows in place of the bot asked for until it has
// loaded: a spinner, or after a failed load its text and a retry button.
class RelayBotLoadPending : public QWidget {
    Q_OBJECT
public:
    // `context` gives the language.
    RelayBotLoadPending(bool failed, const QWidget *context, QWidget *parent);

    // None while loading.
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    QPushButton *m_retry = nullptr;
};
