/*
 * Stacks a title over a message in a scrolling pane. The constructor builds both labels once and
 * setTexts only changes their words, so it can be called again whenever the reason for the
 * emptiness changes. The getters read back from the labels, which hold the only copy of the texts.
 */
#include "widgets/support/support_pane_empty.h"

#include <QLabel>
#include <QVBoxLayout>

SupportPaneEmpty::SupportPaneEmpty(const QString &objectName, QWidget *parent) : QScrollArea(parent) {
    setObjectName(objectName);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(this);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    // This stretch and the equal one after the message share the spare height, which puts the
    // texts in the middle; once wrapped text outgrows the pane there is none left and the area
    // scrolls.
    column->addStretch(1);
    m_title = new QLabel(content);
    m_title->setObjectName(objectName + QStringLiteral("Title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setProperty("variant", QStringLiteral("supportEmptyTitle"));
    m_message = new QLabel(content);
    m_message->setObjectName(objectName + QStringLiteral("Message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setProperty("variant", QStringLiteral("supportEmptyMessage"));
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addStretch(1);
    setWidget(content);
}

void SupportPaneEmpty::setTexts(const QString &title, const QString &message) {
    if (m_title->text() != title)
        m_title->setText(title);
    if (m_message->text() != message)
        m_message->setText(message);
    setAccessibleName(title);
}

QString SupportPaneEmpty::title() const {
    return m_title->text();
}

QString SupportPaneEmpty::message() const {
    return m_message->text();
}
