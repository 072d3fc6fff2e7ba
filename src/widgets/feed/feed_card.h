#pragma once

#include "core/theme/app_icons.h"
#include "models/feed_item.h"

#include <QColor>
#include <QDateTime>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// A feed item drawn as a row of a chat list: avatar, chat name and time, a
// preview of up to three lines, and a checkbox or a delete button. The feed
// list paints one per item; the card keeps no state of its own. In a right
// to left interface the whole row is mirrored, the avatar at the right.
class FeedCard {
public:
    struct Flags {
        bool highlighted = false;
        qreal highlightLevel = -1; // 0..1 while the background fades; <0: follow `highlighted`
        bool selectionMode = false;
        bool ticked = false;
        bool hasDelete = true;
        bool hovered = false;
        bool deleteHovered = false;
        // The interface's direction: the list's, not the application's.
        Qt::LayoutDirection direction = Qt::LeftToRight;
    };

    static constexpr int kInsetX = 10;
    static constexpr int kInsetY = 9;
    static constexpr int kAvatarRadius = 25;
    static constexpr int kAvatarGap = 11;
    static constexpr int kDeleteSize = 32;
    static constexpr int kCheckSize = 28;
    static constexpr int kPreviewMaxLines = 3;
    // No row is lower than its avatar with the insets.
    static constexpr int kMinimumHeight = 2 * kInsetY + 2 * kAvatarRadius;

    // The row's height at `width` (without the list's gap above it).
    static int heightFor(const FeedItem &item, int width);
    static void paint(QPainter &painter, const QRect &rect, const FeedItem &item, const Flags &flags,
                      const QString &timeText);
    // Where the delete button or the checkbox sits in a row at `rect`.
    static QRect deleteButtonRect(const QRect &rect, Qt::LayoutDirection direction);
    static QRect checkboxRect(const QRect &rect, Qt::LayoutDirection direction);
};

// The group header row of the grouped list; mirrored in a right to left
// interface, where a collapsed group's chevron points left.
class FeedGroupHeader {
public:
    static int heightFor(int level);
    static void paint(QPainter &painter, const QRect &rect, const QString &title, int level, int count,
                      AppIconGlyph icon, bool collapsed, bool hovered, Qt::LayoutDirection direction);
};

// The card's short time: HH:MM today, 昨天, a weekday within six days, else
// a date in the interface language (ICU skeletons). Calendar dates in local
// time are counted, so 23- and 25-hour days count as one day.
QString formatFeedTime(const QWidget *context, const QDateTime &instant, const QDateTime &now = QDateTime());
QString formatFeedTimeForLocale(const QString &languageCode, const QString &intlLocaleName,
                                const QDateTime &instant, const QDateTime &now);
// Avatar colour: code-point sum modulo 6 over a fixed palette.
QColor avatarColor(const QString &text);
AppIconGlyph mediaIcon(const QString &type);
