/*
 * Creates box layouts with margins and spacing zeroed; a non-null owner gets the layout installed,
 * while null gives one to nest.
 */
#include "widgets/common/bare_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

template <typename Layout> Layout *bare(QWidget *owner) {
    auto *layout = new Layout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

QVBoxLayout *makeBareColumn(QWidget *owner) {
    return bare<QVBoxLayout>(owner);
}

QHBoxLayout *makeBareRow(QWidget *owner) {
    return bare<QHBoxLayout>(owner);
}
