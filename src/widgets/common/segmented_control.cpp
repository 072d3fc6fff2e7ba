#include "widgets/common/segmented_control.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

AppSegmentedControl::AppSegmentedControl(Density density, QWidget *parent)
    : QWidget(parent), m_density(density), m_row(new QHBoxLayout(this)), m_group(new QButtonGroup(this)) {
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT segmentChosen(id); });
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

int AppSegmentedControl::addSegment(AppIconGlyph icon, const QString &label, const QString &objectName,
                                    int iconSize) {
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setText(label);
    button->setAccessibleName(label);
    const int index = int(m_segments.size());
    m_group->addButton(button, index);
    m_segments.append(button);
    m_icons.append(icon);
    m_row->addWidget(button);
    connect(button, &QToolButton::toggled, this, [this] { restyle(); });
    restyle();
    return index;
}

void AppSegmentedControl::setSegmentLabel(int index, const QString &label) {
    if (QToolButton *button = segment(index)) {
        button->setText(label);
        button->setAccessibleName(label);
    }
}

void AppSegmentedControl::setCurrentIndex(int index) {
    if (QToolButton *button = segment(index))
        button->setChecked(true);
}

int AppSegmentedControl::currentIndex() const {
    return m_group->checkedId();
}

QToolButton *AppSegmentedControl::segment(int index) const {
    return index >= 0 && index < m_segments.size() ? m_segments[index] : nullptr;
}

int AppSegmentedControl::count() const {
    return int(m_segments.size());
}

void AppSegmentedControl::restyle() {
    const AppTheme &theme = buildAppTheme();
    const QColor outline = QColor::fromRgba(AppColors::outline);
    const QColor fill = QColor::fromRgba(AppColors::secondaryContainer);
    const QColor onFill = QColor::fromRgba(AppColors::onSecondaryContainer);
    const QColor text = QColor::fromRgba(AppColors::onSurface);
    const bool compact = m_density == Density::compact;
    const int height = compact ? 32 : 40;
    const int radius = height / 2;
    for (int i = 0; i < m_segments.size(); ++i) {
        QToolButton *button = m_segments[i];
        const bool first = i == 0;
        const bool last = i == m_segments.size() - 1;
        const bool on = button->isChecked();
        button->setIcon(appIcon(on ? AppIconGlyph::check : m_icons[i], on ? onFill : text));
        if (on)
            button->setIcon(appIcon(m_icons[i], onFill));
        button->setFixedHeight(height);
        button->setStyleSheet(
            QStringLiteral("QToolButton { %1 color: %2; background: %3; border: 1px solid %4; %5 %6"
                           " padding: 0 %7px; }"
                           "QToolButton:hover { background: %8; }"
                           "QToolButton:focus { border-color: %9; }")
                .arg(theme.text.labelLarge.styleSheet(), (on ? onFill : text).name(),
                     on ? fill.name(QColor::HexArgb) : QStringLiteral("transparent"), outline.name(),
                     first ? QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px;").arg(radius)
                           : QStringLiteral("border-left: none;"),
                     last ? QStringLiteral("border-top-right-radius: %1px; border-bottom-right-radius: %1px;").arg(radius)
                          : QString())
                .arg(compact ? 12 : 16)
                .arg(on ? fill.darker(104).name() : QColor(0x16, 0x1D, 0x1D, 14).name(QColor::HexArgb),
                     QColor::fromRgba(AppColors::primary).name()));
    }
}
