#pragma once

#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <memory>

// Where the parts of one message row go, in row coordinates.
struct SupportBubbleLayout {
    enum class Media { none, visual, file, location };
    qreal height = 0;
    QString dividerLabel;
    QRectF divider;
    QRectF bubble;
    Media media = Media::none;
    QString mediaType; // normalised
    QString mediaUrl;  // resolved, empty when unusable
    QRectF mediaRect;  // the visual block or the card
    // The location card under a visual block with coordinates; else empty.
    QRectF locationRect;
    QRectF textRect; // empty without a text area
    QRectF metaRect; // the time and delivery mark
    // A media-only visual block carries its own mark on the media.
    bool metaOnMedia = false;
    QRectF mediaMetaRect; // that mark; else empty
    bool outbound = false;
    // Right to left: the parts above are mirrored within the bubble and the
    // user's own bubbles stand at the left.
    bool rightToLeft = false;
    bool standsRight() const { return outbound != rightToLeft; }
    // The text's own paragraph direction. A single line stands at the
    // interface's start; a wider paragraph aligns by its own direction.
    Qt::LayoutDirection textDirection = Qt::LeftToRight;
    bool textAtStart = true;
    // One line of text: drawn from a prepared static text.
    bool singleLine = false;
    mutable QStaticText staticText;
    mutable QStaticText staticTime;
    // Prepared on first paint: wrapped text and the card's title lines.
    mutable std::shared_ptr<QTextLayout> textLayout;
    mutable QStringList titleLines;
};
