#include "widgets/common/glass_panel.h"

#include "core/theme/app_colors.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kShadowDy = 6;
constexpr int kShadowBlur = 24;           // a 16 box-shadow blur in Qt's terms
constexpr int kShadowReach = kShadowBlur; // how far the blur spreads past the panel

// The blurred shadow of a small rounded panel, made once through Qt's own
// drop-shadow effect. Panels of any size stretch its middle (nine slices).
const QImage &shadowTile() {
    static const QImage tile = [] {
        const int corner = GlassPanel::kRadius + kShadowReach;
        const int side = 2 * corner + 2;
        QGraphicsScene scene;
        auto *item = new QGraphicsPathItem;
        QPainterPath path;
        path.addRoundedRect(
            QRectF(kShadowReach, kShadowReach, side - 2 * kShadowReach, side - 2 * kShadowReach),
            GlassPanel::kRadius, GlassPanel::kRadius);
        item->setPath(path);
        item->setBrush(Qt::black);
        item->setPen(Qt::NoPen);
        auto *effect = new QGraphicsDropShadowEffect;
        effect->setColor(QColor::fromRgba(0x0C17212B));
        effect->setOffset(0, 0); // the offset is applied where the tile is drawn
        effect->setBlurRadius(kShadowBlur);
        item->setGraphicsEffect(effect);
        scene.addItem(item);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        scene.render(&p, QRectF(0, 0, side, side), QRectF(0, 0, side, side));
        p.end();
        // The panel itself covers the middle; keep only the shadow around it.
        QPainter cut(&image);
        cut.setCompositionMode(QPainter::CompositionMode_Clear);
        cut.fillPath(path, Qt::black);
        return image;
    }();
    return tile;
}

QColor bodyFill() {
    return AppColors::withOpacity(0xFFFFFFFF, 0.94);
}

// Draws a square `tile` as the border of a `size` area (nine slices): its
// corners of `corner` logical pixels as they are, the middle row and column
// between them stretched along the edges. The area's middle is the caller's.
void drawTileBorder(QPainter &p, const QSize &size, const QImage &tile, int corner) {
    const qreal ratio = tile.devicePixelRatio();
    const int t = qRound(tile.width() / ratio);
    const int c = corner;
    const int w = size.width();
    const int h = size.height();
    const int mid = qMax(1, t - 2 * c);
    const auto from = [ratio](int x, int y, int sw, int sh) {
        return QRectF(x * ratio, y * ratio, sw * ratio, sh * ratio);
    };
    p.drawImage(QRectF(0, 0, c, c), tile, from(0, 0, c, c));
    p.drawImage(QRectF(w - c, 0, c, c), tile, from(t - c, 0, c, c));
    p.drawImage(QRectF(0, h - c, c, c), tile, from(0, t - c, c, c));
    p.drawImage(QRectF(w - c, h - c, c, c), tile, from(t - c, t - c, c, c));
    p.drawImage(QRectF(c, 0, w - 2 * c, c), tile, from(c, 0, mid, c));
    p.drawImage(QRectF(c, h - c, w - 2 * c, c), tile, from(c, t - c, mid, c));
    p.drawImage(QRectF(0, c, c, h - 2 * c), tile, from(0, c, c, mid));
    p.drawImage(QRectF(w - c, c, c, h - 2 * c), tile, from(t - c, c, c, mid));
}

} // namespace

// Paints the panel's shadow behind it, from the cached tile. A sibling just
// below the panel, so that repainting the panel's content never re-blurs.
class GlassPanelShadow : public QWidget {
public:
    explicit GlassPanelShadow(GlassPanel *panel) : m_panel(panel) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("glassPanelShadow"));
    }

    void follow() {
        if (!m_panel)
            return;
        QWidget *host = m_panel->parentWidget();
        if (parentWidget() != host)
            setParent(host);
        if (!host)
            return;
        setGeometry(m_panel->geometry().adjusted(-kShadowReach, -kShadowReach + kShadowDy, kShadowReach,
                                                 kShadowReach + kShadowDy));
        setVisible(m_panel->isVisible());
        stackUnder(m_panel);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const QImage &tile = shadowTile();
        const int c = GlassPanel::kRadius + kShadowReach + 1; // corner slice
        const int w = width();
        const int h = height();
        if (w < 2 * c || h < 2 * c) {
            QPainter(this).drawImage(rect(), tile);
            return;
        }
        QPainter p(this);
        drawTileBorder(p, size(), tile, c);
    }

private:
    QPointer<GlassPanel> m_panel;
};

namespace {

// A layout asks a panel placed with an alignment for its height at the
// whole width on offer, not at the narrower width the panel will take:
// answer for the width it gets, so wrapped text keeps its lines.
class GlassPanelLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    int heightForWidth(int width) const override {
        return QVBoxLayout::heightForWidth(qMin(width, parentWidget()->maximumWidth()));
    }
    int minimumHeightForWidth(int width) const override {
        return QVBoxLayout::minimumHeightForWidth(qMin(width, parentWidget()->maximumWidth()));
    }
};

} // namespace

GlassPanel::GlassPanel(QWidget *child, QMargins padding, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("glassPanel"));
    auto *layout = new GlassPanelLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    m_shadow = new GlassPanelShadow(this);
    m_shadow->follow();
    if (child)
        setChild(child);
}

GlassPanel::~GlassPanel() {
    delete m_shadow.data();
}

bool GlassPanel::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
        if (m_shadow && !m_following) {
            m_following = true;
            m_shadow->follow();
            m_following = false;
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void GlassPanel::setChild(QWidget *child) {
    if (m_child) {
        layout()->removeWidget(m_child);
        m_child->deleteLater();
    }
    m_child = child;
    if (child) {
        layout()->addWidget(child);
        child->installEventFilter(this);
    }
}

bool GlassPanel::eventFilter(QObject *watched, QEvent *event) {
    // A child that reaches into the rounded corners is clipped to them.
    if (watched == m_child && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        const QMargins pad = padding();
        if (qMin(qMin(pad.left(), pad.right()), qMin(pad.top(), pad.bottom())) < kRadius) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
            const QRegion region(shape.toFillPolygon().toPolygon());
            m_child->setMask(region.translated(-m_child->pos()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

QMargins GlassPanel::padding() const {
    return layout()->contentsMargins();
}

void GlassPanel::paintBody(QPainter &p, const QSize &size) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::withOpacity(AppColors::outlineVariant, 0.85), 1));
    p.setBrush(bodyFill());
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.restore();
}

namespace {

// The body of a small panel, painted once per pixel ratio: a large panel
// is its corners, its edges stretched and its middle filled, which costs
// far less than rasterising the rounded outline over the whole area.
// GUI thread only.
// The body's corner slice, the outline's pixel included.
constexpr int kBodyCorner = GlassPanel::kRadius + 1;

const QImage &bodyTile(qreal ratio) {
    static QHash<qreal, QImage> tiles;
    auto found = tiles.find(ratio);
    if (found == tiles.end()) {
        const int side = 2 * kBodyCorner + 1;
        QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        GlassPanel::paintBody(p, QSize(side, side));
        p.end();
        found = tiles.insert(ratio, image);
    }
    return *found;
}

} // namespace

void GlassPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const int c = kBodyCorner;
    const int w = width();
    const int h = height();
    // The device's pixels per logical one: the backing store's, or those of
    // the image the panel is rendered into.
    const QTransform toDevice = p.deviceTransform();
    const qreal ratio = toDevice.m11();
    if (w < 2 * c + 1 || h < 2 * c + 1 || toDevice.type() > QTransform::TxScale || ratio != toDevice.m22() ||
        ratio < 1 || ratio != std::floor(ratio)) {
        paintBody(p, size());
        return;
    }
    drawTileBorder(p, size(), bodyTile(ratio), c);
    p.fillRect(QRect(c, c, w - 2 * c, h - 2 * c), bodyFill());
}
