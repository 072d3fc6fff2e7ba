/*
 * Shows a push button whose icon gives way to a progress ring while it is busy, without moving the
 * label. setBusy swaps the idle icon for a transparent one, and the ring, a child widget, is laid
 * over the spot that iconRect works out. New text or a new size shifts that spot, so both place
 * the ring again. letterIcon stands apart and paints a one-letter icon in several sizes.
 */
#include "widgets/auth/auth_button.h"

#include "widgets/common/elided_button.h"
#include "widgets/common/progress_ring.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

AuthButton::AuthButton(QWidget *parent) : QPushButton(parent), m_ring(new AppProgressRing(18, 2.2, this)) {
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    m_ring->setColor(Qt::white);
    m_ring->hide();
    // Made after setIconSize so that it takes the 18 by 18 size. A null icon would take no room,
    // and the text would jump sideways when the button turns busy.
    QPixmap blank(iconSize());
    blank.fill(Qt::transparent);
    m_blankIcon = QIcon(blank);
}

void AuthButton::setRingColor(const QColor &color) {
    m_ring->setColor(color);
}

void AuthButton::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    applyIcon();
}

void AuthButton::setLabel(const QString &text) {
    setText(text);
    setAccessibleName(text);
    placeRing();
}

QRect AuthButton::iconRect() const {
    // The icon and the text are centred together, 4 px apart, as the
    // style lays a push button's label out.
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSize icon = iconSize();
    int labelWidth = icon.width();
    // For contents 200 wide at x 0 and text 100 wide, the label is 18 + 4 + 100 = 122 and the icon
    // starts at (200 - 122) / 2 = 39. The mnemonic flag keeps a marking "&" out of the width.
    if (!text().isEmpty())
        labelWidth += 4 + fontMetrics().boundingRect(contents, Qt::TextShowMnemonic, text()).width();
    return QRect(contents.x() + (contents.width() - labelWidth) / 2,
                 contents.y() + (contents.height() - icon.height()) / 2, icon.width(), icon.height());
}

void AuthButton::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    drawPushButton(painter, std::move(option));
}

void AuthButton::resizeEvent(QResizeEvent *event) {
    QPushButton::resizeEvent(event);
    placeRing();
}

void AuthButton::placeRing() {
    // Skipped while idle, since applyIcon places the ring when the button turns busy.
    if (m_busy)
        m_ring->move(iconRect().topLeft());
}

void AuthButton::applyIcon() {
    // The ring is moved before it is shown, so it never appears at an outdated spot. m_busy must
    // already hold the new value, as all three steps read it.
    setIcon(m_busy ? m_blankIcon : m_idleIcon);
    placeRing();
    m_ring->setVisible(m_busy);
}

QIcon letterIcon(QChar letter, const QColor &color) {
    QIcon icon;
    // One, two and three times the button's 18 px icon, for screens of higher density. The letter
    // heights come out as 16, 32 and 49 px (16.2, 32.4 and 48.6 rounded).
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
        // A copy at 38% opacity is stored for the disabled state, so Qt uses it instead of
        // deriving its own greyed one.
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
