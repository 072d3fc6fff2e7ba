/*
 * Shows an icon and a wrapped text on a rounded background that it paints itself. The message is
 * kept as it was given and refresh derives the shown text from it, so a new message and a locale
 * change both end there, and a language switch starts from the source text again.
 */
#include "widgets/auth/inline_notice.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

InlineNotice::InlineNotice(const QString &message, QWidget *parent)
    : QWidget(parent), m_message(message), m_icon(new QLabel(this)), m_text(new QLabel(this)) {
    setObjectName(QStringLiteral("inlineNotice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    const QColor onContainer = QColor::fromRgba(AppColors::onSecondaryContainer);
    m_icon->setObjectName(QStringLiteral("inlineNoticeIcon"));
    m_icon->setPixmap(appIconPixmap(AppIconGlyph::info, 20, onContainer, devicePixelRatioF()));
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text->setObjectName(QStringLiteral("inlineNoticeText"));
    m_text->setWordWrap(true);
    // Markup in a message is shown literally, not interpreted.
    m_text->setTextFormat(Qt::PlainText);
    buildAppTheme().text.bodyMedium.withColor(onContainer).applyTo(m_text);
    row->addWidget(m_text, 1);
    refresh();
}

void InlineNotice::setMessage(const QString &message) {
    m_message = message;
    refresh();
}

QString InlineNotice::shownText() const {
    return m_text->text();
}

void InlineNotice::refresh() {
    const QString text = localizeAppMessage(this, m_message);
    m_text->setText(text);
    // The widget itself carries the localised text too, so assistive tools read the same words as
    // the label shows.
    setAccessibleName(text);
}

void InlineNotice::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refresh();
    QWidget::changeEvent(event);
}

void InlineNotice::paintEvent(QPaintEvent *) {
    // Only the background is painted here; the icon and the text are child labels, which Qt draws
    // on top.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(AppColors::secondaryContainer, 0.84));
    p.drawRoundedRect(QRectF(rect()), 18, 18);
}
