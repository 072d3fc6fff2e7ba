/*
 * Stacks a fixed header, a thin line and a body in one column without gaps. The constructor puts
 * header and line in first, so a body added later lands below them, while actions join the
 * header's own row.
 */
#include "widgets/support/support_pane_frame.h"

#include "widgets/common/bidi_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QFrame *supportDivider(bool vertical, QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setProperty("variant", QStringLiteral("supportDivider"));
    if (vertical)
        frame->setFixedWidth(1);
    else
        frame->setFixedHeight(1);
    return frame;
}

SupportPaneFrame::SupportPaneFrame(QWidget *parent)
    : QWidget(parent), m_header(new QWidget(this)), m_line(supportDivider(false, this)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header->setFixedHeight(60);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 8, 10, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The texts start at the interface's start edge, also the Latin-only
    // ones ("3 users") in right to left.
    m_title = startAlignedLabel(QStringLiteral("supportTitle"), m_header);
    m_subtitle = startAlignedLabel(QStringLiteral("supportMeta"), m_header);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    column->addWidget(m_header);
    column->addWidget(m_line);
}

void SupportPaneFrame::setTitle(const QString &text) {
    m_title->setText(text);
}

void SupportPaneFrame::setSubtitle(const QString &text) {
    m_subtitle->setText(text);
}

// The texts hold the row's stretch, so an action appended here is pushed to the end.
void SupportPaneFrame::addHeaderAction(QWidget *action) {
    m_header->layout()->addWidget(action);
}

// The stretch of 1 gives the body the height that header and line leave, so it starts at y 61
// while they show. A second call adds another body below the first instead of replacing it.
void SupportPaneFrame::setBody(QWidget *body) {
    static_cast<QVBoxLayout *>(layout())->addWidget(body, 1);
}

void SupportPaneFrame::setHeaderShown(bool shown) {
    m_header->setVisible(shown);
    m_line->setVisible(shown);
}
