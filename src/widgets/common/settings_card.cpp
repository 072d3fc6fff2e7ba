#include "widgets/common/settings_card.h"

#include "core/theme/app_colors.h"

#include <QFrame>
#include <QVBoxLayout>

QFrame *makeSettingsCard(const QString &objectName, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 16px; }")
            .arg(objectName, QColor::fromRgba(AppColors::outlineVariant).name()));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    return card;
}

QFrame *makeSettingsDivider(int indent, QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; margin-left: %2px; }")
                            .arg(AppColors::withOpacity(AppColors::outlineVariant, 0.8).name(QColor::HexArgb))
                            .arg(indent));
    return line;
}
