/*
 * Keeps a row of checkable tool buttons in an exclusive group whose ids equal their positions in
 * the parallel segment and icon lists. Toggles run restyle(), which refreshes the end properties
 * and icons; resizes and label changes run fitLabels(), which picks one shape for the whole row
 * and then realigns the overlay widgets through placeLabels(). Segments are appended and not
 * removed or reordered, and the lookups by index depend on that.
 */
#include "widgets/common/segmented_control.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/repolish.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <algorithm>

AppSegmentedControl::AppSegmentedControl(Density density, QWidget *parent)
    : QWidget(parent), m_density(density), m_row(new QHBoxLayout(this)), m_group(new QButtonGroup(this)) {
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_group->setExclusive(true);
    // idClicked fires for clicks but not for setChecked(), so setCurrentIndex() moves the choice
    // without emitting segmentChosen.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT segmentChosen(id); });
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The application style sheet draws the segments by density and by the
    // properties restyle() sets.
    setProperty("density",
                density == Density::compact ? QStringLiteral("compact") : QStringLiteral("regular"));
}

int AppSegmentedControl::addSegment(AppIconGlyph icon, const QString &label, const QString &objectName,
                                    int iconSize) {
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Segments share any width beyond their labels' instead of leaving gaps.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setText(label);
    button->setAccessibleName(label);
    // Read before the append, so the same number serves as the group id and as the list position
    // segment() looks up.
    const int index = int(m_segments.size());
    m_group->addButton(button, index);
    m_segments.append(button);
    m_icons.append(icon);
    m_row->addWidget(button);
    connect(button, &QToolButton::toggled, this, [this] { restyle(); });
    // Goes over the whole row, not just the new button: the segment that was last until now has to
    // give up its end property.
    restyle();
    return index;
}

void AppSegmentedControl::setSegmentLabel(int index, const QString &label) {
    if (QToolButton *button = segment(index)) {
        button->setText(label);
        button->setAccessibleName(label);
        // The new text changes the width sizeHint() reports, so the parent layout is told.
        // fitLabels() then refits at the present width, in case no resize follows.
        updateGeometry();
        fitLabels();
    }
}

void AppSegmentedControl::setCurrentIndex(int index) {
    if (QToolButton *button = segment(index))
        button->setChecked(true);
}

int AppSegmentedControl::currentIndex() const {
    // This is -1 while nothing is checked, as after adding segments and before one is chosen.
    return m_group->checkedId();
}

void AppSegmentedControl::setMarkChosenOnly(bool on) {
    m_markChosenOnly = on;
    // Clearing the property makes restyle() treat the icons as stale; it would otherwise skip
    // buttons whose checked state has not changed.
    for (QToolButton *button : m_segments)
        button->setProperty("segmentIconOn", QVariant());
    restyle();
}

QToolButton *AppSegmentedControl::segment(int index) const {
    return index >= 0 && index < m_segments.size() ? m_segments[index] : nullptr;
}

// Returns null for an index out of range. The overlay is a child of its button, so it goes with
// the button; the list is first padded with nulls so that it can be indexed like m_segments.
QWidget *AppSegmentedControl::segmentLabel(int index) {
    QToolButton *button = segment(index);
    if (!button)
        return nullptr;
    while (m_labels.size() < m_segments.size())
        m_labels.append(nullptr);
    if (!m_labels[index]) {
        auto *label = new QWidget(button);
        label->setObjectName(button->objectName() + QStringLiteral("Label"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAttribute(Qt::WA_NoSystemBackground);
        m_labels[index] = label;
        // The overlay's place depends on the button's own rectangle, which the row layout may
        // change later, so the button's resizes are watched.
        button->installEventFilter(this);
        placeLabels();
    }
    return m_labels[index];
}

bool AppSegmentedControl::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && m_segments.contains(watched))
        placeLabels();
    return QWidget::eventFilter(watched, event);
}

void AppSegmentedControl::placeLabels() {
    // As the style lays a tool button's label out: the icon and 4 px at the
    // start of the padded contents, the words after them.
    const int padding = m_density == Density::compact ? 8 : 16;
    for (int i = 0; i < m_labels.size(); ++i) {
        QWidget *label = m_labels[i];
        if (!label)
            continue;
        QToolButton *button = m_segments[i];
        const int pad = button->property("segmentTight").toBool() ? kTightPadding : padding;
        const QRect contents = button->rect().adjusted(1 + pad, 0, -1 - pad, 0);
        const bool icon = button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
        // For a regular button 100 wide with an 18 pixel icon, the contents run from 17 to 82, the
        // words start at 17 + 18 + 4 = 39, and at most 83 - 39 = 44 pixels are left for them.
        const int start = contents.left() + (icon ? button->iconSize().width() + 4 : 0);
        const QFontMetrics metrics = button->fontMetrics();
        const int width = std::min(metrics.horizontalAdvance(button->text()), contents.right() + 1 - start);
        const int height = metrics.height();
        const QRect logical(start, (button->height() - height) / 2, std::max(0, width), height);
        // The rectangle is worked out left to right; visualRect() mirrors it within the button
        // when the layout runs right to left.
        label->setGeometry(QStyle::visualRect(button->layoutDirection(), button->rect(), logical));
        label->setVisible(button->toolButtonStyle() != Qt::ToolButtonIconOnly);
    }
}

int AppSegmentedControl::count() const {
    return int(m_segments.size());
}

QSize AppSegmentedControl::sizeHint() const {
    return widthFor(Qt::ToolButtonTextBesideIcon);
}

QSize AppSegmentedControl::widthFor(Qt::ToolButtonStyle shape) const {
    // Measured as QToolButton measures its label, whatever the segment shows
    // now, so that dropping the icons or labels does not change it; and with
    // the full padding, so that a layout that gave the tight width gives the
    // whole width back once there is room.
    const int padding = m_density == Density::compact ? 8 : 16;
    // fitLabels() gives the whole row the same value, so the first button speaks for the others.
    const bool tight = !m_segments.isEmpty() && m_segments.first()->property("segmentTight").toBool();
    // Adds back the padding that the tight style leaves out of the measurement: three regular
    // segments get 3 * 2 * (16 - 4) = 72 pixels.
    QSize size(tight ? int(m_segments.size()) * 2 * (padding - kTightPadding) : 0, 0);
    for (QToolButton *button : m_segments) {
        QStyleOptionToolButton option;
        option.initFrom(button);
        option.toolButtonStyle = shape;
        option.text = button->text();
        option.iconSize = button->iconSize();
        const QFontMetrics metrics = button->fontMetrics();
        const QSize text = metrics.size(Qt::TextShowMnemonic, option.text);
        const int icon = shape == Qt::ToolButtonTextBesideIcon ? option.iconSize.width() + 4 : 0;
        const QSize contents(icon + text.width() + 2 * metrics.horizontalAdvance(u' '),
                             std::max(option.iconSize.height(), text.height()));
        const QSize hint =
            button->style()->sizeFromContents(QStyle::CT_ToolButton, &option, contents, button);
        size.rwidth() += hint.width();
        // The height is the button's actual one, which restyle() fixes at 32 or 40, and not the
        // style's hint.
        size.setHeight(std::max(size.height(), button->height()));
    }
    return size;
}

QSize AppSegmentedControl::minimumSizeHint() const {
    // A minimum width of zero lets a parent layout squeeze the control below its labels;
    // fitLabels() then adapts the segments.
    return QSize(0, sizeHint().height());
}

void AppSegmentedControl::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        // The left and right ends swap with the direction, and the overlays have to be mirrored
        // along with them.
        restyle();
        placeLabels();
    }
}

void AppSegmentedControl::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitLabels();
}

void AppSegmentedControl::fitLabels() {
    // Qt would cut the labels to a few letters each. The words matter more
    // than the icons, so the icons go first, then some of the padding; icons
    // alone only when even the bare, tightly padded words do not fit.
    const int padding = m_density == Density::compact ? 8 : 16;
    const int spare = int(m_segments.size()) * 2 * (padding - kTightPadding);
    // Three regular segments with 18 pixel icons might have full = 300, words = 234 and spare =
    // 72. They show icons and words from 300 up, words from 234, tightly padded words from 162,
    // and icons alone below that.
    const int full = sizeHint().width();
    const int words = widthFor(Qt::ToolButtonTextOnly).width();
    Qt::ToolButtonStyle shape = Qt::ToolButtonIconOnly;
    bool tight = false;
    if (width() >= full) {
        shape = Qt::ToolButtonTextBesideIcon;
    } else if (width() >= words) {
        shape = Qt::ToolButtonTextOnly;
    } else if (width() >= words - spare) {
        shape = Qt::ToolButtonTextOnly;
        tight = true;
    }
    for (QToolButton *button : m_segments) {
        button->setToolButtonStyle(shape);
        // An icon-only segment offers its words as a tooltip; the empty string removes it once the
        // words are visible again.
        button->setToolTip(shape == Qt::ToolButtonIconOnly ? button->text() : QString());
        // fitLabels() runs on every resize, so the style is reapplied only when the padding really
        // changes.
        if (button->property("segmentTight").toBool() != tight) {
            button->setProperty("segmentTight", tight);
            repolish(button);
        }
    }
    placeLabels();
}

// Brings the segments in line with their position, the layout direction and their checked state.
// Stored properties are compared first because this runs often: choosing another segment toggles
// two buttons and so calls it twice.
void AppSegmentedControl::restyle() {
    const QColor onFill = QColor::fromRgba(AppColors::onSecondaryContainer);
    const QColor text = QColor::fromRgba(AppColors::onSurface);
    const int height = m_density == Density::compact ? 32 : 40;
    for (int i = 0; i < m_segments.size(); ++i) {
        QToolButton *button = m_segments[i];
        // Style sheet borders are not mirrored: the ends are the visual ones.
        const bool first = i == 0;
        const bool last = i == m_segments.size() - 1;
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        // With three segments laid out right to left, index 0 is the right end and index 2 the
        // left end.
        const bool leftEnd = rightToLeft ? last : first;
        const bool rightEnd = rightToLeft ? first : last;
        if (button->property("segmentLeftEnd").toBool() != leftEnd ||
            button->property("segmentRightEnd").toBool() != rightEnd) {
            button->setProperty("segmentLeftEnd", leftEnd);
            button->setProperty("segmentRightEnd", rightEnd);
            repolish(button);
        }
        const bool on = button->isChecked();
        // An unset property reads as false, just like an unchecked button. Without the isNull()
        // test a new unchecked segment would get no icon here.
        if (button->property("segmentIconOn").isNull() || button->property("segmentIconOn").toBool() != on) {
            button->setProperty("segmentIconOn", on);
            button->setIcon(m_markChosenOnly && !on ? QIcon() : appIcon(m_icons[i], on ? onFill : text));
        }
        button->setFixedHeight(height);
    }
}
