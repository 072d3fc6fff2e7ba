/*
 * Paints the reader's top bar by hand and manages its one child, the button that opens the
 * message. Positions are worked out left to right and mirrored at the end, for the button and the
 * painted parts alike. The button is placed again on a resize or a change of direction, and
 * painting reads its geometry back to learn where the text must stop.
 */
#include "widgets/feed/feed_detail_header.h"

#include "base/utils/bidi_isolate.h"
#include "base/utils/formatters.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/feed/feed_card.h"
#include "widgets/feed/feed_direction.h"
#include "widgets/feed/reader_format.h"
#include "widgets/feed/reader_url_opener.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr QRgb kLinkBlue = 0xFF168ACD;
constexpr QRgb kTitle = 0xFF111111;
constexpr QRgb kSubtitle = 0xFF707579;
constexpr int kAvatar = 40;

} // namespace

void paintReaderAvatar(QPainter &p, const QRectF &circle, const QString &title) {
    // The caller's pen, brush, font and render hints come back at the matching restore().
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor base = avatarColor(title); // the same colour as the chat's feed card
    QLinearGradient fill(circle.topLeft(), circle.bottomLeft());
    fill.setColorAt(0, base.lighter(112));
    fill.setColorAt(1, base);
    p.setBrush(fill);
    p.drawEllipse(circle);
    // A circle 40 high gets a 17 px letter (16.8 rounded); one 20 high would get 8 and is held at
    // 10.
    const int initialSize = qMax(10, qRound(circle.height() * 0.42));
    p.setFont(buildAppTheme().text.titleMedium.withSize(initialSize).withWeight(QFont::DemiBold).font);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, displayInitial(title));
    p.restore();
}

FeedDetailHeader::FeedDetailHeader(const FeedItem &item, QWidget *parent) : QWidget(parent), m_item(item) {
    setObjectName(QStringLiteral("feedDetailHeader"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Title and subtitle are painted, not held in labels, so assistive tools get them through
    // these two properties.
    setAccessibleName(titleText());
    setAccessibleDescription(subtitleText());
    if (!item.telegramMessageUrl().isEmpty()) {
        m_open = new QToolButton(this);
        m_open->setObjectName(QStringLiteral("openOriginalMessageButton"));
        const QString label = l10n(this, QStringLiteral("打开原消息"));
        m_open->setText(label);
        m_open->setAccessibleName(label);
        m_open->setIcon(appIcon(AppIconGlyph::openInNew, QColor::fromRgba(kLinkBlue)));
        m_open->setIconSize(QSize(18, 18));
        m_open->setCursor(Qt::PointingHandCursor);
        // The handler keeps its own copies of both links, since `item` is a reference that may be
        // gone by the time of a click.
        const QString web = item.telegramMessageUrl();
        const QString app = item.telegramMessageAppUrl();
        connect(m_open, &QToolButton::clicked, this, [web, app] { openTelegramMessage(web, app); });
        placeButton();
    }
}

QString FeedDetailHeader::titleText() const {
    return m_item.chatTitle();
}

QString FeedDetailHeader::subtitleText() const {
    return chatSubtitle(this, m_item);
}

// Reads the style that placeButton() last set instead of comparing widths again, so the answer
// matches what is on screen. It is false without a button.
bool FeedDetailHeader::showsLabel() const {
    return m_open && m_open->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
}

// From a width of 460 the button shows its label; at 459 it is a 40 by 40 icon. In a bar 400 wide
// the icon goes to x = 400 - 10 - 40 = 350 and y = (56 - 40) / 2 = 8; mirrored, x becomes 10.
void FeedDetailHeader::placeButton() {
    if (!m_open)
        return;
    const bool labelled = width() >= kLabelledWidth;
    m_open->setToolButtonStyle(labelled ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    m_open->setToolTip(labelled ? QString() : m_open->text()); // the icon alone says it by its tooltip
    // The icon form fixes the size at 40 by 40. That limit has to be lifted when the bar widens,
    // or the label would be squeezed into it.
    if (labelled)
        m_open->setMinimumSize(0, 0), m_open->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    else
        m_open->setFixedSize(40, 40);
    m_open->adjustSize();
    // The size hint depends on the button style, so it is read after the style has been set.
    const QSize size = labelled ? QSize(m_open->sizeHint().width(), 36) : QSize(40, 40);
    // On the trailing side, across from the avatar.
    m_open->setGeometry(QStyle::visualRect(
        layoutDirection(), rect(),
        QRect(width() - 10 - size.width(), (kHeight - size.height()) / 2, size.width(), size.height())));
}

void FeedDetailHeader::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeButton();
}

void FeedDetailHeader::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // A change of direction alone brings no resize event, so the button is moved here and the
    // painted parts are drawn again.
    if (event->type() == QEvent::LayoutDirectionChange) {
        placeButton();
        update();
    }
}

void FeedDetailHeader::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0, 0, 0, 28));
    // Laid out left to right, drawn where it sits.
    const Qt::LayoutDirection direction = layoutDirection();
    const auto visual = [&](const QRect &logical) { return QStyle::visualRect(direction, rect(), logical); };
    const QRectF avatar(16, (kHeight - kAvatar) / 2.0, kAvatar, kAvatar);
    paintReaderAvatar(p, visualRectF(direction, rect(), avatar), titleText());

    const AppTheme &theme = buildAppTheme();
    const int left = int(avatar.right()) + 12;
    // The button's geometry is already mirrored, and mirroring it a second time gives the left to
    // right position back. In a bar 400 wide the icon button yields 350 in either direction, so
    // the text ends at 342. It starts at 16 + 40 + 12 = 68, which leaves 274 for it.
    const int right = m_open ? visual(m_open->geometry()).left() - 8 : width() - 16;
    // In a very narrow bar the button can reach past the start of the text; the width then stays
    // at zero.
    const int textWidth = qMax(0, right - left);
    const QFont titleFont = theme.text.titleMedium.withSize(15).withWeight(QFont::DemiBold).font;
    const QFont subFont = theme.text.bodySmall.withSize(12).font;
    const QFontMetrics tm(titleFont);
    const QFontMetrics sm(subFont);
    // Both lines and the 1 px between them are centred as one block, so their place follows the
    // fonts' real heights.
    const int block = tm.height() + 1 + sm.height();
    const int top = (kHeight - block) / 2;
    p.setFont(titleFont);
    p.setPen(QColor::fromRgba(kTitle));
    // The chat's name reads in its own direction, the kind of chat in the interface's.
    p.drawText(visual(QRect(left, top, textWidth, tm.height())),
               interfaceStart(direction) | Qt::AlignVCenter | textDirectionFlag(textDirection(titleText())),
               tm.elidedText(isolatedName(titleText()), Qt::ElideRight, textWidth));
    p.setFont(subFont);
    p.setPen(QColor::fromRgba(kSubtitle));
    p.drawText(visual(QRect(left, top + tm.height() + 1, textWidth, sm.height())),
               interfaceStart(direction) | Qt::AlignVCenter | textDirectionFlag(direction),
               sm.elidedText(subtitleText(), Qt::ElideRight, textWidth));
}
