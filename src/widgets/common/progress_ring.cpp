/*
 * Draws a turning arc whose angle and sweep both come from one looping 0-to-1 animation value.
 * Value changes request repaints, and the show and hide events start and stop the animation so
 * that a hidden ring does no work.
 */
#include "widgets/common/progress_ring.h"

#include "core/theme/app_colors.h"

#include <QPainter>
#include <QVariantAnimation>

AppProgressRing::AppProgressRing(int size, qreal strokeWidth, QWidget *parent)
    : QWidget(parent), m_size(size), m_stroke(strokeWidth), m_color(QColor::fromRgba(AppColors::primary)),
      m_spin(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents); // progress is never a target
    setAccessibleName(QStringLiteral("progress"));
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(1400);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void AppProgressRing::setColor(const QColor &color) {
    m_color = color;
    update();
}

QSize AppProgressRing::sizeHint() const {
    return QSize(m_size, m_size);
}

void AppProgressRing::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_spin->start();
}

void AppProgressRing::hideEvent(QHideEvent *event) {
    m_spin->stop();
    QWidget::hideEvent(event);
}

void AppProgressRing::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_spin->currentValue().toDouble();
    // Half the pen plus half a pixel keeps the stroke inside the widget: a stroke of 4 gives 2.5.
    const qreal inset = m_stroke / 2 + 0.5;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The arc grows and shrinks while the whole ring turns.
    const qreal phase = t < 0.5 ? t * 2 : (1 - t) * 2;
    // QPainter takes sixteenths of a degree. The sweep goes from 30 degrees at t = 0 to 270 at t =
    // 0.5 and back.
    const int span = int((30 + 240 * phase) * 16);
    // Two whole clockwise turns per loop, so the restart does not jump.
    const int start = int(-t * 720 * 16);
    p.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, start, span);
}
