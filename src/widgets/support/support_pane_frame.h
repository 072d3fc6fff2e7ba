#pragma once

#include <QWidget>

class QFrame;
class QLabel;

// A 1 px grey divider between the support page's parts.
QFrame *supportDivider(bool vertical, QWidget *parent);

// A pane of the support page: a 60 px header bar (the bold title above the
// grey subtitle, the actions at the end) with the body filling the rest.
class SupportPaneFrame : public QWidget {
    Q_OBJECT
public:
    explicit SupportPaneFrame(QWidget *parent = nullptr);
    void setTitle(const QString &text);
    void setSubtitle(const QString &text);
    // An action at the header's end, after those added before.
    void addHeaderAction(QWidget *action);
    void setBody(QWidget *body);
    // Without it the body stands alone (the narrow form).
    void setHeaderShown(bool shown);

private:
    QWidget *m_header;
    QFrame *m_line;
    QLabel *m_title;
    QLabel *m_subtitle;
};
