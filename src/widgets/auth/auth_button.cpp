#include "widgets/auth/auth_button.h"

#include <QPainter>

namespace {

QPixmap _ringPixmap(int size, const QColor &color, int angle, qreal dpr) {
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF arc(2, 2, size - 4, size - 4);
    p.drawArc(arc, -angle * 16, 270 * 16);
    return pixmap;
}

} // namespace

AuthButton::AuthButton(QWidget *parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    m_spin.setInterval(40);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 24) % 360;
        applyIcon();
    });
}

void AuthButton::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy)
        m_spin.start();
    else
        m_spin.stop();
    applyIcon();
}

void AuthButton::setLabel(const QString &text) {
    setText(text);
    setAccessibleName(text);
}

void AuthButton::applyIcon() {
    if (m_busy) {
        QIcon ring;
        const QPixmap frame = _ringPixmap(iconSize().width(), m_ringColor, m_angle, devicePixelRatioF());
        // The disabled look would fade the ring; busy buttons are disabled.
        ring.addPixmap(frame, QIcon::Normal);
        ring.addPixmap(frame, QIcon::Disabled);
        setIcon(ring);
    } else {
        setIcon(m_idleIcon);
    }
}

QIcon letterIcon(QChar letter, const QColor &color) {
    QIcon icon;
    for (const int size : {18, 36, 54}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont font = p.font();
        font.setPixelSize(qRound(size * 0.9));
        font.setWeight(QFont::Black);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(letter));
        p.end();
        icon.addPixmap(pixmap, QIcon::Normal);
        QPixmap faded(pixmap.size());
        faded.fill(Qt::transparent);
        QPainter f(&faded);
        f.setOpacity(0.38);
        f.drawPixmap(0, 0, pixmap);
        f.end();
        icon.addPixmap(faded, QIcon::Disabled);
    }
    return icon;
}
