/*
 * Lays out a title, an optional second line and a switch, and turns clicks into requests. A click
 * on the row and one on the switch both end in toggleRequested, and neither changes the value
 * here: the owner answers by calling setValue. applyColors styles the two labels at construction
 * and again whenever the row is enabled or disabled.
 */
#include "widgets/common/switch_row.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

AppSwitchRow::AppSwitchRow(const QString &objectName, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(this)), m_subtitle(new QLabel(this)),
      m_switch(new AppSwitch(this)) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_title->setObjectName(objectName + QStringLiteral("Title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_subtitle->setObjectName(objectName + QStringLiteral("Subtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The stretch gives the texts all spare width, which keeps the switch at the end.
    row->addLayout(texts, 1);
    m_switch->setObjectName(objectName + QStringLiteral("Switch"));
    // The owner decides the value: the switch only asks.
    m_switch->setAutoToggle(false);
    connect(m_switch, &AppSwitch::toggleRequested, this, &AppSwitchRow::toggleRequested);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // Needs the layout installed above, since setFlush reaches it through layout().
    setFlush(false);
    applyColors();
}

void AppSwitchRow::setTitle(const QString &title) {
    m_title->setText(title);
    // Screen readers announce the switch by the row's title.
    m_switch->setAccessibleName(title);
}

void AppSwitchRow::setSubtitle(const QString &subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_switch->setAccessibleDescription(subtitle);
}

void AppSwitchRow::setValue(bool on) {
    if (m_switch->isChecked() == on)
        return;
    if (isVisible())
        m_switch->setChecked(on);
    else
        m_switch->setCheckedImmediately(on);
}

bool AppSwitchRow::value() const {
    return m_switch->isChecked();
}

void AppSwitchRow::setFlush(bool flush) {
    if (flush)
        layout()->setContentsMargins(0, 0, 0, 0);
    else
        layout()->setContentsMargins(kListPadding, 10, kListPadding, 10);
}

void AppSwitchRow::mouseReleaseEvent(QMouseEvent *event) {
    // A press keeps the mouse with the row, so the release may come from outside it; dragging off
    // before letting go cancels the click.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint())) {
        event->accept();
        Q_EMIT toggleRequested(!m_switch->isChecked());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AppSwitchRow::changeEvent(QEvent *event) {
    // Also arrives when a parent is enabled or disabled, as isEnabled() follows the parents.
    if (event->type() == QEvent::EnabledChange)
        applyColors();
    QWidget::changeEvent(event);
}

void AppSwitchRow::applyColors() {
    using namespace AppColors;
    const qreal opacity = isEnabled() ? 1.0 : 0.56;
    const AppTheme &theme = buildAppTheme();
    theme.text.titleMedium.withSize(15).withColor(withOpacity(onSurface, opacity)).applyTo(m_title);
    theme.text.bodyMedium.withSize(13).withColor(withOpacity(onSurfaceVariant, opacity)).applyTo(m_subtitle);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
