/*
 * Dims the window except for a hole around a target widget and puts a bubble with a guide step's
 * text and buttons near that hole. measureTarget stores the target's place in m_targetRect;
 * relayout turns it into four dim areas, a bubble position, a mask and the outline painter's
 * values. Events that may move the target start a short timer, which leads back to measureTarget.
 * Until a target is measured, one full dim covers everything and the bubble stays hidden. The
 * painter is normally a sibling of the overlay, so its place, stacking, visibility and deletion
 * are handled by hand.
 */
#include "widgets/common/feature_guide_overlay.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/styled_label.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

Q_LOGGING_CATEGORY(lcFeatureGuide, "ostrel.guide")

namespace {

// Alpha 0x99 is 153 of 255, so 60 % black. The outline painter fills the hole's corners with the
// same value, or they would stand out from the dim areas.
constexpr QRgb kDim = 0x99000000;
constexpr int kBubbleGap = 16;    // between the highlight and the bubble
constexpr int kWindowMargin = 12; // the bubble keeps this far from the edges
constexpr int kAboveMinTop = 200; // a highlight starting higher gets the bubble below
// The fixed offsets of the placement: a bubble above starts this far over
// the highlight's top, one below ends its range this far over the window's
// bottom, and the arrow of a bubble above starts this far under its top.
constexpr int kAboveOffset = 154;
constexpr int kBelowRoom = 170;
constexpr int kArrowFromTop = 142;

// Presses, releases, double clicks, the wheel and the context menu;
// `withMotion` adds mouse moves and the tablet's events.
bool isPointerInput(QEvent::Type type, bool withMotion) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    case QEvent::MouseMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return withMotion;
    default:
        return false;
    }
}

// The low bound wins when the range is empty (a tiny window): the bubble's
// start stays on screen.
int clampLowFirst(int value, int low, int high) {
    // With value 300, low 12 and high -50 the inner min gives -50 and the outer max 12. std::clamp
    // is undefined for such a range, so it cannot replace this.
    return std::max(low, std::min(value, high));
}

// One dimmed rectangle; it takes every pointer event that lands on it.
class AbsorbArea : public QWidget {
public:
    AbsorbArea(const QString &objectName, QWidget *parent) : QWidget(parent) {
        setObjectName(objectName);
        setAccessibleName(QStringLiteral("guide dim"));
        // The half-transparent fill is blended over the page beneath, so Qt must not paint a
        // background first.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    bool event(QEvent *event) override {
        if (!isPointerInput(event->type(), true))
            return QWidget::event(event);
        // An accepted event stops here; an ignored one would go on to the parent widget.
        event->accept();
        return true;
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(kDim));
    }
};

// The highlight's outline and the arrow, over the dim layer and the target.
// It never takes pointer input; the bubble's rectangle is left unpainted so
// the arrow runs beneath the bubble.
class GuideOutlinePainter : public QWidget {
public:
    explicit GuideOutlinePainter(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("featureGuideOutline"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // Positions are in the painter's own coordinates.
    void setValues(const QRectF &highlight, const QColor &color, const QPointF &start, const QPointF &end,
                   const QRect &bubble) {
        // relayout sends the values on each pass, also when nothing has moved; equal values cost
        // no repaint.
        if (highlight == m_highlight && color == m_color && start == m_start && end == m_end &&
            bubble == m_bubble)
            return;
        m_highlight = highlight;
        m_color = color;
        m_start = start;
        m_end = end;
        m_bubble = bubble;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRegion(QRegion(rect()).subtracted(QRegion(m_bubble)));
        // The square hole's corners outside the rounded outline are dimmed
        // like the rest, so no bright corner stands outside the frame.
        QPainterPath square;
        square.addRect(m_highlight);
        QPainterPath rounded;
        rounded.addRoundedRect(m_highlight, 10, 10);
        p.fillPath(square.subtracted(rounded), QColor::fromRgba(kDim));
        QPen pen(m_color, 3);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(m_highlight, 10, 10);
        const QPointF delta = m_end - m_start;
        const double length = std::hypot(delta.x(), delta.y());
        // Start and end nearly coincide: there is no direction to draw, and the division below
        // could be by zero.
        if (length <= 1)
            return;
        // u points along the arrow and n across it, both one pixel long. From (100, 0) to (100,
        // 60), u is (0, 1) and n is (-1, 0); the tip lies 12 px short of the end at (100, 48), and
        // the head's strokes run back to (93, 38) and (107, 38).
        const QPointF u = delta / length;
        const QPointF n(-u.y(), u.x());
        const QPointF tip = m_end - 12 * u;
        p.drawLine(m_start, tip);
        p.drawLine(tip, tip - 10 * u + 7 * n);
        p.drawLine(tip, tip - 10 * u - 7 * n);
    }

private:
    QRectF m_highlight;
    QColor m_color;
    QPointF m_start;
    QPointF m_end;
    QRect m_bubble;
};

// The card that holds the step; painted in the surface colour.
class GuideBubble : public QWidget {
public:
    explicit GuideBubble(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("featureGuideBubble"));
        setAttribute(Qt::WA_NoSystemBackground);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor::fromRgba(0x66000000));
        shadow->setOffset(0, 12);
        shadow->setBlurRadius(36);
        setGraphicsEffect(shadow);
    }

protected:
    bool event(QEvent *event) override {
        // Presses between the bubble's controls stay in the bubble.
        if (!isPointerInput(event->type(), false))
            return QWidget::event(event);
        event->accept();
        return true;
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(AppColors::surface));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

AppFeatureGuideOverlay::AppFeatureGuideOverlay(AppFeatureGuideStep step, int stepNumber, int stepCount,
                                               bool isLastStep, Action onBack, Action onNext, Action onClose,
                                               TargetResolver resolveTarget, QWidget *parent)
    : QWidget(parent), m_step(std::move(step)), m_stepNumber(stepNumber), m_stepCount(stepCount),
      m_isLastStep(isLastStep), m_onBack(std::move(onBack)), m_onNext(std::move(onNext)),
      m_onClose(std::move(onClose)), m_resolveTarget(std::move(resolveTarget)) {
    setObjectName(QStringLiteral("featureGuideOverlay"));
    setAccessibleName(QStringLiteral("feature guide"));
    setAttribute(Qt::WA_NoSystemBackground);

    m_measureTimer = new QTimer(this);
    // Single shot together with the isActive check in _readTargetAfterLayout: a burst of moves
    // ends in one measurement, not one for each event.
    m_measureTimer->setSingleShot(true);
    m_measureTimer->setInterval(kFrameMs);
    connect(m_measureTimer, &QTimer::timeout, this, &AppFeatureGuideOverlay::measureTarget);

    m_fullDim = new AbsorbArea(QStringLiteral("featureGuideDim"), this);
    // The order has to match the array dimRects returns (above, below, left, right), since
    // relayout pairs the two by index.
    const char *const names[4] = {"featureGuideDimAbove", "featureGuideDimBelow", "featureGuideDimLeft",
                                  "featureGuideDimRight"};
    for (int i = 0; i < 4; ++i) {
        m_dims[i] = new AbsorbArea(QString::fromLatin1(names[i]), this);
        m_dims[i]->hide();
    }

    const AppTheme &theme = buildAppTheme();
    m_bubble = new GuideBubble(this);
    // placeBubble reckons with kBubbleWidth as a constant, and relayout asks for the height at
    // just this width.
    m_bubble->setFixedWidth(kBubbleWidth);
    auto *column = new QVBoxLayout(m_bubble);
    // The right margin is 10 so that the close button sits nearer the edge; the description, the
    // progress line and the buttons add 6 of their own, which makes 16 as on the left.
    column->setContentsMargins(16, 12, 10, 14);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_icon = new QLabel(m_bubble);
    m_icon->setObjectName(QStringLiteral("featureGuideIcon"));
    m_icon->setFixedSize(22, 22);
    header->addWidget(m_icon, 0, Qt::AlignTop | Qt::AlignLeft);
    m_title = makeWrappedLabel(QStringLiteral("featureGuideTitle"), theme.text.titleMedium, m_bubble);
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    m_closeButton = new QToolButton(m_bubble);
    m_closeButton->setObjectName(QStringLiteral("featureGuideCloseButton"));
    m_closeButton->setIcon(appIcon(AppIconGlyph::close, QColor::fromRgba(AppColors::onSurfaceVariant)));
    m_closeButton->setIconSize(QSize(18, 18));
    m_closeButton->setFixedSize(28, 28);
    m_closeButton->setAutoRaise(true);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setProperty("variant", QStringLiteral("icon"));
    header->addWidget(m_closeButton, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addSpacing(6);

    m_description = new QLabel(m_bubble);
    m_description->setObjectName(QStringLiteral("featureGuideDescription"));
    m_description->setWordWrap(true);
    m_description->setContentsMargins(0, 0, 6, 0);
    theme.text.bodySmall.applyTo(m_description);
    column->addWidget(m_description);
    column->addSpacing(8);

    m_progress = new QLabel(m_bubble);
    m_progress->setObjectName(QStringLiteral("featureGuideProgress"));
    m_progress->setWordWrap(true);
    m_progress->setContentsMargins(0, 0, 6, 0);
    column->addWidget(m_progress);
    column->addSpacing(10);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 6, 0);
    actions->setSpacing(8);
    m_backButton = new QPushButton(m_bubble);
    m_backButton->setObjectName(QStringLiteral("featureGuideBackButton"));
    m_backButton->setProperty("variant", QStringLiteral("text"));
    m_backButton->setCursor(Qt::PointingHandCursor);
    actions->addWidget(m_backButton);
    actions->addStretch(1);
    m_nextButton = new QPushButton(m_bubble);
    m_nextButton->setObjectName(QStringLiteral("featureGuideNextButton"));
    m_nextButton->setCursor(Qt::PointingHandCursor);
    actions->addWidget(m_nextButton);
    column->addLayout(actions);

    // The lambdas read the action members at the moment of the click, so the ones setStep puts in
    // later are used without connecting again.
    connect(m_closeButton, &QToolButton::clicked, this, [this] { runAction(m_onClose); });
    connect(m_backButton, &QPushButton::clicked, this, [this] { runAction(m_onBack); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { runAction(m_onNext); });

    // The texts come first because the bubble's height depends on them, and followParent sets the
    // geometry and the painter that relayout works with. The target is not read yet: showEvent
    // asks for that.
    retranslate();
    followParent();
    relayout();
}

AppFeatureGuideOverlay::~AppFeatureGuideOverlay() {
    // As the parent's child, the painter would outlive the overlay. The pointer is null here if
    // the parent has already deleted it.
    if (m_painter)
        delete m_painter.data();
}

QWidget *AppFeatureGuideOverlay::bubble() const {
    return m_bubble;
}

void AppFeatureGuideOverlay::setStep(AppFeatureGuideStep step, int stepNumber, int stepCount, bool isLastStep,
                                     Action onBack, Action onNext, Action onClose) {
    // Compared before the move below replaces the old key. With the same key the measured
    // rectangle stays, so only the words, the colour and the bubble's size change, without a flash
    // of the full dim.
    const bool newTarget = step.targetKey != m_step.targetKey;
    m_step = std::move(step);
    m_stepNumber = stepNumber;
    m_stepCount = stepCount;
    m_isLastStep = isLastStep;
    m_onBack = std::move(onBack);
    m_onNext = std::move(onNext);
    m_onClose = std::move(onClose);
    retranslate();
    if (newTarget) {
        // The old rectangle belongs to another widget. Without it the relayout below hides the
        // bubble and dims everything until the new target is measured, and m_firstMeasure turns
        // the retries in measureTarget on again.
        m_targetRect.reset();
        m_firstMeasure = true;
        watchTarget(nullptr);
        _readTargetAfterLayout();
    }
    relayout();
}

void AppFeatureGuideOverlay::runAction(const Action &action) {
    // A copy: the action may give this overlay another step (and actions).
    const Action run = action;
    // The back button is hidden when it has no action; the close and next buttons stay and do
    // nothing when theirs is empty.
    if (!run)
        return;
    // Actions run inside a clicked slot, and Qt does not support exceptions passing through its
    // signal and event code, so they end here as a log line.
    try {
        run();
    } catch (const std::exception &error) {
        qCWarning(lcFeatureGuide) << "guide action failed:" << error.what();
    } catch (...) {
        qCWarning(lcFeatureGuide) << "guide action failed";
    }
}

// ---- measuring ----

void AppFeatureGuideOverlay::_readTargetAfterLayout() {
    // A running timer is not restarted: during a steady scroll the target is still read once per
    // interval, where a restart would put the reading off until the scrolling stops.
    if (!m_measureTimer->isActive())
        m_measureTimer->start();
}

void AppFeatureGuideOverlay::measureTarget() {
    // Hidden: showing again measures.
    if (!isVisible())
        return;
    // Looked up by key at each reading instead of kept, so a different widget returned for the
    // same key is picked up.
    QWidget *target = m_resolveTarget ? m_resolveTarget(m_step.targetKey) : nullptr;
    // The mapping below goes through the overlay's own window and needs the target to be inside
    // it; a target without a size would give a meaningless hole.
    const bool laidOut = target && target->isVisible() && target->width() > 0 && target->height() > 0 &&
                         target->window() == window() && target != this;
    if (!laidOut) {
        // Until the first success this polls at the timer's interval, since a target may not be
        // built or laid out yet. Afterwards a target that disappears leaves the last rectangle in
        // place, and only a new event asks again.
        if (m_firstMeasure)
            _readTargetAfterLayout();
        return;
    }
    m_firstMeasure = false;
    watchTarget(target);
    // The overlay and the target need not be ancestors of each other, so the position goes through
    // the window they share. A target at (300, 200) in the window, under an overlay that starts at
    // (0, 40), gives (300, 160).
    const QRect rect(mapFrom(window(), target->mapTo(window(), QPoint(0, 0))), target->size());
    // An unset optional differs from any rectangle, so the first measurement always leads to a
    // relayout; later ones do so only when the target has really moved or changed size.
    if (rect != m_targetRect) {
        m_targetRect = rect;
        relayout();
    }
}

void AppFeatureGuideOverlay::watchTarget(QWidget *target) {
    // The target is the first entry in the list, so this one comparison tells whether it is
    // already watched. A null target never matches and goes on to clear the list.
    if (!m_watched.isEmpty() && target && m_watched.first() == target)
        return;
    // Watched widgets can be destroyed at any time; their entries are null by then and are
    // skipped.
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
    // The target and every ancestor below the window: a move of any of them
    // (scrolling, a dragged column) moves the target.
    for (QWidget *w = target; w && !w->isWindow(); w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

bool AppFeatureGuideOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedParent && event->type() == QEvent::Resize) {
        // If this changes the overlay's size, resizeEvent follows and does the relayout and the
        // new reading.
        setGeometry(m_watchedParent->rect());
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
               event->type() == QEvent::Show) {
        for (const QPointer<QWidget> &w : std::as_const(m_watched))
            if (w == watched) {
                // The filter runs before the widget has handled its event, and layouts around it
                // may still be at work, so the reading waits for the timer.
                _readTargetAfterLayout();
                break;
            }
    }
    // The base class returns false: the events are only observed and still reach their widgets.
    return QWidget::eventFilter(watched, event);
}

// ---- layout ----

std::optional<QRect> AppFeatureGuideOverlay::highlightRect() const {
    // No value means the target has not been measured; relayout takes that as the sign to dim
    // everything.
    if (!m_targetRect)
        return std::nullopt;
    return m_targetRect->adjusted(-kHighlightMargin, -kHighlightMargin, kHighlightMargin, kHighlightMargin);
}

std::array<QRect, 4> AppFeatureGuideOverlay::dimRects(const QRect &highlight, const QSize &size) {
    const int w = size.width();
    const int h = size.height();
    const int left = highlight.x();
    const int top = highlight.y();
    // Position plus size is used because QRect::right() and bottom() give the last pixel inside,
    // one less than the edge needed here.
    const int right = highlight.x() + highlight.width();
    const int bottom = highlight.y() + highlight.height();
    const auto rect = [](int x, int y, int width, int height) {
        // A highlight that touches or crosses a window edge leaves nothing on that side. The null
        // rectangle tells relayout to hide that area.
        return width > 0 && height > 0 ? QRect(x, y, width, height) : QRect();
    };
    // The strips above and below take the full width and the side ones only the highlight's
    // height, so none overlap and no spot is dimmed twice. For a highlight of 200 x 40 at (100,
    // 80) in 800 x 600 they are (0, 0, 800, 80), (0, 120, 800, 480), (0, 80, 100, 40) and (300,
    // 80, 500, 40).
    return {rect(0, 0, w, top), rect(0, bottom, w, h - bottom), rect(0, top, left, bottom - top),
            rect(right, top, w - right, bottom - top)};
}

AppFeatureGuideOverlay::Placement AppFeatureGuideOverlay::placeBubble(const QRect &highlight,
                                                                      const QSize &size, int bubbleHeight) {
    // The fixed offsets hold a bubble up to 154 px high above the highlight
    // and up to 170 px below it. A taller one would cover the highlight from
    // above or run off the bottom edge, so it is placed by its real height,
    // keeping the gaps a 138 px bubble has (16 above the highlight, 32 above
    // the bottom edge).
    const int top = highlight.y();
    const int bottom = highlight.y() + highlight.height();
    const bool fixedAbove = bubbleHeight <= kAboveOffset;
    const int aboveTop = fixedAbove ? top - kAboveOffset : top - (bubbleHeight + kBubbleGap);
    // A tall bubble needs its height, the gap and the window margin over the highlight: 180 px
    // needs 180 + 16 + 12 = 208. A highlight starting at 209 then puts the bubble's top at 209 -
    // 196 = 13, just inside the margin.
    const int aboveMinTop =
        fixedAbove ? kAboveMinTop : std::max(kAboveMinTop, bubbleHeight + kBubbleGap + kWindowMargin);
    // In a window 800 px high, a 138 px bubble may start at 630 at the lowest; a 200 px one at 800
    // - 232 = 568, so it ends at 768.
    const int belowMax = bubbleHeight <= kBelowRoom ? size.height() - kBelowRoom
                                                    : size.height() - (bubbleHeight + 2 * kBubbleGap);
    // A highlight at 400 with a 138 px bubble puts the bubble at 246, ending 16 px above it. One
    // from 100 to 140 is too high for that, so the bubble starts at 156. One from 100 to 700 would
    // ask for 716, is held at 630 and overlaps, which the check further down deals with.
    const int bubbleTop =
        top > aboveMinTop ? aboveTop : clampLowFirst(bottom + kBubbleGap, kWindowMargin, belowMax);
    const double centreX = highlight.x() + highlight.width() / 2.0;
    const int bubbleLeft = clampLowFirst(int(std::floor(centreX)) - kBubbleWidth / 2, kWindowMargin,
                                         size.width() - kBubbleWidth - kWindowMargin);
    Placement placement;
    placement.arrowEnd = QRectF(highlight).center();
    // With no room above or below, the bubble would lie over the highlight
    // and hide the very control it asks to click: beside it, where that fits.
    if (QRect(bubbleLeft, bubbleTop, kBubbleWidth, bubbleHeight).intersects(highlight)) {
        // The space left after the gap to the highlight and the window margin; it is negative when
        // the highlight lies against that edge.
        const int roomRight = size.width() - (highlight.x() + highlight.width()) - kBubbleGap - kWindowMargin;
        const int roomLeft = highlight.x() - kBubbleGap - kWindowMargin;
        if (std::max(roomRight, roomLeft) >= kBubbleWidth) {
            // The right side wins when both have room.
            const bool onRight = roomRight >= kBubbleWidth;
            const int left = onRight ? highlight.x() + highlight.width() + kBubbleGap
                                     : highlight.x() - kBubbleGap - kBubbleWidth;
            const int sideTop = clampLowFirst(int(std::floor(placement.arrowEnd.y())) - bubbleHeight / 2,
                                              kWindowMargin, size.height() - bubbleHeight - kWindowMargin);
            placement.bubbleTopLeft = QPoint(left, sideTop);
            // The arrow leaves from the edge that faces the highlight: the bubble's left edge when
            // it stands on the right, otherwise its right edge.
            placement.arrowStart =
                QPointF(onRight ? left : left + kBubbleWidth, sideTop + bubbleHeight / 2.0);
            return placement;
        }
    }
    placement.bubbleTopLeft = QPoint(bubbleLeft, bubbleTop);
    // Under a 138 px bubble the fixed 142 starts the arrow 4 px below the bottom edge, and the
    // taller case keeps those 4 px. For heights between 142 and 154 the start falls inside the
    // bubble, where the painter leaves it unpainted.
    const int arrowFromTop = fixedAbove ? kArrowFromTop : bubbleHeight + 4;
    placement.arrowStart =
        QPointF(bubbleLeft + kBubbleWidth / 2.0, bubbleTop < top ? bubbleTop + arrowFromTop : bubbleTop);
    return placement;
}

void AppFeatureGuideOverlay::relayout() {
    const QSize size = this->size();
    // A new step's words: the rows inside the bubble measure them before
    // the bubble is sized (a nested row keeps its last height until then).
    m_bubble->layout()->activate();
    const int bubbleHeight = m_bubble->hasHeightForWidth() ? m_bubble->heightForWidth(kBubbleWidth)
                                                           : m_bubble->sizeHint().height();
    // The cast holds because followParent is what fills m_painter, and it creates a
    // GuideOutlinePainter.
    auto *painter = static_cast<GuideOutlinePainter *>(m_painter.data());
    const std::optional<QRect> highlight = highlightRect();
    if (!highlight) {
        m_placement.reset();
        // A mask left from the step before would keep its hole open, and clicks would pass through
        // the full dim there.
        clearMask();
        m_fullDim->setGeometry(rect());
        m_fullDim->show();
        for (QWidget *dim : m_dims)
            dim->hide();
        if (painter)
            painter->hide();
        m_bubble->hide();
        return;
    }
    m_fullDim->hide();
    const std::array<QRect, 4> rects = dimRects(*highlight, size);
    for (int i = 0; i < 4; ++i) {
        m_dims[i]->setGeometry(rects[i]);
        m_dims[i]->setVisible(!rects[i].isNull());
    }
    const Placement placement = placeBubble(*highlight, size, bubbleHeight);
    m_placement = placement;
    const QRect bubbleRect(placement.bubbleTopLeft, QSize(kBubbleWidth, bubbleHeight));
    m_bubble->setGeometry(bubbleRect);
    m_bubble->show();
    m_bubble->raise();
    // Pointer input inside the highlight goes to what lies beneath; the
    // bubble stays usable where it overlaps the highlight.
    setMask(QRegion(rect()).subtracted(QRegion(*highlight)).united(QRegion(bubbleRect)));
    if (painter) {
        const QPoint offset = pos() - painter->pos();
        painter->setValues(QRectF(*highlight).translated(offset), m_step.color, placement.arrowStart + offset,
                           placement.arrowEnd + offset, bubbleRect.translated(offset));
        // The painter is not hidden along with its sibling, so it has to take over the overlay's
        // visibility explicitly.
        painter->setVisible(isVisible());
    }
}

void AppFeatureGuideOverlay::retranslate() {
    // Everything shown is written again from the step and the current language, so setStep and a
    // language change share this method. It does not size the bubble: callers run relayout
    // afterwards.
    m_icon->setPixmap(appIconPixmap(m_step.icon, 22, m_step.color, devicePixelRatioF()));
    m_title->setText(m_step.title);
    m_description->setText(m_step.description);
    m_progress->setText(
        l10nFormat(this, QStringLiteral("请点击高亮的真实控件继续操作 · {step}/{total}"),
                   {{QStringLiteral("step"), m_stepNumber}, {QStringLiteral("total"), m_stepCount}}));
    m_progress->setFont(buildAppTheme().text.labelSmall.font);
    // Each step brings its own colour, which no selector can know.
    m_progress->setStyleSheet(QStringLiteral("color: %1;").arg(m_step.color.name(QColor::HexArgb)));
    const QString close = appText(this, QStringLiteral("关闭引导"), QStringLiteral("Close guide"));
    m_closeButton->setToolTip(close);
    m_closeButton->setAccessibleName(close);
    const QString back = appText(this, QStringLiteral("上一步"), QStringLiteral("Back"));
    m_backButton->setText(back);
    m_backButton->setAccessibleName(back);
    m_backButton->setVisible(bool(m_onBack));
    // The last step changes only the wording; the button runs m_onNext in either case.
    const QString next = m_isLastStep ? appText(this, QStringLiteral("完成"), QStringLiteral("Done"))
                                      : appText(this, QStringLiteral("下一步"), QStringLiteral("Next"));
    m_nextButton->setText(next);
    m_nextButton->setAccessibleName(next);
    m_bubble->setAccessibleName(m_step.title);
}

// ---- parent, painter and events ----

void AppFeatureGuideOverlay::followParent() {
    QWidget *parent = parentWidget();
    if (m_watchedParent == parent)
        return;
    // The former parent's resizes must no longer set this overlay's geometry.
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = parent;
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    // The painter lives beside the overlay; without a parent it lives inside
    // (and is then clipped to the dimmed part).
    QWidget *painterParent = parent ? parent : this;
    if (!m_painter)
        m_painter = new GuideOutlinePainter(painterParent);
    else
        m_painter->setParent(painterParent);
    // setParent hides a widget even if it was showing, and a new one starts hidden, so the
    // visibility has to be set again along with the place.
    placePainter();
}

void AppFeatureGuideOverlay::placePainter() {
    if (!m_painter)
        return;
    // As a sibling the painter shares the parent's coordinates and takes the overlay's geometry as
    // it is; as a child it starts at the overlay's own origin.
    m_painter->setGeometry(m_painter->parentWidget() == this ? rect() : geometry());
    if (m_painter->parentWidget() != this) {
        // Directly above the overlay.
        const QObjectList &siblings = parentWidget()->children();
        const qsizetype self = siblings.indexOf(this);
        QWidget *above = nullptr;
        // Qt keeps child widgets in stacking order, so the next sibling widget after the overlay
        // is the one right above it. With page, overlay, notice, painter, the notice is found and
        // the painter moves in under it. The painter itself is skipped, as are windows, which are
        // not stacked among the children.
        for (qsizetype i = self + 1; i < siblings.size() && !above; ++i) {
            auto *w = qobject_cast<QWidget *>(siblings.at(i));
            if (w && w != m_painter && !w->isWindow())
                above = w;
        }
        if (above)
            m_painter->stackUnder(above);
        else
            m_painter->raise();
    } else {
        m_painter->raise();
    }
    m_painter->setVisible(isVisible() && m_targetRect.has_value());
}

bool AppFeatureGuideOverlay::event(QEvent *event) {
    // The base class goes first, so its own handling is complete before the painter is moved or
    // anything is laid out.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange) {
        followParent();
        relayout();
    } else if (event->type() == QEvent::ZOrderChange) {
        // Raising or lowering the overlay does not take its sibling along; the painter would end
        // up beneath it or above widgets that should cover it.
        placePainter();
    }
    return handled;
}

void AppFeatureGuideOverlay::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
        retranslate();
        // Words in another language can wrap to more or fewer lines, which changes the bubble's
        // height and so its place.
        relayout();
    }
}

void AppFeatureGuideOverlay::followGeometry(bool rereadTarget) {
    // The painter is placed before the relayout, which works out the outline's offset from the
    // painter's position.
    placePainter();
    relayout();
    if (rereadTarget)
        _readTargetAfterLayout();
}

void AppFeatureGuideOverlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The target may have moved with the window.
    followGeometry(true);
}

void AppFeatureGuideOverlay::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    followGeometry(false);
}

void AppFeatureGuideOverlay::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // measureTarget gives up while the overlay is hidden, so a reading has to be asked for again
    // here.
    followGeometry(true);
}

void AppFeatureGuideOverlay::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // Left alone, the outline and the arrow would stay on the page after the overlay has gone.
    if (m_painter)
        m_painter->hide();
}

// Whatever reaches the overlay itself stays here.
void AppFeatureGuideOverlay::mousePressEvent(QMouseEvent *event) {
    // QWidget's own handler ignores a press, which would then travel on to the parent; the
    // handlers below accept for the same reason.
    event->accept();
}
void AppFeatureGuideOverlay::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
}
void AppFeatureGuideOverlay::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
}
void AppFeatureGuideOverlay::wheelEvent(QWheelEvent *event) {
    event->accept();
}
