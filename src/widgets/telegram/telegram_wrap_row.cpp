/*
 * Keeps a trailing widget beside a leading one while the row is wide enough and otherwise puts it
 * on the next line. The width the leading part needs comes from a callback, so the caller decides
 * what may be squeezed.
 */
#include "widgets/telegram/telegram_wrap_row.h"

#include <QGridLayout>
#include <QResizeEvent>

// `leadNeeds` is called on every resize, so it must not be empty, and what it captures has to
// outlive the row.
TelegramWrapRow::TelegramWrapRow(QWidget *lead, QWidget *trailing, std::function<int()> leadNeeds, int gap,
                                 Qt::Alignment sideAlignment, QWidget *parent)
    : QWidget(parent), m_trailing(trailing), m_leadNeeds(std::move(leadNeeds)), m_gap(gap),
      m_sideAlignment(sideAlignment) {
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(gap);
    m_grid->setVerticalSpacing(gap);
    // The row never widens a narrow panel: the leading part gives way first.
    lead->setMinimumWidth(1);
    m_grid->addWidget(lead, 0, 0);
    m_grid->setColumnStretch(0, 1);
    place(false);
}

// `m_sideAlignment` applies only side by side; on its own line the trailing widget stands at the
// leading edge.
void TelegramWrapRow::place(bool stacked) {
    m_stacked = stacked;
    m_grid->removeWidget(m_trailing);
    if (stacked)
        m_grid->addWidget(m_trailing, 1, 0, Qt::AlignLeading | Qt::AlignTop);
    else
        m_grid->addWidget(m_trailing, 0, 1, m_sideAlignment);
}

void TelegramWrapRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A fixed size is a minimum above the hint.
    const int trailing = qMax(m_trailing->sizeHint().width(), m_trailing->minimumWidth());
    // With 200 for the lead, a gap of 12 and 90 for the trailing part, the row stacks below 302
    // and not at 302 itself.
    const bool stacked = event->size().width() < m_leadNeeds() + m_gap + trailing;
    if (stacked != m_stacked)
        place(stacked);
}
