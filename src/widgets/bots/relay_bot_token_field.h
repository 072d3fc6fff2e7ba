#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// The relay bot's token field under its label: hidden text, with a button
// that shows it in the clear and hides it again.
class RelayBotTokenField : public QWidget {
    Q_OBJECT
public:
    explicit RelayBotTokenField(QWidget *parent);

    QLineEdit *field() const { return m_field; }
    QString text() const;
    void clear();
    void setLabel(const QString &label);
    // Shows the token in the clear or hidden; `context` gives the language
    // of the button's tooltip.
    void setShown(bool shown, const QWidget *context);
    bool shown() const { return m_shown; }

Q_SIGNALS:
    // Enter in the field.
    void submitted();

private:
    QLabel *m_label;
    QLineEdit *m_field;
    QToolButton *m_toggle;
    bool m_shown = false;
};
