#pragma once

#include <QRectF>

#include <limits>

class QPainter;

// How one switch looks at one moment; AppSwitch and the lists that paint
// switches in their rows all draw through paintAppSwitch.
struct AppSwitchLook {
    // 0 off, 1 on; in between while the thumb slides.
    qreal position = 0.0;
    // Of the full size (52 × 32): border and thumb grow with it.
    qreal scale = 1.0;
    bool enabled = true;
    bool pressed = false;
    // The hover or focus halo's opacity; 0 draws none.
    qreal haloOpacity = 0.0;
    // The halo's largest radius, so that it stays inside what is repainted.
    qreal haloLimit = std::numeric_limits<qreal>::max();
};

// The track of a switch at `scale`, centred in `bounds`.
QRectF appSwitchTrack(const QRectF &bounds, qreal scale);

void paintAppSwitch(QPainter &p, const QRectF &track, const AppSwitchLook &look);
