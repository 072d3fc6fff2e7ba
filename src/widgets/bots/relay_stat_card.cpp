/*
 * Stacks a caption label over a figure label on a translucent rounded background that the widget
 * paints itself. The two labels hold the only copy of the text, so value() reads back what is on
 * screen. Both setters also mirror their string into the accessible name or description, which
 * keeps screen readers in step with the display.
 */
#include "widgets/bots/relay_stat_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/bidi_text.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

StatCard::StatCard(const QString &objectName, QWidget *parent) : QWidget(parent) {
    setObjectName(objectName);
    const AppTheme &theme = buildAppTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    // Both children derive their object names from the card's: "x" gives "xLabel" and "xValue".
    m_label = new QLabel(this);
    m_label->setObjectName(objectName + QStringLiteral("Label"));
    m_label->setTextFormat(Qt::PlainText);
    theme.text.labelMedium.applyTo(m_label);
    m_value = new QLabel(this);
    m_value->setObjectName(objectName + QStringLiteral("Value"));
    m_value->setTextFormat(Qt::PlainText);
    theme.text.headlineSmall.withWeight(800).applyTo(m_value);
    // A number has no direction of its own: it keeps to its label's side.
    alignToInterfaceStart(m_label);
    alignToInterfaceStart(m_value);
    column->addWidget(m_label);
    column->addWidget(m_value);
    // Grows sideways with its row but keeps the height that the two labels ask for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatCard::setLabel(const QString &label) {
    m_label->setText(label);
    setAccessibleName(label);
}

void StatCard::setValue(const QString &value) {
    m_value->setText(value);
    setAccessibleDescription(m_value->text());
}

QString StatCard::value() const {
    return m_value->text();
}

void StatCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(AppColors::surfaceContainerHighest, 0.35));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}
