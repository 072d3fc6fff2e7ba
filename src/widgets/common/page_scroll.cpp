/*
 * Builds the skeleton of a settings page: a top part that stays in place, a scroller taking the
 * remaining height, and an empty column for the caller to fill.
 */
#include "widgets/common/page_scroll.h"

#include <QScrollArea>
#include <QVBoxLayout>

QScrollArea *makePageScrollArea(const QString &objectName, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

ScrollingPage makeScrollingPage(QWidget *page, QWidget *top, const QString &scrollName) {
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(top);
    QScrollArea *scroll = makePageScrollArea(scrollName, page);
    outer->addWidget(scroll, 1);
    // Has no parent yet: nothing owns it until the caller passes it to scroll->setWidget().
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(0);
    return {scroll, body, column};
}
