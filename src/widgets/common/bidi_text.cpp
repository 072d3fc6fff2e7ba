#include "widgets/common/bidi_text.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

void applyStart(QLabel *label) {
    const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
    label->setAlignment(vertical | interfaceStart(label->layoutDirection()));
}

// Re-aligns its label when the language turns the page round.
class StartAlignment : public QObject {
public:
    explicit StartAlignment(QLabel *label) : QObject(label) { label->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::LayoutDirectionChange)
            applyStart(static_cast<QLabel *>(watched));
        return false;
    }
};

} // namespace

Qt::LayoutDirection textDirection(const QString &text) {
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

Qt::LayoutDirection shownTextDirection(const QString &text, Qt::LayoutDirection interface) {
    // Right to left, every translated text holds a right-to-left letter, also
    // one that starts with a placeholder or a Latin term, and reads so; a
    // text without any (a handle, a count, Chinese) reads left to right.
    // Left to right, only user content can be right to left: its first
    // strong letter decides.
    if (interface == Qt::RightToLeft) {
        const bool anyRightToLeft = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            const QChar::Direction d = c.direction();
            return d == QChar::DirR || d == QChar::DirAL;
        });
        return anyRightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    }
    return textDirection(text);
}

QRectF visualRectF(Qt::LayoutDirection direction, const QRectF &bounds, const QRectF &logical) {
    if (direction != Qt::RightToLeft)
        return logical;
    return QRectF(2 * bounds.left() + bounds.width() - logical.left() - logical.width(), logical.top(),
                  logical.width(), logical.height());
}

Qt::Alignment interfaceStart(Qt::LayoutDirection direction) {
    return Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

void drawTextAtStart(QPainter &painter, const QRectF &rect, int flags, const QString &text,
                     Qt::LayoutDirection interface) {
    const Qt::LayoutDirection before = painter.layoutDirection();
    painter.setLayoutDirection(textDirection(text));
    painter.drawText(rect, (flags & ~int(Qt::AlignHorizontal_Mask)) | int(interfaceStart(interface)), text);
    painter.setLayoutDirection(before);
}

void alignToInterfaceStart(QLabel *label) {
    applyStart(label);
    new StartAlignment(label);
}

QLabel *startAlignedLabel(const QString &variant, QWidget *parent, const QString &objectName) {
    auto *l = new QLabel(parent);
    l->setProperty("variant", variant);
    if (!objectName.isEmpty())
        l->setObjectName(objectName);
    alignToInterfaceStart(l);
    return l;
}
