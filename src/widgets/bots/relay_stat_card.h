#pragma once

#include <QWidget>

class QLabel;

// A box of the relay statistics: a label above a large number.
class StatCard : public QWidget {
    Q_OBJECT
public:
    StatCard(const QString &objectName, QWidget *parent);

    void setLabel(const QString &label);
    void setValue(const QString &value);
    QString value() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    QLabel *m_value;
};
