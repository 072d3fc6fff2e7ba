#include "widgets/common/elided_text.h"

#include "widgets/common/bidi_text.h"
#include "widgets/common/size_policy.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

ElidedText::ElidedText(AppTextStyle style, int maxLines, QWidget *parent)
    : QWidget(parent), m_style(std::move(style)), m_maxLines(qMax(1, maxLines)) {
    setFont(m_style.font);
    setSizePolicy(heightForWidthPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ElidedText::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    forgetLayout();
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedText::setColor(const QColor &color) {
    m_style.color = color;
    update();
}

int ElidedText::lineHeight() const {
    return QFontMetrics(font()).height() + 2;
}

void ElidedText::forgetLayout() {
    m_linesWidth = -1;
    m_lines.clear();
    m_linesNaturalWidth = 0;
}

void ElidedText::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange)
        forgetLayout();
    QWidget::changeEvent(event);
}

QStringList ElidedText::lines(int width) const {
    if (m_text.isEmpty() || width <= 0) {
        m_linesNaturalWidth = 0;
        return {QString()};
    }
    if (width == m_linesWidth)
        return m_lines;
    const QFontMetrics fm(font());
    QStringList out;
    qreal widest = 0;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (out.size() + 1 == m_maxLines) {
            // The last line takes the rest, cut to fit.
            const QString rest = m_text.mid(line.textStart()).simplified();
            out.append(fm.elidedText(rest, Qt::ElideRight, width));
            const bool cut = line.textStart() + line.textLength() < m_text.size();
            widest = qMax(widest, cut ? qreal(width) : line.naturalTextWidth());
            break;
        }
        out.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    m_linesNaturalWidth = qCeil(widest);
    m_linesWidth = width;
    m_lines = out.isEmpty() ? QStringList{QString()} : out;
    return m_lines;
}

int ElidedText::heightForWidth(int width) const {
    return int(lines(width).size()) * lineHeight();
}

QSize ElidedText::sizeHint() const {
    // The width is only a hint (the policy ignores it): the widest line of
    // the layout the height needs anyway, not a shaping pass of its own.
    const int height = heightForWidth(width() > 0 ? width() : 240);
    return QSize(m_linesNaturalWidth + 2, height);
}

QSize ElidedText::minimumSizeHint() const {
    return QSize(0, lineHeight());
}

void ElidedText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(m_style.color);
    p.setFont(font());
    // Lines start at the leading edge of the interface, but read in the
    // text's own direction, so "@name" or "99+" keeps its order in Arabic
    // and an Arabic name keeps its order in English.
    p.setLayoutDirection(shownTextDirection(m_text, layoutDirection()));
    const Qt::Alignment leading =
        (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    int y = 0;
    for (const QString &line : lines(width())) {
        p.drawText(QRect(0, y, width(), lineHeight()), leading | Qt::AlignVCenter, line);
        y += lineHeight();
    }
}
