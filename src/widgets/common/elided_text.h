#pragma once

#include "core/theme/app_theme.h"

#include <QWidget>

// Text wrapped to at most `maxLines` lines, the last one cut with an
// ellipsis. Mouse events pass through to the parent.
class ElidedText : public QWidget {
    Q_OBJECT
public:
    ElidedText(AppTextStyle style, int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(const QColor &color);
    // The lines as painted at `width`.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int lineHeight() const;
    void forgetLayout();

    AppTextStyle m_style;
    int m_maxLines;
    QString m_text;
    // Layouts ask for the height at a width many times per pass; the lines of
    // the last width asked and their widest one are kept until the text or
    // the font changes.
    mutable int m_linesWidth = -1;
    mutable QStringList m_lines;
    mutable int m_linesNaturalWidth = 0; // of the kept lines
};
