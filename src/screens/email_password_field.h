#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// The hidden line edit of a password, with the lock in front and room for
// the eye at its end.
QLineEdit *makePasswordLineEdit(const QString &objectName, QWidget *parent);
// The 40 px round button that shows or hides a password.
QToolButton *makePasswordEye(const QString &objectName, QWidget *parent);

// One password field under its label: a lock in front, the text hidden
// unless shown, and an eye button at its end that toggles only while the
// field is enabled.
class PasswordField : public QWidget {
    Q_OBJECT
public:
    PasswordField(const QString &objectName, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *caption() const { return m_caption; }
    QToolButton *eye() const { return m_eye; }
    QString text() const;
    void setLabel(const QString &label);
    void setVisibleText(bool visible);
    void setFieldEnabled(bool enabled);
    bool textVisible() const { return m_visible; }

Q_SIGNALS:
    void toggleRequested();
    void submitted();

private:
    QLabel *m_caption;
    QLineEdit *m_field;
    QToolButton *m_eye;
    bool m_visible = false;
    bool m_enabled = true;
};
