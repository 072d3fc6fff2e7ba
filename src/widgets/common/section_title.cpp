/*
 * Builds a word-wrapped label in a bold small title style. The parent passed in owns it, and plain
 * text format makes markup characters in a title show as typed.
 */
#include "widgets/common/section_title.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"

#include <QLabel>

QLabel *makeAppSectionTitle(const QString &objectName, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Lines up with the card's rounded corner rather than its edge.
    label->setContentsMargins(4, 0, 4, 8);
    buildAppTheme()
        .text.titleSmall.withWeight(700)
        .withColor(QColor::fromRgba(AppColors::onSurfaceVariant))
        .applyTo(label);
    return label;
}
