/*
 * Unpolishes and polishes a widget again so that style sheet rules are matched afresh.
 */
#include "widgets/common/repolish.h"

#include <QStyle>
#include <QWidget>

void repolish(QWidget *widget) {
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
