/*
 * Lays out a title box and a button in a grid and moves the button between two cells as the width
 * changes. Each resize compares the width with what both need side by side, and place() rebuilds
 * the arrangement only when the answer changes.
 */
#include "widgets/telegram/telegram_sources_header.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>

namespace {

// Used both as the grid's spacing and in the width sum of resizeEvent, which have to agree.
constexpr int kGap = 8;

} // namespace

TelegramSourcesHeader::TelegramSourcesHeader(QWidget *titleBox, QLabel *title, QWidget *button,
                                             QWidget *parent)
    : QWidget(parent), m_titleBox(titleBox), m_title(title), m_button(button) {
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(kGap);
    m_grid->setVerticalSpacing(kGap);
    // The header never widens a narrow panel: the title box gives way first.
    m_titleBox->setMinimumWidth(1);
    m_grid->addWidget(m_titleBox, 0, 0);
    place(false);
}

void TelegramSourcesHeader::place(bool stacked) {
    m_stacked = stacked;
    // The button must leave its old cell before it is added to the new one. On the first call,
    // from the constructor, it is in no cell yet and this does nothing.
    m_grid->removeWidget(m_button);
    if (stacked) {
        m_grid->addWidget(m_button, 1, 0, Qt::AlignLeading | Qt::AlignTop);
        m_grid->setColumnStretch(1, 0);
    } else {
        m_grid->addWidget(m_button, 0, 1, Qt::AlignTop);
    }
    m_grid->setColumnStretch(0, 1);
}

void TelegramSourcesHeader::resizeEvent(QResizeEvent *event) {
    // If the longest word needs 120 and the button 100, the limit is 120 + 8 + 100 = 228: at 227
    // the button goes below, at 228 it stays beside.
    QWidget::resizeEvent(event);
    // The title's longest word is as narrow as it can get.
    const int sideBySide = m_title->minimumSizeHint().width() + kGap + m_button->sizeHint().width();
    const bool stacked = event->size().width() < sideBySide;
    if (stacked != m_stacked)
        place(stacked);
}
