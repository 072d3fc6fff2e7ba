/*
 * Builds and paints the message reader's day pills and message rows, each row an avatar with a
 * bubble that holds reply quote, media, text and meta line. TelegramMessage places its
 * MessageBubble by hand and asks it for the height at a given width, while the bubble stacks its
 * children in a layout. The small painted widgets measure and draw with the same fonts and
 * paddings, so a number changed in a size function has to change in its paintEvent too. Positions
 * are worked out left to right and mirrored for right-to-left interfaces.
 */
#include "widgets/feed/telegram_message.h"

#include "base/utils/formatters.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/size_policy.h"
#include "widgets/feed/feed_detail_header.h"
#include "widgets/feed/feed_direction.h"
#include "widgets/feed/media_group.h"
#include "widgets/feed/reader_format.h"
#include "widgets/i18n/widget_l10n.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr QRgb kLinkBlue = 0xFF168ACD;
constexpr QRgb kReplyBlue = 0xFF3390EC;
constexpr QRgb kReplyTint = 0x0D3390EC;
constexpr QRgb kTextColor = 0xFF111111;
constexpr QRgb kQuoteText = 0xFF3D4852;
constexpr QRgb kMetaGrey = 0xFF707579;
constexpr qreal kBubbleRadius = 14;
constexpr qreal kTailRadius = 4;

// Size functions and paint code both take their font from here, so the measured widths fit what is
// drawn.
QFont smallFont(QFont::Weight weight = QFont::Normal) {
    return buildAppTheme().text.bodySmall.withSize(13).withWeight(weight).font;
}

QFont metaFont() {
    return buildAppTheme().text.bodySmall.withSize(12).font;
}

// The bubble: every corner round but the avatar's, which is nearly square:
// the bottom left one, the bottom right one in a right to left interface.
QPainterPath bubblePath(const QRectF &r, Qt::LayoutDirection direction) {
    // Angles count counter-clockwise from three o'clock, so each negative sweep of 90 degrees
    // turns one corner clockwise, and each arc starts where the line before it ended. The path is
    // first built for left to right.
    QPainterPath path;
    const qreal big = kBubbleRadius;
    const qreal small = kTailRadius;
    path.moveTo(r.left() + big, r.top());
    path.lineTo(r.right() - big, r.top());
    path.arcTo(QRectF(r.right() - 2 * big, r.top(), 2 * big, 2 * big), 90, -90);
    path.lineTo(r.right(), r.bottom() - big);
    path.arcTo(QRectF(r.right() - 2 * big, r.bottom() - 2 * big, 2 * big, 2 * big), 0, -90);
    path.lineTo(r.left() + small, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * small, 2 * small, 2 * small), 270, -90);
    path.lineTo(r.left(), r.top() + big);
    path.arcTo(QRectF(r.left(), r.top(), 2 * big, 2 * big), 180, -90);
    path.closeSubpath();
    // Mirrors x around the middle of the rectangle: with left 0 and right 100, a point at 4 lands
    // on 96. One set of arcs thus serves both directions.
    if (direction == Qt::RightToLeft)
        path = QTransform(-1, 0, 0, 1, r.left() + r.right(), 0).map(path);
    return path;
}

} // namespace

// ---- day pill -------------------------------------------------------------------

DateMarker::DateMarker(const QDateTime &time, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dateMarker"));
    // Fixed at construction: a marker that stays up past midnight keeps its word until it is made
    // anew.
    m_label = formatMessageDay(parent ? parent : this, time);
    setAccessibleName(m_label);
}

QSize DateMarker::sizeHint() const {
    const QFontMetrics metrics(smallFont(QFont::DemiBold));
    return {metrics.horizontalAdvance(m_label) + 24, 26};
}

void DateMarker::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4A, 0x5C, 0x6C, 120));
    const QRectF pill = QRectF(rect());
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setFont(smallFont(QFont::DemiBold));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, m_label);
}

// ---- reply quote ----------------------------------------------------------------

ReplyPreview::ReplyPreview(const FeedReplyPreview &reply, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("replyPreview"));
    setSizePolicy(heightForWidthPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    m_quote = replyPreviewText(parent ? parent : this, reply);
    setAccessibleName(l10n(parent ? parent : this, QStringLiteral("回复消息")));
    setAccessibleDescription(m_quote);
}

// Gives the one or two lines the box shows. heightForWidth counts them and paintEvent draws them,
// so both have to go through here with the same width, or text and box would disagree.
QStringList ReplyPreview::shownLines(int width) const {
    const int textWidth = qMax(1, width - 11 - 8);
    const QFont font = smallFont();
    const QFontMetrics metrics(font);
    QString flat = m_quote;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textWidth);
        // The second line gets the whole rest of the quote, not just what fits, so elidedText can
        // tell that something is cut off and add the ellipsis.
        if (lines.size() == 1) {
            lines.append(metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, textWidth));
            break;
        }
        lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

// The sum follows paintEvent from top to bottom: 5 above the title, 1 below it, the lines, 6 at
// the end. With a title height and line spacing of 18 and two lines this is 5 + 18 + 1 + 36 + 6 =
// 66.
int ReplyPreview::heightForWidth(int width) const {
    const QFontMetrics title(smallFont(QFont::DemiBold));
    const QFontMetrics body(smallFont());
    return 5 + title.height() + 1 + int(shownLines(width).size()) * body.lineSpacing() + 6;
}

void ReplyPreview::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    // Clips the tint and the bar to the rounded outline; the bar is a plain rectangle and would
    // otherwise stick out at the corners.
    p.setClipPath(shape);
    p.fillRect(rect(), QColor::fromRgba(kReplyTint));
    // The bar on the leading side; the quote reads in its own direction.
    const Qt::LayoutDirection direction = layoutDirection();
    const auto visual = [&](const QRect &logical) { return QStyle::visualRect(direction, rect(), logical); };
    p.fillRect(visual(QRect(0, 0, 3, height())), QColor::fromRgba(kReplyBlue));
    const QFont titleFont = smallFont(QFont::DemiBold);
    const QFontMetrics title(titleFont);
    p.setFont(titleFont);
    p.setPen(QColor::fromRgba(kLinkBlue));
    const int left = 11;
    const int textWidth = qMax(0, width() - left - 8);
    p.drawText(visual(QRect(left, 5, textWidth, title.height())),
               interfaceStart(direction) | Qt::AlignVCenter | textDirectionFlag(direction),
               l10n(this, QStringLiteral("回复消息")));
    const QFont bodyFont = smallFont();
    const QFontMetrics body(bodyFont);
    p.setFont(bodyFont);
    p.setPen(QColor::fromRgba(kQuoteText));
    // The side to align to comes from the interface, the reading direction from the quote itself,
    // so the two may differ.
    const int quoteFlags =
        interfaceStart(direction) | Qt::AlignVCenter | textDirectionFlag(textDirection(m_quote));
    int y = 5 + title.height() + 1;
    for (const QString &line : shownLines(width())) {
        p.drawText(visual(QRect(left, y, textWidth, body.lineSpacing())), quoteFlags, line);
        y += body.lineSpacing();
    }
}

// ---- meta line ------------------------------------------------------------------

MessageMeta::MessageMeta(const FeedItem &item, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("messageMeta"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_author = item.postAuthor();
    // A count of zero leaves its string empty, and sizeHint and paintEvent take an empty string as
    // the sign to leave out both text and icon.
    if (item.views() > 0)
        m_views = compactCount(item.views());
    if (item.forwards() > 0)
        m_forwards = compactCount(item.forwards());
    m_time = formatChatClock(item.displayTime().toLocalTime());
    setAccessibleName(QStringList{m_author, m_views, m_forwards, m_time}.join(QLatin1Char(' ')).simplified());
}

// No minimum width: paintEvent shortens a long author name, so the name need not force the line
// wider.
QSize MessageMeta::minimumSizeHint() const {
    return {0, 17};
}

// Each count adds gap, icon, gap and text, as paintEvent lays them out: time 30, views 25 and
// author 60 give 30 + 45 + 63 = 138.
QSize MessageMeta::sizeHint() const {
    const QFontMetrics m(metaFont());
    int w = m.horizontalAdvance(m_time);
    if (!m_views.isEmpty())
        w += 3 + 14 + 3 + m.horizontalAdvance(m_views);
    if (!m_forwards.isEmpty())
        w += 3 + 14 + 3 + m.horizontalAdvance(m_forwards);
    if (!m_author.isEmpty())
        w += 3 + m.horizontalAdvance(m_author);
    return {w, 17};
}

void MessageMeta::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = metaFont();
    const QFontMetrics m(font);
    p.setFont(font);
    const QColor grey = QColor::fromRgba(kMetaGrey);
    p.setPen(grey);
    constexpr int gap = 3;
    constexpr int icon = 14;
    // Laid out from the trailing edge (the right one, mirrored in a right to
    // left interface); the author takes what is left.
    const Qt::LayoutDirection direction = layoutDirection();
    const auto visual = [&](const QRect &logical) { return QStyle::visualRect(direction, rect(), logical); };
    const int numberFlags = trailingEdge(direction) | Qt::AlignVCenter | textDirectionFlag(direction);
    // x is the edge of the free space and only moves left. At width 200 with time 30 and views 25,
    // the time starts at 170, the views at 142 and their icon at 125, which leaves 122 px for the
    // author.
    int x = width();
    auto drawText = [&](const QString &text) {
        const int w = m.horizontalAdvance(text);
        x -= w;
        p.drawText(visual(QRect(x, 0, w, height())), numberFlags, text);
        x -= gap;
    };
    auto drawIcon = [&](AppIconGlyph glyph) {
        x -= icon;
        // An arrow points the way the interface reads.
        paintAppIcon(p, visualRectF(direction, rect(), QRectF(x, (height() - icon) / 2.0, icon, icon)), glyph,
                     grey, direction);
        x -= gap;
    };
    drawText(m_time);
    if (!m_forwards.isEmpty()) {
        // The number is drawn before its icon because the line fills backwards, so the icon ends
        // up on the leading side of the number.
        drawText(m_forwards);
        drawIcon(AppIconGlyph::reply);
    }
    if (!m_views.isEmpty()) {
        drawText(m_views);
        drawIcon(AppIconGlyph::visibility);
    }
    if (!m_author.isEmpty() && x > 0) {
        const QString shown = m.elidedText(m_author, Qt::ElideRight, x);
        p.drawText(visual(QRect(0, 0, x, height())),
                   trailingEdge(direction) | Qt::AlignVCenter | textDirectionFlag(textDirection(m_author)),
                   shown);
    }
}

// ---- text -----------------------------------------------------------------------

MessageText::MessageText(const FeedItem &item, QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("messageText"));
    const AppTheme &theme = buildAppTheme();
    setFont(theme.text.bodyLarge.withSize(kFontSize).font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kTextColor));
    palette.setColor(QPalette::Text, QColor::fromRgba(kTextColor));
    setPalette(palette);
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setOpenExternalLinks(false);
    // Selection and copy only: links in a message are never followed.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    const QString text = item.messageText();
    m_length = int(text.size());
    setAccessibleName(text);
    // The runs bring only spans and line breaks, so the div below is the one block around them;
    // pre-wrap there keeps repeated spaces that HTML would collapse.
    const QString runs = entityRunsToHtml(buildEntitySpans(text, item.textEntities()),
                                          theme.monospaceFamily().isEmpty() ? QStringLiteral("monospace")
                                                                            : theme.monospaceFamily());
    // A fixed line height: a percentage would scale the font's own line
    // spacing, which for Chinese glyphs is far taller than the font size.
    setText(QStringLiteral(
                "<div style=\"line-height:%1px; -qt-line-height-type:fixed; white-space:pre-wrap;\">%2</div>")
                .arg(QString::number(kLineHeight, 'f', 2), runs));
}

void MessageText::contextMenuEvent(QContextMenuEvent *event) {
    // Made as the toolkit's text fields make theirs, with its translations.
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu lives on the heap and has to free itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The texts are keys into Qt's own translations, so they must match Qt's source strings to the
    // letter, ampersand included, or they stay English.
    const auto item = [menu](const char *text, QKeySequence::StandardKey key, const char *name) {
        QAction *action =
            menu->addAction(QCoreApplication::translate("QWidgetTextControl", text) + QLatin1Char('\t') +
                            QKeySequence(key).toString(QKeySequence::NativeText));
        action->setObjectName(QLatin1String(name));
        return action;
    };
    QAction *copy = item("&Copy", QKeySequence::Copy, "edit-copy");
    copy->setEnabled(hasSelectedText());
    connect(copy, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(selectedText()); });
    menu->addSeparator();
    QAction *all = item("Select All", QKeySequence::SelectAll, "select-all");
    all->setEnabled(m_length > 0);
    connect(all, &QAction::triggered, this, [this] { setSelection(0, m_length); });
    event->accept();
    menu->popup(event->globalPos());
}

// ---- bubble ---------------------------------------------------------------------

MessageBubble::MessageBubble(const FeedItem &item, FeedMediaFetcher fetchMedia, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("messageBubble"));
    const bool hasMedia = !item.media().isEmpty();
    auto *column = new QVBoxLayout(this);
    // The gaps are added by hand below, since they depend on which parts the message has.
    column->setSpacing(0);
    column->setContentsMargins(hasMedia ? QMargins(4, 4, 4, 5) : QMargins(8, 5, 8, 5));
    // Text next to media keeps a text-like margin while the media reach the edge.
    const int inset = hasMedia ? 6 : 0;
    auto insetLayout = [&](QWidget *widget, int top = 0) {
        auto *row = new QVBoxLayout;
        row->setContentsMargins(inset, top, inset, 0);
        row->addWidget(widget);
        column->addLayout(row);
    };

    // Stays true until a part is added, so that only the upper one of forward line and reply quote
    // gets 2 px of extra space when there are media.
    bool first = true;
    if (item.forwardInfo()) {
        auto *forward = new QLabel(this);
        forward->setObjectName(QStringLiteral("forwardLine"));
        forward->setText(l10nFormat(parent ? parent : this, QStringLiteral("转发自 {name}"),
                                    {{QStringLiteral("name"), item.forwardInfo()->displayName()}}));
        forward->setTextFormat(Qt::PlainText);
        forward->setWordWrap(true);
        forward->setFont(smallFont(QFont::DemiBold));
        QPalette palette = forward->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(kLinkBlue));
        forward->setPalette(palette);
        insetLayout(forward, hasMedia ? 2 : 0);
        column->addSpacing(4);
        first = false;
    }
    if (item.replyPreview()) {
        insetLayout(new ReplyPreview(*item.replyPreview(), this), (first && hasMedia) ? 2 : 0);
        column->addSpacing(6);
        first = false;
    }
    m_text = new MessageText(item, this);
    if (hasMedia)
        m_media = new MediaGroup(item.media(), std::move(fetchMedia), this);
    const bool textEmpty = item.messageText().isEmpty();
    if (item.invertMedia()) {
        insetLayout(m_text);
        if (m_media) {
            column->addSpacing(6);
            column->addWidget(m_media);
        }
    } else {
        if (m_media)
            column->addWidget(m_media);
        // Without text the gap would only add empty space under the media; the empty label itself
        // stays in the layout.
        if (m_media && !textEmpty)
            column->addSpacing(6);
        insetLayout(m_text);
    }
    column->addSpacing(hasMedia ? 3 : 1);
    auto *meta = new MessageMeta(item, this);
    // Kept as a member because placeMeta sets its margins again when the direction changes; the
    // stored margins are the left-to-right ones.
    m_metaRow = new QVBoxLayout;
    m_metaMargins = QMargins(inset, 0, hasMedia ? 4 : 0, 0);
    m_metaRow->addWidget(meta);
    column->addLayout(m_metaRow);
    placeMeta();
}

void MessageBubble::placeMeta() {
    // Layouts do not mirror their margins.
    const QMargins &m = m_metaMargins;
    m_metaRow->setContentsMargins(
        layoutDirection() == Qt::RightToLeft ? QMargins(m.right(), m.top(), m.left(), m.bottom()) : m);
}

void MessageBubble::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeMeta();
}

// Takes the full bubble width, the layout's margins included. Wrapped text makes the height depend
// on the width; a layout without such children falls back to its size hint.
int MessageBubble::heightForBubbleWidth(int width) const {
    QLayout *column = layout();
    if (column->hasHeightForWidth())
        return column->totalHeightForWidth(width);
    return column->totalSizeHint().height();
}

// Fills only the bubble's own rectangle; the shadow reaches beyond it and is therefore painted by
// TelegramMessage.
void MessageBubble::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(bubblePath(QRectF(rect()), layoutDirection()));
}

// ---- row ------------------------------------------------------------------------

TelegramMessage::TelegramMessage(const FeedItem &item, FeedMediaFetcher fetchMedia, QWidget *parent)
    : QWidget(parent), m_title(item.chatTitle()) {
    setObjectName(QStringLiteral("telegramMessage"));
    setSizePolicy(heightForWidthPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    // No layout holds the bubble: placeBubble sets its geometry, and heightForWidth has to predict
    // the same height.
    m_bubble = new MessageBubble(item, std::move(fetchMedia), this);
}

// The avatar sets the lower limit for short messages. At a row width of 500 the bubble gets
// min(458, 460) = 458 px.
int TelegramMessage::heightForWidth(int width) const {
    return qMax(kAvatar, m_bubble->heightForBubbleWidth(bubbleWidthFor(width)));
}

void TelegramMessage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeBubble();
}

void TelegramMessage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The row paints avatar and shadow itself, so moving the bubble is not enough; update()
    // redraws them on the new side.
    if (event->type() == QEvent::LayoutDirectionChange) {
        placeBubble();
        update();
    }
}

// Sets the bubble on the bottom of the row, where the avatar stands too, so the nearly square
// corner lies next to it: in a row 100 px high a bubble of 80 starts at 20.
void TelegramMessage::placeBubble() {
    const int bubbleWidth = bubbleWidthFor(width());
    const int bubbleHeight = m_bubble->heightForBubbleWidth(bubbleWidth);
    // The avatar on the leading side, the bubble after it.
    m_bubble->setGeometry(
        QStyle::visualRect(layoutDirection(), rect(),
                           QRect(kAvatar + kAvatarGap, height() - bubbleHeight, bubbleWidth, bubbleHeight)));
}

void TelegramMessage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Qt::LayoutDirection direction = layoutDirection();
    paintReaderAvatar(p, visualRectF(direction, rect(), QRectF(0, height() - kAvatar, kAvatar, kAvatar)),
                      m_title);
    // A soft shadow under the bubble.
    const QRectF bubble = QRectF(m_bubble->geometry());
    p.setPen(Qt::NoPen);
    // Three outlines, widest and faintest first, with alphas 7, 14 and 21. For i = 3 the outline
    // grows 1.5 px at the sides, 0.6 above and 2.4 below, which makes the shadow fall downwards.
    // The bubble is a child widget and is painted over the middle afterwards.
    for (int i = 3; i >= 1; --i) {
        p.setBrush(QColor(16, 35, 55, 7 * (4 - i)));
        p.drawPath(bubblePath(bubble.adjusted(-i * 0.5, -i * 0.2, i * 0.5, i * 0.8), direction));
    }
}
