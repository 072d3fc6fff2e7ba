/*
 * Draws a switch from plain values, without needing a widget. A caller can place the track with
 * appSwitchTrack and hand it to paintAppSwitch together with the look of that moment. Nothing is
 * kept between calls, so a slide is a run of calls with a changing position.
 */
#include "widgets/common/switch_painter.h"

#include "core/theme/app_colors.h"

#include <QPainter>

namespace {

constexpr qreal kFullWidth = 52;
constexpr qreal kFullHeight = 32;

// Alpha is mixed along with the colour, since a disabled switch uses translucent colours; f 0
// gives a, 1 gives b.
QColor mix(const QColor &a, const QColor &b, qreal f) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * f, a.greenF() + (b.greenF() - a.greenF()) * f,
                            a.blueF() + (b.blueF() - a.blueF()) * f,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * f);
}

} // namespace

QRectF appSwitchTrack(const QRectF &bounds, qreal scale) {
    const QSizeF track(kFullWidth * scale, kFullHeight * scale);
    return {QPointF(bounds.center().x() - track.width() / 2, bounds.center().y() - track.height() / 2),
            track};
}

void paintAppSwitch(QPainter &p, const QRectF &track, const AppSwitchLook &look) {
    using namespace AppColors;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = track.height() / 2;
    const qreal t = look.position;
    QColor trackOff = QColor::fromRgba(surfaceContainerHighest);
    QColor trackOn = QColor::fromRgba(primary);
    QColor border = QColor::fromRgba(outline);
    QColor thumbOff = QColor::fromRgba(outline);
    QColor thumbOn = QColor::fromRgba(onPrimary);
    if (!look.enabled) {
        trackOff = withOpacity(surfaceVariant, 0.12);
        trackOn = withOpacity(onSurface, 0.12);
        border = withOpacity(onSurface, 0.12);
        thumbOff = withOpacity(onSurface, 0.38);
        thumbOn = QColor::fromRgba(surface);
    }
    // The border fades out as the switch turns on.
    const qreal borderWidth = 2 * look.scale * (1 - t);
    // A QPen of width 0 still draws a one-pixel line, so a border this thin is left out
    // altogether: at scale 1 it goes once the position passes 0.975.
    p.setPen(borderWidth > 0.05 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
    p.setBrush(mix(trackOff, trackOn, t));
    const qreal inset = borderWidth / 2;
    p.drawRoundedRect(track.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);

    // The thumb grows from 16 to 24 as it slides on (28 while pressed).
    const qreal diameter = (look.pressed ? 28 : 16 + 8 * t) * look.scale;
    // At scale 1 the track is 52 by 32, so the thumb's centre slides 20, from 16 to 36 off the
    // left edge.
    const qreal travel = track.width() - track.height();
    const QPointF centre(track.left() + radius + travel * t, track.center().y());
    p.setPen(Qt::NoPen);
    // Painted before the thumb so that it lies under it; at scale 1 its radius is 16 + 4 = 20
    // unless haloLimit is smaller.
    if (look.haloOpacity > 0 && look.enabled) {
        p.setBrush(withOpacity(t > 0.5 ? primary : onSurface, look.haloOpacity));
        const qreal halo = qMin(radius + 4 * look.scale, look.haloLimit);
        p.drawEllipse(centre, halo, halo);
    }
    p.setBrush(mix(thumbOff, thumbOn, t));
    p.drawEllipse(centre, diameter / 2, diameter / 2);
    p.restore();
}
