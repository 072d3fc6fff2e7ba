/*
 * Shows a person as a round picture, or as the initial of the display name while there is no
 * picture. A new address clears the old picture at once, and loading then runs through resolve(),
 * load() and setBytes(), which repaints. Nothing is requested before the first show; until then
 * setPerson() only records the data. A serial number ties each request to the address it was made
 * for.
 */
#include "widgets/common/account_avatar.h"

#include "base/utils/formatters.h"
#include "base/utils/task_runner.h"
#include "core/media/image_bytes.h"
#include "core/theme/app_theme.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

AccountAvatar::AccountAvatar(double radius, QColor backgroundColor, Resolver resolver, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_background(std::move(backgroundColor)),
      m_resolver(std::move(resolver)) {
    setObjectName(QStringLiteral("accountAvatar"));
    // Rounded up so that the circle fits: a radius of 10.25 needs 20.5, so the side is 21.
    const int side = int(std::ceil(radius * 2));
    setFixedSize(side, side);
}

QSize AccountAvatar::sizeHint() const {
    const int side = int(std::ceil(m_radius * 2));
    return {side, side};
}

QString AccountAvatar::initialText() const {
    return displayInitial(m_displayName);
}

void AccountAvatar::setPerson(std::optional<QString> photoUrl, std::optional<QString> displayName) {
    const bool nameChanged = displayName != m_displayName;
    m_displayName = std::move(displayName);
    if (photoUrl != m_photoUrl) {
        // Compared as given; the initial shows until the new picture is in.
        m_photoUrl = std::move(photoUrl);
        m_picture = QPixmap();
        // Raised even when the new address is empty, so that a download still running for the old
        // one cannot bring its picture back.
        ++m_serial;
        if (m_shownOnce)
            resolve();
        update();
    } else if (nameChanged) {
        update();
    }
}

void AccountAvatar::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // exchange() returns the old flag, so only the first show gets past this line.
    if (std::exchange(m_shownOnce, true))
        return;
    resolve();
}

void AccountAvatar::resolve() {
    // Trimming serves the emptiness test only; the resolver receives the address untrimmed.
    const QString address = m_photoUrl.value_or(QString()).trimmed();
    if (address.isEmpty() || !m_resolver)
        return;
    runTask(this, load(m_serial, m_photoUrl.value_or(QString())), "avatar load");
}

QCoro::Task<> AccountAvatar::load(quint64 serial, QString photoUrl) {
    const std::optional<QByteArray> bytes = co_await TaskContext(this).guard(m_resolver(std::move(photoUrl)));
    if (serial == m_serial)
        setBytes(bytes);
}

void AccountAvatar::setBytes(const std::optional<QByteArray> &bytes) {
    // Bytes that do not decode show the initial, as a failed download does.
    if (const QImage image = bytes ? decodeImageBytes(*bytes) : QImage(); !image.isNull()) {
        const qreal ratio = devicePixelRatioF();
        // Scaled in device pixels: a side of 40 at ratio 2 gives 80, and setting the ratio
        // afterwards makes it measure 40 again.
        const QSize side = size() * ratio;
        m_picture =
            QPixmap::fromImage(image.scaled(side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        m_picture.setDevicePixelRatio(ratio);
    } else {
        m_picture = QPixmap();
    }
    update();
}

void AccountAvatar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, m_radius * 2, m_radius * 2);
    QPainterPath clip;
    clip.addEllipse(circle);
    p.fillPath(clip, m_background);
    if (!m_picture.isNull()) {
        p.setClipPath(clip);
        // The picture covers the circle and may overhang it. For radius 20, a 2:1 picture measures
        // 80 by 40 and starts at x = -20, and the clip cuts both ends.
        const QSizeF shown = m_picture.deviceIndependentSize();
        p.drawPixmap(
            QPointF(circle.center().x() - shown.width() / 2, circle.center().y() - shown.height() / 2),
            m_picture);
        return;
    }
    const AppTextStyle &style = buildAppTheme().text.bodyMedium;
    p.setFont(style.font);
    p.setPen(style.color);
    p.drawText(circle, Qt::AlignCenter, initialText());
}
