/*
 * Paints the brand name for the interface locale and renders the logo as a rounded pixmap. The
 * name is not stored: text() looks it up on each call, and measuring, eliding and painting all go
 * through it. A locale change therefore only has to renew the accessible name, the geometry and
 * the picture.
 */
#include "widgets/common/brand_name.h"

#include "core/i18n/app_brand.h"
#include "core/media/image_pixels.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QResource>

namespace {

// The logo was decoded at build time into ARGB32 as the PNG reader gives
// it: a start copies the pixels instead of decoding a PNG and loading the
// image plugins, and draws them scaled exactly as it drew the decoded PNG.
QImage brandLogoPixels() {
    return imageFromPixelsData(QResource(QStringLiteral(":/assets/brand/logo.argb32")).uncompressedData(),
                               QImage::Format_ARGB32);
}

// The pixels are loaded on the first call and shared by later ones.
const QImage &brandLogoSource() {
    static const QImage source = brandLogoPixels();
    return source;
}

} // namespace

BrandName::BrandName(AppTextStyle style, Qt::Alignment textAlign, QWidget *parent)
    : QWidget(parent), m_style(std::move(style)), m_align(textAlign) {
    setObjectName(QStringLiteral("brandName"));
    setFont(m_style.font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QString BrandName::text() const {
    return appBrandForLocale(interfaceLocaleOf(this)).name;
}

QString BrandName::shownText() const {
    return QFontMetrics(m_style.font).elidedText(text(), Qt::ElideRight, width());
}

QSize BrandName::sizeHint() const {
    const QFontMetrics metrics(m_style.font);
    // A positive lineHeight is a factor on the pixel size: 20 px at 1.25 gives 25. It needs a font
    // sized in pixels, since pixelSize() is -1 for one sized in points.
    const int height =
        m_style.lineHeight > 0 ? qCeil(m_style.font.pixelSize() * m_style.lineHeight) : metrics.height();
    return QSize(metrics.horizontalAdvance(text()) + 1, height);
}

QSize BrandName::minimumSizeHint() const {
    // Zero width lets a layout squeeze the name below its full length, where shownText() cuts it.
    return QSize(0, sizeHint().height());
}

void BrandName::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_style.font);
    p.setPen(m_style.color);
    p.drawText(rect(), int(m_align | Qt::AlignVCenter) | Qt::TextSingleLine, shownText());
}

void BrandName::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange) {
        setAccessibleName(text());
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

QPixmap roundedBrandLogo(int side, qreal radius, qreal devicePixelRatio) {
    const QImage &source = brandLogoSource();
    // Allocated in device pixels but painted in logical ones: side 40 at ratio 2 gives an 80 × 80
    // pixmap, still drawn as 0 to 40.
    QPixmap out(QSize(side, side) * devicePixelRatio);
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    // Without a logo the caller gets a transparent pixmap of the requested size, not a null one.
    if (source.isNull())
        return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(0, 0, side, side), source);
    return out;
}
