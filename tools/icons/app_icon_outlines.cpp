// Build-time tool: reads the drawing of the application's glyphs
// (assets/icons/app_icon_glyphs.txt, whose head describes the commands),
// works out each glyph's filled outline and writes them as a C++ table for
// src/core/theme/app_icon_outlines.h.
//
// usage: app_icon_outlines <drawing.txt> <outlines.cpp>
#include "core/theme/app_icon_outlines.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPainterPathStroker>
#include <QSaveFile>
#include <QTransform>
#include <QtMath>

#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// Round 2-unit strokes; a crossing slash cuts a gap of 1.5 on either side.
constexpr qreal kStroke = 2.0;
constexpr qreal kSlashGap = 1.5;

struct DrawingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a glyph is made of: centre lines that get the round stroke, solid
// areas, an optional slash that cuts a gap through the rest, and an optional
// bare gap.
struct GlyphParts {
    QPainterPath stroke;
    QPainterPath fill;
    QPainterPath slash;
    QPainterPath cut; // centre line of a gap cut through, left empty
};

// The glyph as one filled outline, so overlapping strokes never double up
// when the colour is translucent (the disabled look).
QPainterPath outline(const GlyphParts &parts) {
    QPainterPathStroker stroker;
    stroker.setWidth(kStroke);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath shape = stroker.createStroke(parts.stroke).simplified();
    if (!parts.fill.isEmpty())
        shape = shape.united(parts.fill);
    if (!parts.slash.isEmpty()) {
        QPainterPathStroker gap;
        gap.setWidth(kStroke + 2 * kSlashGap);
        gap.setCapStyle(Qt::FlatCap);
        shape = shape.subtracted(gap.createStroke(parts.slash)).united(stroker.createStroke(parts.slash));
    }
    if (!parts.cut.isEmpty()) {
        QPainterPathStroker gap;
        gap.setWidth(2 * kSlashGap);
        gap.setJoinStyle(Qt::MiterJoin);
        shape = shape.subtracted(gap.createStroke(parts.cut));
    }
    shape.setFillRule(Qt::WindingFill);
    return shape;
}

// --- The drawing commands -------------------------------------------------

struct Vertex {
    qreal x;
    qreal y;
    qreal radius = 0; // corner rounding; 0 leaves the round join only
};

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
void addRounded(QPainterPath &path, const QList<Vertex> &v, bool closed) {
    const qsizetype n = v.size();
    if (n < 2)
        throw DrawingError("rounded needs two vertices or more");
    auto point = [&](qsizetype i) { return QPointF(v[(i + n) % n].x, v[(i + n) % n].y); };
    auto cornerEnds = [&](qsizetype i) {
        const QPointF at = point(i), prev = point(i - 1), next = point(i + 1);
        const qreal r = qMin(v[i].radius, qMin(distanceBetween(at, prev), distanceBetween(at, next)) / 2);
        return std::pair{towards(at, prev, r), towards(at, next, r)};
    };
    if (closed) {
        const auto [in0, out0] = cornerEnds(0);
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
        path.moveTo(point(0));
        for (qsizetype i = 1; i + 1 < n; ++i) {
            const auto [in, out] = cornerEnds(i);
            path.lineTo(in);
            path.quadTo(point(i), out);
        }
        path.lineTo(point(n - 1));
    }
}

QRectF circleRect(qreal cx, qreal cy, qreal r) {
    return QRectF(cx - r, cy - r, 2 * r, 2 * r);
}

void addArc(QPainterPath &path, qreal cx, qreal cy, qreal r, qreal startDeg, qreal sweepDeg) {
    const QRectF rect = circleRect(cx, cy, r);
    path.arcMoveTo(rect, startDeg);
    path.arcTo(rect, startDeg, sweepDeg);
}

QPointF onCircle(qreal cx, qreal cy, qreal r, qreal deg) {
    const qreal a = qDegreesToRadians(deg);
    return QPointF(cx + r * qCos(a), cy - r * qSin(a));
}

// An open arrow head whose tip is at `tip`, pointing along `direction`.
void addHead(QPainterPath &path, QPointF tip, QPointF direction, qreal size) {
    const qreal length = qSqrt(QPointF::dotProduct(direction, direction));
    if (length <= 0)
        throw DrawingError("head needs a direction");
    const QPointF d = direction / length;
    auto rotated = [&](qreal deg) {
        const qreal a = qDegreesToRadians(deg);
        return QPointF(d.x() * qCos(a) - d.y() * qSin(a), d.x() * qSin(a) + d.y() * qCos(a));
    };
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
    const qreal sign = sweepDeg >= 0 ? 1 : -1;
    // Screen y grows downwards, so counter-clockwise travel is (-sin, -cos).
    const QPointF direction(-qSin(a) * sign, -qCos(a) * sign);
    addHead(path, onCircle(cx, cy, r, end), direction, head);
}

// --- Reading the drawing ----------------------------------------------------

qreal number(const QByteArray &text) {
    double value = 0;
    const char *end = text.constData() + text.size();
    const auto [at, error] = std::from_chars(text.constData(), end, value);
    if (error != std::errc() || at != end)
        throw DrawingError("not a number: " + text.toStdString());
    return value;
}

// The numbers of one token: "X,Y" or "X,Y,R" (a vertex), "R@DEG" (a star point).
QList<qreal> numbers(const QByteArray &token, char separator) {
    QList<qreal> values;
    for (const QByteArray &piece : token.split(separator))
        values << number(piece);
    return values;
}

QList<Vertex> vertices(const QList<QByteArray> &tokens, qsizetype from) {
    QList<Vertex> result;
    for (qsizetype i = from; i < tokens.size(); ++i) {
        const QList<qreal> v = numbers(tokens[i], ',');
        if (v.size() != 2 && v.size() != 3)
            throw DrawingError("a vertex is X,Y or X,Y,R: " + tokens[i].toStdString());
        result << Vertex{v[0], v[1], v.size() == 3 ? v[2] : 0};
    }
    if (result.isEmpty())
        throw DrawingError("no vertices");
    return result;
}

class Drawing {
public:
    explicit Drawing(const QByteArray &text) { read(text); }

    QList<std::pair<QByteArray, QPainterPath>> outlines() const {
        QList<std::pair<QByteArray, QPainterPath>> result;
        for (const auto &[name, parts] : m_glyphs)
            result << std::pair{name, outline(parts)};
        return result;
    }

private:
    void read(const QByteArray &text) {
        int lineNumber = 0;
        QPainterPath *shape = nullptr;
        GlyphParts *glyph = nullptr;
        for (const QByteArray &rawLine : text.split('\n')) {
            ++lineNumber;
            QByteArray line = rawLine;
            if (const qsizetype hash = line.indexOf('#'); hash >= 0)
                line.truncate(hash);
            const QList<QByteArray> tokens = line.simplified().split(' ');
            if (tokens.first().isEmpty())
                continue;
            try {
                if (line[0] != ' ' && line[0] != '\t') {
                    if (tokens.size() != 2 || (tokens[0] != "shape" && tokens[0] != "glyph"))
                        throw DrawingError("expected \"shape NAME\" or \"glyph NAME\"");
                    const QByteArray &name = tokens[1];
                    if (m_shapes.contains(name) || glyphNamed(name))
                        throw DrawingError("drawn twice: " + name.toStdString());
                    shape = nullptr;
                    glyph = nullptr;
                    if (tokens[0] == "shape") {
                        shape = &m_shapes[name];
                    } else {
                        m_glyphs.append({name, GlyphParts()});
                        glyph = &m_glyphs.last().second;
                    }
                } else if (shape) {
                    draw(*shape, tokens, 0);
                } else if (glyph) {
                    draw(part(*glyph, tokens.first()), tokens, 1);
                } else {
                    throw DrawingError("a command outside a shape or glyph");
                }
            } catch (const DrawingError &error) {
                throw DrawingError("line " + std::to_string(lineNumber) + ": " + error.what());
            }
        }
    }

    bool glyphNamed(const QByteArray &name) const {
        for (const auto &glyph : m_glyphs)
            if (glyph.first == name)
                return true;
        return false;
    }

    static QPainterPath &part(GlyphParts &glyph, const QByteArray &name) {
        if (name == "stroke")
            return glyph.stroke;
        if (name == "fill")
            return glyph.fill;
        if (name == "slash")
            return glyph.slash;
        if (name == "cut")
            return glyph.cut;
        throw DrawingError("no such part: " + name.toStdString());
    }

    void draw(QPainterPath &path, const QList<QByteArray> &tokens, qsizetype at) const {
        if (at >= tokens.size())
            throw DrawingError("a part without a command");
        const QByteArray &command = tokens[at];
        const auto args = [&](qsizetype count) {
            if (tokens.size() - at - 1 != count)
                throw DrawingError(command.toStdString() + " takes " + std::to_string(count) + " numbers");
            QList<qreal> values;
            for (qsizetype i = at + 1; i < tokens.size(); ++i)
                values << number(tokens[i]);
            return values;
        };
        if (command == "use") {
            use(path, tokens, at + 1);
        } else if (command == "move") {
            const auto a = args(2);
            path.moveTo(a[0], a[1]);
        } else if (command == "lineto") {
            const auto a = args(2);
            path.lineTo(a[0], a[1]);
        } else if (command == "cubic") {
            const auto a = args(6);
            path.cubicTo(a[0], a[1], a[2], a[3], a[4], a[5]);
        } else if (command == "close") {
            args(0);
            path.closeSubpath();
        } else if (command == "arcto") {
            const auto a = args(5);
            path.arcTo(circleRect(a[0], a[1], a[2]), a[3], a[4]);
        } else if (command == "line") {
            const auto a = args(4);
            path.moveTo(a[0], a[1]);
            path.lineTo(a[2], a[3]);
        } else if (command == "polyline") {
            const QList<Vertex> v = vertices(tokens, at + 1);
            path.moveTo(v[0].x, v[0].y);
            for (qsizetype i = 1; i < v.size(); ++i)
                path.lineTo(v[i].x, v[i].y);
        } else if (command == "rounded") {
            if (at + 1 >= tokens.size() || (tokens[at + 1] != "open" && tokens[at + 1] != "closed"))
                throw DrawingError("rounded is open or closed");
            addRounded(path, vertices(tokens, at + 2), tokens[at + 1] == "closed");
        } else if (command == "star") {
            star(path, tokens, at + 1);
        } else if (command == "circle") {
            const auto a = args(3);
            path.addEllipse(QPointF(a[0], a[1]), a[2], a[2]);
        } else if (command == "ellipse") {
            const auto a = args(4);
            path.addEllipse(QPointF(a[0], a[1]), a[2], a[3]);
        } else if (command == "rect") {
            const auto a = args(4);
            path.addRect(QRectF(a[0], a[1], a[2], a[3]));
        } else if (command == "roundrect") {
            const auto a = args(5);
            path.addRoundedRect(QRectF(a[0], a[1], a[2], a[3]), a[4], a[4]);
        } else if (command == "arc") {
            const auto a = args(5);
            addArc(path, a[0], a[1], a[2], a[3], a[4]);
        } else if (command == "head") {
            const auto a = args(5);
            addHead(path, QPointF(a[0], a[1]), QPointF(a[2], a[3]), a[4]);
        } else if (command == "arcarrow") {
            const auto a = args(6);
            addArcArrow(path, a[0], a[1], a[2], a[3], a[4], a[5]);
        } else {
            throw DrawingError("no such command: " + command.toStdString());
        }
    }

    // use NAME [translate X Y | rotate DEG]...
    void use(QPainterPath &path, const QList<QByteArray> &tokens, qsizetype at) const {
        if (at >= tokens.size() || !m_shapes.contains(tokens[at]))
            throw DrawingError("use needs a shape drawn above");
        QTransform transform;
        for (qsizetype i = at + 1; i < tokens.size();) {
            if (tokens[i] == "translate" && i + 2 < tokens.size()) {
                transform.translate(number(tokens[i + 1]), number(tokens[i + 2]));
                i += 3;
            } else if (tokens[i] == "rotate" && i + 1 < tokens.size()) {
                transform.rotate(number(tokens[i + 1]));
                i += 2;
            } else {
                throw DrawingError("expected translate X Y or rotate DEG");
            }
        }
        const QPainterPath &shape = m_shapes[tokens[at]];
        path.addPath(transform.isIdentity() ? shape : transform.map(shape));
    }

    // star CX CY N STEP R@DEG...
    static void star(QPainterPath &path, const QList<QByteArray> &tokens, qsizetype at) {
        if (tokens.size() - at < 5)
            throw DrawingError("star takes CX CY N STEP and points R@DEG");
        const qreal cx = number(tokens[at]), cy = number(tokens[at + 1]);
        const int repeats = int(number(tokens[at + 2]));
        const qreal step = number(tokens[at + 3]);
        QList<QPointF> points;
        for (int k = 0; k < repeats; ++k)
            for (qsizetype i = at + 4; i < tokens.size(); ++i) {
                const QList<qreal> polar = numbers(tokens[i], '@');
                if (polar.size() != 2)
                    throw DrawingError("a star point is R@DEG");
                points << onCircle(cx, cy, polar[0], polar[1] + k * step);
            }
        path.moveTo(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
        path.closeSubpath();
    }

    QHash<QByteArray, QPainterPath> m_shapes;
    QList<std::pair<QByteArray, GlyphParts>> m_glyphs;
};

// --- Writing the table ------------------------------------------------------

bool sameElements(const QPainterPath &a, const QPainterPath &b) {
    if (a.elementCount() != b.elementCount() || a.fillRule() != b.fillRule())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element ea = a.elementAt(i), eb = b.elementAt(i);
        if (ea.type != eb.type || ea.x != eb.x || ea.y != eb.y)
            return false;
    }
    return true;
}

QByteArray hexFloat(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value); // exact
    return text;
}

QByteArray table(const QList<std::pair<QByteArray, QPainterPath>> &outlines, const QByteArray &source) {
    static const char *const kTypes[] = {"M", "L", "C", "D"};
    QByteArray out = "// Generated by tools/icons/app_icon_outlines.cpp from " + source + "; do not edit.\n";
    out += "#include \"core/theme/app_icon_outlines.h\"\n\n";
    for (qsizetype i = 0; i < outlines.size(); ++i)
        out += "static_assert(int(AppIconGlyph::" + outlines[i].first + ") == " + QByteArray::number(i) +
               ", \"the drawing follows AppIconGlyph\");\n";
    out += "static_assert(kAppIconGlyphCount == " + QByteArray::number(outlines.size()) +
           ", \"every glyph is drawn\");\n\n";
    out += "const AppIconOutlineSpan kAppIconOutlineSpans[kAppIconGlyphCount] = {\n";
    int first = 0;
    for (const auto &[name, path] : outlines) {
        out += "    {" + QByteArray::number(first) + ", " + QByteArray::number(path.elementCount()) +
               "}, // " + name + "\n";
        first += path.elementCount();
    }
    out += "};\n\nnamespace {\nconstexpr auto M = QPainterPath::MoveToElement;\n"
           "constexpr auto L = QPainterPath::LineToElement;\n"
           "constexpr auto C = QPainterPath::CurveToElement;\n"
           "constexpr auto D = QPainterPath::CurveToDataElement;\n} // namespace\n\n";
    out += "const AppIconOutlineElement kAppIconOutlineElements[] = {\n";
    for (const auto &[name, path] : outlines) {
        out += "    // " + name + "\n";
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            out += "    {" + hexFloat(e.x) + ", " + hexFloat(e.y) + ", " + kTypes[e.type] + "},\n";
        }
    }
    out += "};\n";
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <drawing.txt> <outlines.cpp>\n", argv[0]);
        return 2;
    }
    const QString inputName = QString::fromLocal8Bit(argv[1]);
    QFile input(inputName);
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    try {
        const auto outlines = Drawing(input.readAll()).outlines();
        for (const auto &[name, path] : outlines) {
            // The table must give back exactly this outline.
            QList<AppIconOutlineElement> elements;
            for (int i = 0; i < path.elementCount(); ++i) {
                const QPainterPath::Element e = path.elementAt(i);
                elements << AppIconOutlineElement{e.x, e.y, e.type};
            }
            if (path.isEmpty() ||
                !sameElements(appIconOutlinePath(elements.constData(), int(elements.size())), path))
                throw DrawingError("the outline of " + name.toStdString() + " cannot be written as a table");
        }
        QSaveFile output(QString::fromLocal8Bit(argv[2]));
        if (!output.open(QIODevice::WriteOnly) ||
            output.write(table(outlines, "assets/icons/" + QFileInfo(inputName).fileName().toUtf8())) < 0 ||
            !output.commit()) {
            std::fprintf(stderr, "%s: cannot write\n", argv[2]);
            return 1;
        }
    } catch (const DrawingError &error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
