#pragma once

#include <QWidget>

class AppProgressRing;
class QKeyEvent;
class QPlainTextEdit;
class QTextDocument;
class QToolButton;

// The message composer of the chat pane: the tools button, the text field
// (1 to 5 lines) and the send button, with the tools row below. Enter sends;
// Shift, Control or Meta with Enter breaks the line. The text lives in the
// page's document; sending and picking are the page's.
class SupportComposer : public QWidget {
    Q_OBJECT
public:
    SupportComposer(QTextDocument *document, bool mobile, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    bool _canSend() const;
    bool toolsOpen() const { return m_toolsOpen; }

    QPlainTextEdit *field() const { return m_field; }
    QToolButton *sendButton() const { return m_send; }
    QToolButton *toolsButton() const { return m_tools; }

    // The key rule; true when the event was handled here.
    bool _handleComposerKeyEvent(QKeyEvent *event);
    void _insertNewlineAtSelection();

Q_SIGNALS:
    void sendRequested();
    void pickImageRequested();
    void pickVideoRequested();
    void pickFileRequested();
    void emojiRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateState();
    void updateFieldHeight();
    void applyHintColor();
    void send();

    bool m_mobile;
    bool m_busy = false;
    bool m_toolsOpen = false;
    bool m_composing = false;
    QToolButton *m_tools;
    QWidget *m_fieldBox;
    QPlainTextEdit *m_field;
    QToolButton *m_send;
    AppProgressRing *m_spinner;
    QWidget *m_toolsRow;
};
