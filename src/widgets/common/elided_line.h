#pragma once

#include <QLabel>

// One line of plain text that keeps its whole text and paints it cut with an
// ellipsis where its width ends, at the interface's start. Styled by the
// application style sheet as a label.
class ElidedLine : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLine(QWidget *parent = nullptr);

    void setWhole(const QString &text);
    QString whole() const { return m_whole; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_whole;
};
