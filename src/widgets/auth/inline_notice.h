#pragma once

#include <QWidget>

class QLabel;

// A notice box of the sign-in screens: an information icon and the message,
// localised as a service message, on the secondary container colour.
class InlineNotice : public QWidget {
    Q_OBJECT
public:
    explicit InlineNotice(const QString &message = {}, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const { return m_message; }
    // The text as shown (after localisation).
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_message;
    QLabel *m_icon;
    QLabel *m_text;
};
