/*
 * Paints a filled circle centred in a widget of fixed size; setReady switches the colour and asks
 * for a repaint, which reads that flag with the size and glow chosen at construction.
 */
#include "widgets/support/support_status_dot.h"

#include <QPainter>

namespace {

constexpr QRgb kReady = 0xFF22B36A;
constexpr QRgb kNotReady = 0xFFCBD5E1;

} // namespace

SupportStatusDot::SupportStatusDot(int size, bool glow, QWidget *parent)
    : QWidget(parent), m_size(size), m_glow(glow) {
    // The glow reaches 6 pixels past the dot on each side, so a 10-pixel dot with glow needs a
    // 22-pixel widget.
    setFixedSize(size + (glow ? 12 : 0), size + (glow ? 12 : 0));
}

void SupportStatusDot::setReady(bool ready) {
    if (ready != m_ready) {
        m_ready = ready;
        update();
    }
}

void SupportStatusDot::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    p.setPen(Qt::NoPen);
    if (m_ready && m_glow) {
        QColor glow(kReady);
        glow.setAlphaF(0.25);
        p.setBrush(glow);
        p.drawEllipse(centre, m_size / 2.0 + 6, m_size / 2.0 + 6);
    }
    p.setBrush(QColor(m_ready ? kReady : kNotReady));
    p.drawEllipse(centre, m_size / 2.0, m_size / 2.0);
}
