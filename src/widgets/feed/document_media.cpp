/*
 * Paints a media attachment as a card of fixed height: a round badge with a glyph, the name beside
 * it and the description under the name. The content comes from the media given at construction,
 * which does not change afterwards. Places are computed left to right and mirrored as they are
 * drawn, while each text keeps its own reading direction.
 */
#include "widgets/feed/document_media.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/bidi_text.h"
#include "widgets/feed/feed_direction.h"
#include "widgets/feed/reader_format.h"

#include <QPainter>
#include <QStyle>

namespace {

constexpr QRgb kBadgeBlue = 0xFF3390EC;
// The badge's blue at alpha 0x14, about 8% opaque.
constexpr QRgb kCardTint = 0x143390EC;
constexpr QRgb kCardName = 0xFF111111;
constexpr QRgb kCardDescription = 0xFF707579;

AppIconGlyph cardGlyph(const QString &type) {
    if (type == QLatin1String("voice"))
        return AppIconGlyph::microphone;
    if (type == QLatin1String("audio"))
        return AppIconGlyph::musicNote;
    // Any type but voice and audio shows as a plain file.
    return AppIconGlyph::fileDocument;
}

} // namespace

DocumentMedia::DocumentMedia(const FeedMedia &media, QWidget *parent) : QWidget(parent), m_media(media) {
    setObjectName(QStringLiteral("documentMedia"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(nameText());
    setAccessibleDescription(descriptionText());
}

QString DocumentMedia::nameText() const {
    // Media without a file name is called by the label of its type.
    return m_media.fileName().isEmpty() ? mediaLabel(this, m_media.type()) : m_media.fileName();
}

QString DocumentMedia::descriptionText() const {
    return mediaDescription(m_media);
}

QSize DocumentMedia::sizeHint() const {
    return {260, kHeight};
}

void DocumentMedia::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kCardTint));
    p.drawRoundedRect(area, 10, 10);

    // Laid out left to right, drawn where it sits; the name and the
    // description read in their own direction.
    const Qt::LayoutDirection direction = layoutDirection();
    // In a card 260 wide, a text box at 62 with width 186 moves to 260 - 62 - 186 = 12 when the
    // interface reads right to left.
    const auto visual = [&](const QRect &logical) { return QStyle::visualRect(direction, rect(), logical); };
    const QRectF badge(10, (height() - 40) / 2.0, 40, 40);
    const QRectF shownBadge = visualRectF(direction, area, badge);
    p.setBrush(QColor::fromRgba(kBadgeBlue));
    p.drawEllipse(shownBadge);
    paintAppIcon(p, shownBadge.adjusted(10, 10, -10, -10), cardGlyph(m_media.type()), Qt::white);

    const AppTheme &theme = buildAppTheme();
    const int textLeft = int(badge.right()) + 12;
    // At width 260 this is 260 - 62 - 12 = 186; below 74 it would turn negative, hence the floor
    // of 0.
    const int textWidth = qMax(0, width() - textLeft - 12);
    const QFont nameFont = theme.text.bodyMedium.withSize(14).withWeight(QFont::DemiBold).font;
    const QFont descFont = theme.text.bodySmall.withSize(12).font;
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics descMetrics(descFont);
    const QString description = descriptionText();
    // Name and description are centred as one block: with heights of 17 and 14 it is 33, so in a
    // card of 58 the name starts at 12 and the description at 31.
    const int block = nameMetrics.height() + (description.isEmpty() ? 0 : 2 + descMetrics.height());
    int y = (height() - block) / 2;
    p.setFont(nameFont);
    p.setPen(QColor::fromRgba(kCardName));
    p.drawText(visual(QRect(textLeft, y, textWidth, nameMetrics.height())),
               interfaceStart(direction) | Qt::AlignVCenter | textDirectionFlag(textDirection(nameText())),
               nameMetrics.elidedText(nameText(), Qt::ElideRight, textWidth));
    if (!description.isEmpty()) {
        y += nameMetrics.height() + 2;
        p.setFont(descFont);
        p.setPen(QColor::fromRgba(kCardDescription));
        p.drawText(visual(QRect(textLeft, y, textWidth, descMetrics.height())),
                   interfaceStart(direction) | Qt::AlignVCenter |
                       textDirectionFlag(textDirection(description)),
                   descMetrics.elidedText(description, Qt::ElideRight, textWidth));
    }
}
