#pragma once

#include <QScrollArea>

class QLabel;

// The empty block of a pane: a bold title over a grey message, centred, in
// a scroll area at least as tall as the pane.
class SupportPaneEmpty : public QScrollArea {
    Q_OBJECT
public:
    explicit SupportPaneEmpty(const QString &objectName, QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &message);
    QString title() const;
    QString message() const;

private:
    QLabel *m_title;
    QLabel *m_message;
};
