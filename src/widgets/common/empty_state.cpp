#include "widgets/common/empty_state.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/page_scroll.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The icon drawn in one colour (primary), whatever its own colours.
QPixmap _tinted(const QIcon &icon, int size, const QColor &color, qreal dpr) {
    QPixmap pixmap = icon.pixmap(QSize(size, size), dpr);
    if (pixmap.isNull())
        return pixmap;
    QPainter p(&pixmap);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pixmap.rect(), color);
    return pixmap;
}

// The label's text is given when the block is first shown (see showEvent):
// wrapped rich text is laid out again at every style change, and a block is
// usually built and re-parented a few times before anyone sees it.
QLabel *_text(const QString &text, const AppTextStyle &style, const QString &objectName, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    style.applyTo(label);
    if (style.lineHeight > 0) {
        label->setTextFormat(Qt::RichText);
        label->setProperty(
            "pendingText",
            QStringLiteral("<p align=\"center\" style=\"line-height:%1%; white-space:pre-wrap\">%2</p>")
                .arg(qRound(style.lineHeight * 100))
                .arg(text.toHtmlEscaped()));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setProperty("pendingText", text);
    }
    label->setAccessibleName(text);
    return label;
}

} // namespace

AppEmptyState::AppEmptyState(const QIcon &icon, const QString &title, const QString &message,
                             const QString &actionLabel, std::function<void()> onAction, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("appEmptyState"));
    const AppTheme &theme = buildAppTheme();
    QScrollArea *scroll = makePageScrollArea(QStringLiteral("appEmptyStateScroll"), this);
    // Wrapped labels can make the area ask for a bar while it still lays out;
    // show it only when there really is something to scroll.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll,
            [scroll](int minimum, int maximum) {
                scroll->setVerticalScrollBarPolicy(maximum > minimum ? Qt::ScrollBarAsNeeded
                                                                     : Qt::ScrollBarAlwaysOff);
            });
    scroll->viewport()->setAutoFillBackground(false);
    // Placed by hand, not by a layout: a layout would answer for the
    // block's height for width, and a scroll area has none.

    auto *room = new QWidget;
    room->setAutoFillBackground(false);
    auto *centre = new QVBoxLayout(room);
    centre->setContentsMargins(0, 8, 0, 8);
    centre->addStretch(1);
    auto *column = new QWidget(room);
    column->setObjectName(QStringLiteral("appEmptyStateColumn"));
    column->setMaximumWidth(kMaxWidth);
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);

    auto *iconLabel = new QLabel(column);
    iconLabel->setObjectName(QStringLiteral("appEmptyStateIcon"));
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLabel->setFixedHeight(kIconSize);
    iconLabel->setPixmap(_tinted(icon, kIconSize, QColor::fromRgba(AppColors::primary), devicePixelRatioF()));
    items->addWidget(iconLabel);
    items->addSpacing(12);
    items->addWidget(_text(title, theme.text.titleLarge, QStringLiteral("appEmptyStateTitle"), column));
    items->addSpacing(8);
    items->addWidget(_text(message, theme.text.bodyMedium, QStringLiteral("appEmptyStateMessage"), column));
    if (!actionLabel.isEmpty() && onAction) {
        items->addSpacing(12);
        m_action = new QPushButton(actionLabel, column);
        m_action->setObjectName(QStringLiteral("appEmptyStateAction"));
        m_action->setAccessibleName(actionLabel);
        m_action->setProperty("variant", QStringLiteral("tonal"));
        m_action->setCursor(Qt::PointingHandCursor);
        connect(m_action, &QPushButton::clicked, this, [onAction] { onAction(); });
        items->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    // Stretches on both sides rather than an alignment: an aligned widget gets
    // its hint width and its wrapped labels lose their height for width.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    centre->addLayout(row);
    centre->addStretch(1);
    scroll->setWidget(room);
    room->setObjectName(QStringLiteral("appEmptyStateRoom"));
    m_room = room;
    m_scroll = scroll;
    room->installEventFilter(this);
}

QSize AppEmptyState::sizeHint() const {
    const QSize content = m_room->sizeHint();
    const int width = this->width() > 0 ? this->width() : content.width();
    return {content.width(), m_room->hasHeightForWidth() ? m_room->heightForWidth(width) : content.height()};
}

int AppEmptyState::heightForWidth(int width) const {
    return m_room->hasHeightForWidth() ? m_room->heightForWidth(width) : m_room->sizeHint().height();
}

QSize AppEmptyState::minimumSizeHint() const {
    return m_scroll->minimumSizeHint();
}

void AppEmptyState::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
    // The wrapped texts' height follows the width.
    if (event->oldSize().width() != width())
        updateGeometry();
}

bool AppEmptyState::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_room && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // The area hears of its content's new hint only through its own
        // layout request; without it the content keeps its old height and
        // squeezes the texts that arrived.
        QCoreApplication::postEvent(m_scroll, new QEvent(QEvent::LayoutRequest));
    }
    return QWidget::eventFilter(watched, event);
}

void AppEmptyState::showEvent(QShowEvent *event) {
    if (!m_textsShown) {
        m_textsShown = true;
        for (QLabel *label : findChildren<QLabel *>()) {
            const QVariant pending = label->property("pendingText");
            if (pending.isValid()) {
                label->setText(pending.toString());
                label->setProperty("pendingText", QVariant());
            }
        }
    }
    QWidget::showEvent(event);
}
