/*
 * Prepares a list view for card rows: they are laid out again on resize, and hover moves arrive
 * without a button pressed.
 */
#include "widgets/common/card_list.h"

#include <QListView>

void setUpCardList(QListView *list) {
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setUniformItemSizes(false);
    list->setResizeMode(QListView::Adjust);
    list->setMouseTracking(true);
    list->viewport()->setAutoFillBackground(false);
    list->setAttribute(Qt::WA_TranslucentBackground);
}
