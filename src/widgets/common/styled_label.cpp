/*
 * Creates text labels along one path: makeWrappedLabel takes the label that makeStyledLabel has
 * named and styled, then adds wrapping, and the parent given owns it.
 */
#include "widgets/common/styled_label.h"

#include "core/theme/app_theme.h"

#include <QLabel>

QLabel *makeStyledLabel(const QString &objectName, const AppTextStyle &style, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    style.applyTo(label);
    return label;
}

QLabel *makeWrappedLabel(const QString &objectName, const AppTextStyle &style, QWidget *parent) {
    QLabel *label = makeStyledLabel(objectName, style, parent);
    label->setWordWrap(true);
    return label;
}
