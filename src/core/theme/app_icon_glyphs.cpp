/*
 * Builds the app's icons as vector paths on a grid centred on (12, 12), with y growing downwards.
 * Small helpers append lines, circles, arcs, arrow heads and rounded polygons to a path they are
 * given, and a few more build whole figures such as the bell or the eye, which several glyphs
 * share. appIconGlyphParts picks the glyph and sorts its pieces into the stroke, fill, slash and
 * cut paths it returns. Sweeps passed to addArc run counter-clockwise when positive and clockwise
 * when negative.
 */
#include "core/theme/app_icon_glyphs.h"

#include <QList>
#include <QTransform>
#include <QtMath>

#include <initializer_list>

namespace {

struct Vertex {
    qreal x;
    qreal y;
    qreal radius = 0; // corner rounding; 0 leaves the round join only
};

// The point `distance` away from `from` on the way to `to`. Coincident points give `from` back,
// which avoids a division by zero.
QPointF towards(QPointF from, QPointF to, qreal distance) {
    const QPointF d = to - from;
    const qreal length = qSqrt(QPointF::dotProduct(d, d));
    return length > 0 ? from + d * (distance / length) : from;
}

qreal distanceBetween(QPointF a, QPointF b) {
    const QPointF d = b - a;
    return qSqrt(QPointF::dotProduct(d, d));
}

// A polyline or polygon whose corners are rounded by their own radius.
void addShape(QPainterPath &path, std::initializer_list<Vertex> vertices, bool closed) {
    const QList<Vertex> v(vertices);
    const qsizetype n = v.size();
    // A single vertex has no edge to draw, so the path is left untouched.
    if (n < 2)
        return;
    // Wraps around, so -1 is the last vertex and n the first; cornerEnds relies on this for the
    // neighbours of the end vertices.
    auto point = [&](qsizetype i) { return QPointF(v[(i + n) % n].x, v[(i + n) % n].y); };
    auto cornerEnds = [&](qsizetype i) {
        const QPointF at = point(i), prev = point(i - 1), next = point(i + 1);
        // The radius is capped at half the shorter adjoining edge, so the curves of two
        // neighbouring corners cannot overlap. A radius of 3 between edges of 4 and 10 becomes 2.
        const qreal r = qMin(v[i].radius, qMin(distanceBetween(at, prev), distanceBetween(at, next)) / 2);
        return std::pair{towards(at, prev, r), towards(at, next, r)};
    };
    if (closed) {
        const auto [in0, out0] = cornerEnds(0);
        // Starts just past corner 0, so that this corner can be rounded last, when the outline
        // comes back to it.
        path.moveTo(out0);
        for (qsizetype i = 1; i < n; ++i) {
            const auto [in, out] = cornerEnds(i);
            path.lineTo(in);
            path.quadTo(point(i), out);
        }
        path.lineTo(in0);
        path.quadTo(point(0), out0);
        path.closeSubpath();
    } else {
        // The two ends of an open line have no corner, so a radius given for the first or last
        // vertex has no effect.
        path.moveTo(point(0));
        for (qsizetype i = 1; i + 1 < n; ++i) {
            const auto [in, out] = cornerEnds(i);
            path.lineTo(in);
            path.quadTo(point(i), out);
        }
        path.lineTo(point(n - 1));
    }
}

void addPolyline(QPainterPath &path, std::initializer_list<QPointF> points) {
    // Needs at least one point, as the first is read before the loop checks for the end.
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
}

void addLine(QPainterPath &path, qreal x1, qreal y1, qreal x2, qreal y2) {
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
}

void addCircle(QPainterPath &path, qreal cx, qreal cy, qreal r) {
    path.addEllipse(QPointF(cx, cy), r, r);
}

// The square around a circle, which is the form Qt's arc calls take.
QRectF circleRect(qreal cx, qreal cy, qreal r) {
    return QRectF(cx - r, cy - r, 2 * r, 2 * r);
}

// Angles in degrees, counter-clockwise from three o'clock (Qt's convention).
void addArc(QPainterPath &path, qreal cx, qreal cy, qreal r, qreal startDeg, qreal sweepDeg) {
    const QRectF rect = circleRect(cx, cy, r);
    // Moves to the arc's first point without drawing; arcTo alone would add a line from wherever
    // the path stood.
    path.arcMoveTo(rect, startDeg);
    path.arcTo(rect, startDeg, sweepDeg);
}

// The point at an angle measured as in addArc. The sine is subtracted because y grows downwards:
// 90 degrees gives (cx, cy - r), the top.
QPointF onCircle(qreal cx, qreal cy, qreal r, qreal deg) {
    const qreal a = qDegreesToRadians(deg);
    return QPointF(cx + r * qCos(a), cy - r * qSin(a));
}

// An open arrow head whose tip is at `tip`, pointing along `direction`.
void addHead(QPainterPath &path, QPointF tip, QPointF direction, qreal size) {
    const qreal length = qSqrt(QPointF::dotProduct(direction, direction));
    // `direction` may have any length but zero, since only its unit vector is used.
    const QPointF d = direction / length;
    auto rotated = [&](qreal deg) {
        const qreal a = qDegreesToRadians(deg);
        return QPointF(d.x() * qCos(a) - d.y() * qSin(a), d.x() * qSin(a) + d.y() * qCos(a));
    };
    // Both barbs run back from the tip at 45 degrees to the direction, and `size` is their length.
    // A tip at (20, 7.5) pointing right with size 4 has barbs starting near (17.2, 4.7) and (17.2,
    // 10.3).
    path.moveTo(tip - rotated(45) * size);
    path.lineTo(tip);
    path.lineTo(tip - rotated(-45) * size);
}

// A circular arc ending in an arrow head that follows the direction of travel.
void addArcArrow(QPainterPath &path, qreal cx, qreal cy, qreal r, qreal startDeg, qreal sweepDeg,
                 qreal head) {
    addArc(path, cx, cy, r, startDeg, sweepDeg);
    const qreal end = startDeg + sweepDeg;
    const qreal a = qDegreesToRadians(end);
    // A negative sweep travels clockwise, which turns the tangent at the end point around.
    const qreal sign = sweepDeg >= 0 ? 1 : -1;
    // Screen y grows downwards, so counter-clockwise travel is (-sin, -cos).
    const QPointF direction(-qSin(a) * sign, -qCos(a) * sign);
    addHead(path, onCircle(cx, cy, r, end), direction, head);
}

QPainterPath bellShape() {
    QPainterPath b;
    // The dome runs clockwise over the top from (6, 10.5) to (18, 10.5); the lines then flare out
    // to the rim at y 17 and closing the path draws the left side.
    addArc(b, 12, 10.5, 6, 180, -180);
    b.lineTo(18, 15);
    b.lineTo(20, 17);
    b.lineTo(4, 17);
    b.lineTo(6, 15);
    b.closeSubpath();
    return b;
}

void addBellDetails(QPainterPath &p) {
    // The stem ends at y 4.5, the top of the dome (10.5 - 6). The arc below goes from 205 to 335
    // degrees through the lowest point, forming the clapper under the rim.
    addLine(p, 12, 3, 12, 4.5);
    addArc(p, 12, 19, 2.5, 205, 130);
}

QPainterPath eyeShape() {
    QPainterPath e;
    // Four curves from corner to corner, with the lower lid mirroring the upper one about y 12.
    e.moveTo(2.5, 12);
    e.cubicTo(4.8, 7.6, 8.2, 5.2, 12, 5.2);
    e.cubicTo(15.8, 5.2, 19.2, 7.6, 21.5, 12);
    e.cubicTo(19.2, 16.4, 15.8, 18.8, 12, 18.8);
    e.cubicTo(8.2, 18.8, 4.8, 16.4, 2.5, 12);
    e.closeSubpath();
    return e;
}

void addLens(QPainterPath &p) {
    // The rim crosses the diagonal near (15.1, 15.1), so the handle begins about half a unit
    // outside it.
    addCircle(p, 10.5, 10.5, 6.5);
    addLine(p, 15.5, 15.5, 20.5, 20.5);
}

QPainterPath paperClip() {
    // Drawn upright around the origin, then laid at 45 degrees.
    QPainterPath c;
    // One continuous wire: down the left side, round the large bend at the bottom, up the right
    // side, round the small bend at the top and down again inside. Each arcTo starts where the
    // line before it ended, so no joining piece appears.
    c.moveTo(-4, -4);
    c.lineTo(-4, 5);
    c.arcTo(circleRect(0, 5, 4), 180, 180);
    c.lineTo(4, -6);
    c.arcTo(circleRect(2, -6, 2), 0, 180);
    c.lineTo(0, 3);
    // QTransform applies the last call first: the clip is lifted by 0.5, turned by 40 degrees and
    // then moved to (12, 12). Upright it spans y -8 to 9, so the lift centres it before the turn.
    QTransform t;
    t.translate(12, 12);
    t.rotate(40);
    t.translate(0, -0.5);
    return t.map(c);
}

QPainterPath broom() {
    // Upright broom around the origin, then tilted.
    QPainterPath b;
    addLine(b, 0, -11, 0, -3);
    addShape(b, {{-3.5, -3, 0.5}, {3.5, -3, 0.5}, {5.5, 6.5, 0.5}, {-5.5, 6.5, 0.5}}, true);
    addLine(b, -1.8, 2, -2.2, 6.5);
    addLine(b, 1.8, 2, 2.2, 6.5);
    // The turn comes before the move, so it goes around the broom's own origin. Positive angles
    // turn clockwise on screen, which points the handle to the upper right and leaves the upper
    // left free for the cross in sweepDelete.
    QTransform t;
    t.translate(13.5, 13);
    t.rotate(40);
    return t.map(b);
}

} // namespace

// Builds the paths anew for each call. A value that matches no case gives empty parts.
AppIconGlyphParts appIconGlyphParts(AppIconGlyph glyph) {
    AppIconGlyphParts g;
    // References into g, so whatever the cases append through s and f is already in the result.
    QPainterPath &s = g.stroke;
    QPainterPath &f = g.fill;
    switch (glyph) {
    case AppIconGlyph::bellOutline:
        s.addPath(bellShape());
        addBellDetails(s);
        break;
    case AppIconGlyph::bellActive:
        s.addPath(bellShape());
        // The same bell goes into both paths, giving a filled body with a stroked edge; the
        // details and the sound arcs are stroke only.
        f.addPath(bellShape());
        addBellDetails(s);
        // The two arcs mirror each other: 145 to 190 degrees on the left, 35 to -10 on the right.
        addArc(s, 12, 10.5, 9.5, 145, 45);
        addArc(s, 12, 10.5, 9.5, 35, -45);
        break;
    case AppIconGlyph::bellOff:
        s.addPath(bellShape());
        addBellDetails(s);
        // The diagonal goes into `slash` and not into the stroke, so it stays separate from the
        // bell it crosses.
        addLine(g.slash, 3.5, 3.5, 20.5, 20.5);
        break;
    case AppIconGlyph::swapHorizontal:
        addLine(s, 4, 7.5, 20, 7.5);
        addHead(s, {20, 7.5}, {1, 0}, 4);
        addLine(s, 20, 16.5, 4, 16.5);
        addHead(s, {4, 16.5}, {-1, 0}, 4);
        break;
    case AppIconGlyph::supportAgent:
        addCircle(s, 12, 10, 3.5);
        s.moveTo(5.5, 21);
        s.cubicTo(5.5, 17.8, 8.5, 16, 12, 16);
        s.cubicTo(15.5, 16, 18.5, 17.8, 18.5, 21);
        // The headband ends at (5, 10.5) and (19, 10.5), on the centre lines of the two filled ear
        // pieces, which are 4 wide from x 3 and x 17.
        addArc(s, 12, 10.5, 7, 180, -180);
        f.addRoundedRect(QRectF(3, 9, 4, 5.5), 1.5, 1.5);
        f.addRoundedRect(QRectF(17, 9, 4, 5.5), 1.5, 1.5);
        break;
    case AppIconGlyph::settings: {
        constexpr int teeth = 8;
        constexpr qreal outer = 9.5, inner = 7;
        QPolygonF gear;
        for (int i = 0; i < teeth; ++i) {
            // Teeth stand 45 degrees apart, starting half a step in, so gaps and not teeth fall on
            // the axes. The first tooth is centred at 22.5: it rises from 8.5 to 14.5 degrees,
            // stays on the outer radius until 30.5 and is back on the inner one at 36.5.
            const qreal a = 22.5 + i * 360.0 / teeth;
            gear << onCircle(12, 12, inner, a - 14) << onCircle(12, 12, outer, a - 8)
                 << onCircle(12, 12, outer, a + 8) << onCircle(12, 12, inner, a + 14);
        }
        gear << gear.first();
        s.addPolygon(gear);
        s.closeSubpath();
        addCircle(s, 12, 12, 3);
        break;
    }
    case AppIconGlyph::refresh:
        // Two arcs of 140 degrees, the second being the first after half a turn. They end at 155
        // and 335 degrees, which leaves a gap of 40 degrees before the next one starts.
        addArcArrow(s, 12, 12, 7.5, 15, 140, 3.5);
        addArcArrow(s, 12, 12, 7.5, 195, 140, 3.5);
        break;
    case AppIconGlyph::feedback:
        // The speech bubble and its tail are one outline; the vertices without a radius are where
        // the tail joins the bottom edge.
        addShape(s, {{3, 4, 3}, {21, 4, 3}, {21, 17, 3}, {11.5, 17}, {7, 20.5, 0.5}, {7, 17}, {3, 17, 3}},
                 true);
        addLine(s, 12, 7.5, 12, 11);
        addCircle(f, 12, 14, 1.25);
        break;
    case AppIconGlyph::menuBook:
        // Starts at the top of the spine, goes round the left page to (12, 20) and back round the
        // right page, its mirror image about x 12. The last line draws the spine.
        s.moveTo(12, 6.5);
        s.cubicTo(9.5, 4.8, 6, 4.3, 3, 5.2);
        s.lineTo(3, 18.5);
        s.cubicTo(6, 17.6, 9.5, 18.2, 12, 20);
        s.cubicTo(14.5, 18.2, 18, 17.6, 21, 18.5);
        s.lineTo(21, 5.2);
        s.cubicTo(18, 4.3, 14.5, 4.8, 12, 6.5);
        s.lineTo(12, 20);
        break;
    case AppIconGlyph::mailOutline:
        s.addRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        addShape(s, {{4, 7.5}, {12, 13, 1}, {20, 7.5}}, false);
        break;
    case AppIconGlyph::key:
        addCircle(s, 8, 16, 4.5);
        // The shaft begins where the ring meets the diagonal, 4.5 from (8, 16), and both teeth
        // branch off points on it.
        addLine(s, 11.2, 12.8, 20, 4);
        addLine(s, 17.5, 6.5, 20, 9);
        addLine(s, 14.5, 9.5, 16.5, 11.5);
        break;
    case AppIconGlyph::tune: {
        const std::array<std::pair<qreal, qreal>, 3> rows{{{5.5, 15}, {12, 8}, {18.5, 13}}};
        for (const auto &[y, knob] : rows) {
            // The track stops at the knob's edge on both sides, so it does not run through the
            // circle. With the knob at 15 it covers 3 to 12.5 and 17.5 to 21.
            addLine(s, 3, y, knob - 2.5, y);
            addLine(s, knob + 2.5, y, 21, y);
            addCircle(s, knob, y, 2.5);
        }
        break;
    }
    case AppIconGlyph::phone:
        s.addRoundedRect(QRectF(6.5, 2.5, 11, 19), 2.5, 2.5);
        addLine(s, 10.5, 18, 13.5, 18);
        break;
    case AppIconGlyph::home:
        addShape(s, {{3, 11.5}, {12, 3.5, 1}, {21, 11.5}}, false);
        addShape(s, {{5.5, 9.5}, {5.5, 20.5, 1.5}, {18.5, 20.5, 1.5}, {18.5, 9.5}}, false);
        addShape(s, {{10, 20.5}, {10, 14.5, 1}, {14, 14.5, 1}, {14, 20.5}}, false);
        break;
    case AppIconGlyph::clock:
        addCircle(s, 12, 12, 9);
        addShape(s, {{12, 7}, {12, 12, 0.5}, {15.5, 14.5}}, false);
        break;
    case AppIconGlyph::tag:
        addShape(s, {{3, 3, 2.5}, {11, 3, 1}, {21, 13, 1.5}, {13, 21, 1.5}, {3, 11, 1}}, true);
        addCircle(f, 7.75, 7.75, 1.75);
        break;
    case AppIconGlyph::source:
        addCircle(f, 5.5, 18.5, 2);
        // Quarter circles from three to twelve o'clock, both centred on the dot.
        addArc(s, 5.5, 18.5, 7, 0, 90);
        addArc(s, 5.5, 18.5, 13, 0, 90);
        break;
    case AppIconGlyph::folder:
        addShape(s, {{3, 5, 1.5}, {9.5, 5, 1}, {11.5, 7.5, 1}, {21, 7.5, 1.5}, {21, 19, 1.5}, {3, 19, 1.5}},
                 true);
        break;
    case AppIconGlyph::chevronRight:
        addPolyline(s, {{9, 5.5}, {15.5, 12}, {9, 18.5}});
        break;
    case AppIconGlyph::chevronDown:
        addPolyline(s, {{5.5, 9}, {12, 15.5}, {18.5, 9}});
        break;
    case AppIconGlyph::checklist:
        addPolyline(s, {{3, 7.5}, {5.5, 10}, {10, 5}});
        addLine(s, 13.5, 7.5, 21, 7.5);
        // The second row is the first moved down by 9.
        addPolyline(s, {{3, 16.5}, {5.5, 19}, {10, 14}});
        addLine(s, 13.5, 16.5, 21, 16.5);
        break;
    case AppIconGlyph::sweepDelete:
        s.addPath(broom());
        addLine(s, 3.5, 3.5, 9, 9);
        addLine(s, 9, 3.5, 3.5, 9);
        break;
    case AppIconGlyph::selectAll:
        // A dashed frame: corners and edge middles, around a solid square.
        addPolyline(s, {{3, 6}, {3, 3}, {6, 3}});
        addPolyline(s, {{18, 3}, {21, 3}, {21, 6}});
        addPolyline(s, {{21, 18}, {21, 21}, {18, 21}});
        addPolyline(s, {{6, 21}, {3, 21}, {3, 18}});
        addLine(s, 10.5, 3, 13.5, 3);
        addLine(s, 10.5, 21, 13.5, 21);
        addLine(s, 3, 10.5, 3, 13.5);
        addLine(s, 21, 10.5, 21, 13.5);
        f.addRoundedRect(QRectF(7.5, 7.5, 9, 9), 1, 1);
        break;
    case AppIconGlyph::deleteOutline:
        addLine(s, 3.5, 6.5, 20.5, 6.5);
        addShape(s, {{9, 6.5}, {9, 3.5, 1}, {15, 3.5, 1}, {15, 6.5}}, false);
        // The sides lean inwards, from 12 wide under the lid to 10 at the base.
        addShape(s, {{6, 6.5}, {7, 20.5, 1.5}, {17, 20.5, 1.5}, {18, 6.5}}, false);
        addLine(s, 10, 10.5, 10, 16.5);
        addLine(s, 14, 10.5, 14, 16.5);
        break;
    case AppIconGlyph::close:
        addLine(s, 6, 6, 18, 18);
        addLine(s, 18, 6, 6, 18);
        break;
    case AppIconGlyph::search:
        addLens(s);
        break;
    case AppIconGlyph::arrowUpward:
        addLine(s, 12, 20, 12, 4);
        addHead(s, {12, 4}, {0, -1}, 7);
        break;
    case AppIconGlyph::pauseCircle:
        addCircle(s, 12, 12, 9);
        addLine(s, 10, 8.5, 10, 15.5);
        addLine(s, 14, 8.5, 14, 15.5);
        break;
    case AppIconGlyph::image:
        s.addRoundedRect(QRectF(3, 4, 18, 16), 2.5, 2.5);
        addShape(s, {{3.5, 17.5}, {8.5, 12, 0.5}, {12.5, 16, 0.5}, {15, 13.5, 0.5}, {20.5, 19}}, false);
        addCircle(f, 15.5, 8.5, 1.75);
        break;
    case AppIconGlyph::videoCamera:
        s.addRoundedRect(QRectF(3, 6.5, 12, 11), 2, 2);
        addShape(s, {{15, 10.5}, {21, 7, 0.5}, {21, 17, 0.5}, {15, 13.5}}, false);
        break;
    case AppIconGlyph::microphone:
        // Corner radii of 3 on a width of 6 turn the ends into half circles.
        s.addRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
        // The cradle swings from left to right through the bottom at y 17.5, where the stand
        // begins.
        addArc(s, 12, 11, 6.5, 180, 180);
        addLine(s, 12, 17.5, 12, 21);
        addLine(s, 9, 21, 15, 21);
        break;
    case AppIconGlyph::musicNote:
        addCircle(s, 6.5, 17.5, 2.5);
        addCircle(s, 17.5, 15.5, 2.5);
        // The stems rise from the right edge of the note heads, at 6.5 + 2.5 and 17.5 + 2.5. Both
        // beams climb by 2 and so stay parallel.
        addLine(s, 9, 17.5, 9, 6.5);
        addLine(s, 20, 15.5, 20, 4.5);
        addLine(s, 9, 6.5, 20, 4.5);
        addLine(s, 9, 10, 20, 8);
        break;
    case AppIconGlyph::attachFile:
        s.addPath(paperClip());
        break;
    case AppIconGlyph::inbox:
        s.addRoundedRect(QRectF(3, 4, 18, 16), 2.5, 2.5);
        addShape(s, {{3.5, 13}, {8, 13}, {9.5, 16, 0.5}, {14.5, 16, 0.5}, {16, 13}, {20.5, 13}}, false);
        break;
    case AppIconGlyph::article:
        s.addRoundedRect(QRectF(4, 3, 16, 18), 2.5, 2.5);
        addLine(s, 8, 8, 16, 8);
        addLine(s, 8, 12, 16, 12);
        addLine(s, 8, 16, 13, 16);
        break;
    case AppIconGlyph::errorOutline:
        addCircle(s, 12, 12, 9);
        addLine(s, 12, 7.5, 12, 12.5);
        addCircle(f, 12, 16, 1.25);
        break;
    case AppIconGlyph::add:
        addLine(s, 12, 5, 12, 19);
        addLine(s, 5, 12, 19, 12);
        break;
    case AppIconGlyph::addChart:
        // The frame is left open at the upper right, between (13, 4) and (20, 11), to make room
        // for the plus sign centred on (18.5, 5.5).
        addShape(s, {{13, 4}, {4, 4, 1.5}, {4, 20, 1.5}, {20, 20, 1.5}, {20, 11}}, false);
        addLine(s, 8, 16.5, 8, 12.5);
        addLine(s, 12, 16.5, 12, 9);
        addLine(s, 16, 16.5, 16, 14);
        addLine(s, 18.5, 2.5, 18.5, 8.5);
        addLine(s, 15.5, 5.5, 21.5, 5.5);
        break;
    case AppIconGlyph::moreVertical:
        addCircle(f, 12, 5, 1.75);
        addCircle(f, 12, 12, 1.75);
        addCircle(f, 12, 19, 1.75);
        break;
    case AppIconGlyph::edit:
        addShape(s, {{4, 20}, {5, 15.5}, {15.5, 5, 1}, {19, 8.5, 1}, {8.5, 19}}, true);
        // Both ends lie on the long edges of the pencil; if the outline moves, this band has to
        // move with it.
        addLine(s, 13, 7.5, 16.5, 11);
        break;
    case AppIconGlyph::openInNew:
        // The frame is open at the upper right, where the arrow leaves it.
        addShape(s, {{10.5, 4}, {4, 4, 2}, {4, 20, 2}, {20, 20, 2}, {20, 13.5}}, false);
        addPolyline(s, {{14, 4}, {20, 4}, {20, 10}});
        addLine(s, 20, 4, 11, 13);
        break;
    case AppIconGlyph::reply:
        addPolyline(s, {{9.5, 5.5}, {4, 11}, {9.5, 16.5}});
        s.moveTo(4, 11);
        s.lineTo(12.5, 11);
        s.cubicTo(17.5, 11, 20, 13.5, 20, 19);
        break;
    case AppIconGlyph::forward:
        // The mirror image of the reply glyph about x 12, so a change to one shape needs the same
        // change in the other.
        addPolyline(s, {{14.5, 5.5}, {20, 11}, {14.5, 16.5}});
        s.moveTo(20, 11);
        s.lineTo(11.5, 11);
        s.cubicTo(6.5, 11, 4, 13.5, 4, 19);
        break;
    case AppIconGlyph::playCircle:
        addCircle(s, 12, 12, 9);
        addShape(s, {{10, 8.5, 0.5}, {15.5, 12, 0.5}, {10, 15.5, 0.5}}, true);
        break;
    case AppIconGlyph::fileDocument:
        addShape(s, {{14, 3}, {19, 8}, {19, 21, 1.5}, {5, 21, 1.5}, {5, 3, 1.5}}, true);
        // The fold joins the two ends of the cut corner, (14, 3) and (19, 8), through (14, 8).
        addPolyline(s, {{14, 3}, {14, 8}, {19, 8}});
        addLine(s, 8.5, 13, 15.5, 13);
        addLine(s, 8.5, 17, 15.5, 17);
        break;
    case AppIconGlyph::download:
        addLine(s, 12, 3.5, 12, 15);
        addHead(s, {12, 15}, {0, 1}, 5.5);
        addShape(s, {{4, 15.5}, {4, 20, 1.5}, {20, 20, 1.5}, {20, 15.5}}, false);
        break;
    case AppIconGlyph::zoomIn:
        addLens(s);
        addLine(s, 10.5, 8, 10.5, 13);
        addLine(s, 8, 10.5, 13, 10.5);
        break;
    case AppIconGlyph::zoomOut:
        addLens(s);
        addLine(s, 8, 10.5, 13, 10.5);
        break;
    case AppIconGlyph::brokenImage: {
        // The picture in two pieces along a jagged crack, the right one
        // knocked askew.
        addShape(s, {{11, 4}, {3, 4, 2.5}, {3, 20, 2.5}, {10, 20}, {8.5, 16}, {11.5, 12}, {9, 8}}, true);
        QPainterPath right;
        // The crack repeats the left piece's edge moved 4 to the right, so the two sides match.
        addShape(right, {{15, 4}, {21, 4, 2.5}, {21, 20, 2.5}, {14, 20}, {12.5, 16}, {15.5, 12}, {13, 8}},
                 true);
        QTransform tilt;
        // Moving there, turning and moving back makes (21, 20) the pivot. The top leans left, so
        // the gap shrinks from about 4 at the bottom to about 2.4 at the top.
        tilt.translate(21, 20);
        tilt.rotate(-6);
        tilt.translate(-21, -20);
        s.addPath(tilt.map(right));
        addCircle(f, 6.5, 8.5, 1.5);
        break;
    }
    case AppIconGlyph::visibility:
        s.addPath(eyeShape());
        addCircle(s, 12, 12, 3);
        break;
    case AppIconGlyph::visibilityOff:
        s.addPath(eyeShape());
        addCircle(s, 12, 12, 3);
        // As with bellOff, the diagonal is kept out of the stroke path.
        addLine(g.slash, 4, 3.5, 20, 20.5);
        break;
    case AppIconGlyph::language:
        addCircle(s, 12, 12, 9);
        s.addEllipse(QPointF(12, 12), 4, 9);
        addLine(s, 3, 12, 21, 12);
        break;
    case AppIconGlyph::lock:
        s.addRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
        s.moveTo(8, 10.5);
        s.lineTo(8, 7);
        // The arc begins at (8, 7), where the line before it ended, and passes over the top to
        // (16, 7); the last line brings the shackle down to the body.
        s.arcTo(circleRect(12, 7, 4), 180, -180);
        s.lineTo(16, 10.5);
        addLine(s, 12, 14.5, 12, 17);
        break;
    case AppIconGlyph::send:
        // The vertex at (6.5, 12) lies inside the left edge and makes the notch in the tail; the
        // line after it runs from there.
        addShape(s, {{3.5, 4, 0.5}, {21, 12, 0.5}, {3.5, 20, 0.5}, {6.5, 12, 0}}, true);
        addLine(s, 6.5, 12, 12.5, 12);
        break;
    case AppIconGlyph::arrowBack:
        addLine(s, 20, 12, 4, 12);
        addHead(s, {4, 12}, {-1, 0}, 7);
        break;
    case AppIconGlyph::check:
        addPolyline(s, {{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}});
        break;
    case AppIconGlyph::checkCircle:
        addCircle(s, 12, 12, 9);
        addPolyline(s, {{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}});
        break;
    case AppIconGlyph::info:
        addCircle(s, 12, 12, 9);
        addLine(s, 12, 11, 12, 16.5);
        addCircle(f, 12, 7.75, 1.25);
        break;
    case AppIconGlyph::person:
        addCircle(s, 12, 8, 4);
        s.moveTo(4.5, 20.5);
        s.cubicTo(4.5, 16.5, 8, 14, 12, 14);
        s.cubicTo(16, 14, 19.5, 16.5, 19.5, 20.5);
        s.closeSubpath();
        break;
    case AppIconGlyph::logout:
        addShape(s, {{10, 4}, {5, 4, 2}, {5, 20, 2}, {10, 20}}, false);
        addLine(s, 10, 12, 20, 12);
        addHead(s, {20, 12}, {1, 0}, 5);
        break;
    case AppIconGlyph::smartToy:
        s.addRoundedRect(QRectF(4.5, 8, 15, 12), 3, 3);
        addLine(s, 12, 8, 12, 5);
        addCircle(f, 12, 3.75, 1.5);
        addCircle(f, 9, 13, 1.5);
        addCircle(f, 15, 13, 1.5);
        addLine(s, 10, 17, 14, 17);
        addLine(s, 2.5, 12, 2.5, 16);
        addLine(s, 21.5, 12, 21.5, 16);
        break;
    case AppIconGlyph::bellRinging:
        // The outline counterpart of bellActive: the same bell and sound arcs, with nothing in the
        // fill.
        s.addPath(bellShape());
        addBellDetails(s);
        addArc(s, 12, 10.5, 9.5, 145, 45);
        addArc(s, 12, 10.5, 9.5, 35, -45);
        break;
    case AppIconGlyph::markEmailRead:
        // The envelope is left open between (12, 19) and (21, 12), the corner that the tick fills.
        addShape(s, {{12, 19}, {3, 19, 2}, {3, 5, 2}, {21, 5, 2}, {21, 12}}, false);
        addShape(s, {{4, 7.5}, {12, 13, 1}, {20, 7.5}}, false);
        addPolyline(s, {{14.5, 18}, {17, 20.5}, {21.5, 15.5}});
        break;
    case AppIconGlyph::arrowForward:
        addLine(s, 4, 12, 20, 12);
        addHead(s, {20, 12}, {1, 0}, 7);
        break;
    case AppIconGlyph::place:
        // Starts and ends at the point of the pin, with the right side mirroring the left about x
        // 12.
        s.moveTo(12, 21.5);
        s.cubicTo(7, 15.5, 5, 12.5, 5, 9.5);
        s.cubicTo(5, 5.5, 8, 2.5, 12, 2.5);
        s.cubicTo(16, 2.5, 19, 5.5, 19, 9.5);
        s.cubicTo(19, 12.5, 17, 15.5, 12, 21.5);
        s.closeSubpath();
        addCircle(s, 12, 9.5, 2.5);
        break;
    case AppIconGlyph::videoOff:
        s.addRoundedRect(QRectF(3, 6.5, 12, 11), 2, 2);
        addShape(s, {{15, 10.5}, {21, 7, 0.5}, {21, 17, 0.5}, {15, 13.5}}, false);
        // Here the diagonal is part of the stroke itself; `slash` stays empty.
        addLine(s, 3, 3, 21, 21);
        break;
    case AppIconGlyph::sentimentDissatisfied:
        addCircle(s, 12, 12, 9);
        addCircle(f, 9, 10, 1.2);
        addCircle(f, 15, 10, 1.2);
        // The centre lies below the mouth and the arc passes over its top at y 14.5, so the
        // corners turn down.
        addArc(s, 12, 18.5, 4, 30, 120);
        break;
    case AppIconGlyph::emoji:
        addCircle(s, 12, 12, 9);
        addCircle(f, 9, 10, 1.2);
        addCircle(f, 15, 10, 1.2);
        // This arc passes through the bottom of its circle, at y 17, so the corners turn up.
        addArc(s, 12, 12, 5, 210, 120);
        break;
    case AppIconGlyph::manageAccounts:
        addCircle(s, 9, 8, 3.5);
        s.moveTo(2.5, 20);
        s.cubicTo(2.5, 16, 5.5, 13.5, 9, 13.5);
        s.cubicTo(12.5, 13.5, 15.5, 16, 15.5, 20);
        s.closeSubpath();
        // Only the right half of the second head, from bottom to top, so that it seems to stand
        // behind the first person.
        addArc(s, 16, 8, 3, 270, 180);
        addShape(s, {{17.5, 13.8}, {21.5, 17, 1}, {21.5, 20}}, false);
        break;
    case AppIconGlyph::recordCircle:
        addCircle(s, 12, 12, 9);
        addCircle(f, 12, 12, 4);
        break;
    case AppIconGlyph::sensors:
        addCircle(f, 12, 12, 2.25);
        // Each pair is centred on nine and three o'clock: 135 to 225 degrees on the left, -45 to
        // 45 on the right.
        addArc(s, 12, 12, 5.5, 135, 90);
        addArc(s, 12, 12, 5.5, -45, 90);
        addArc(s, 12, 12, 9.5, 140, 80);
        addArc(s, 12, 12, 9.5, -40, 80);
        break;
    case AppIconGlyph::radioUnchecked:
        addCircle(s, 12, 12, 9);
        break;
    case AppIconGlyph::verified:
        // A scalloped badge: points alternating between two radii.
        for (int i = 0; i < 16; ++i) {
            // The sine is added here, so angles run clockwise and -90 puts the first point at the
            // top, (12, 2). The next, on radius 8, lies near (15.1, 4.6).
            const qreal a = qDegreesToRadians(i * 22.5 - 90);
            const qreal r = i % 2 == 0 ? 10 : 8;
            const QPointF p(12 + r * qCos(a), 12 + r * qSin(a));
            if (i == 0)
                f.moveTo(p);
            else
                f.lineTo(p);
        }
        f.closeSubpath();
        // The tick is the only piece that goes into `cut`, which keeps it apart from the filled
        // badge it lies on.
        addPolyline(g.cut, {{8, 12.3}, {10.8, 15}, {16, 9.3}});
        break;
    case AppIconGlyph::save:
        addShape(s, {{4, 4, 1.5}, {17, 4, 0}, {20, 7, 0}, {20, 20, 1.5}, {4, 20, 1.5}}, true);
        s.addRect(QRectF(8, 4, 7, 4.5));
        addCircle(s, 12, 14.5, 2.5);
        break;
    case AppIconGlyph::groupAdd:
        addCircle(s, 9, 8, 3.25);
        s.moveTo(3, 19.5);
        // The ellipse starts at (3, 19), so arcTo first draws a half-unit line up from (3, 19.5).
        // The shoulders then pass over the top and end at (15, 19), leaving the figure open below.
        s.arcTo(QRectF(3, 13, 12, 12), 180, -180);
        addLine(s, 19, 7, 19, 13);
        addLine(s, 16, 10, 22, 10);
        break;
    }
    return g;
}
