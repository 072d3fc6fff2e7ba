#include "widgets/common/dismiss_keyboard.h"

#include "widgets/common/app_navigator.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

void setSingleChild(QWidget *host, QWidget *child) {
    auto *layout = qobject_cast<QVBoxLayout *>(host->layout());
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
    if (child)
        layout->addWidget(child);
}

bool isInside(const QWidget *widget, const QWidget *ancestor) {
    return widget == ancestor || ancestor->isAncestorOf(widget);
}

} // namespace

void dismissAppKeyboard() {
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    // The layer the field was on keeps the focus: its keys (Escape) still
    // reach it.
    AppRouteEntry *layer = appRouteEntryOf(focus);
    focus->clearFocus();
    if (layer && layer != focus && layer->isVisible())
        layer->setFocus(Qt::OtherFocusReason);
}

bool _pointerHitsEditableInteraction(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
            qobject_cast<const QMenu *>(w))
            return true;
        if (const auto *text = qobject_cast<const QTextEdit *>(w))
            return !text->isReadOnly() || (text->textInteractionFlags() & Qt::TextSelectableByMouse);
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            return !plain->isReadOnly() || (plain->textInteractionFlags() & Qt::TextSelectableByMouse);
        if (const auto *combo = qobject_cast<const QComboBox *>(w))
            return combo->isEditable();
        // Selectable text keeps the focus its selection needs for copying.
        if (const auto *label = qobject_cast<const QLabel *>(w))
            return label->textInteractionFlags() & Qt::TextSelectableByMouse;
    }
    return false;
}

DismissKeyboard::DismissKeyboard(QWidget *child, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dismissKeyboard"));
    setSingleChild(this, child);
    qApp->installEventFilter(this);
}

DismissKeyboard::~DismissKeyboard() {
    if (qApp)
        qApp->removeEventFilter(this);
}

void DismissKeyboard::setChild(QWidget *child) {
    setSingleChild(this, child);
}

bool DismissKeyboard::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    if (isInside(target, this))
        _handlePointerDown(target, static_cast<QMouseEvent *>(event)->position().toPoint());
    return false; // the click still reaches what is under it
}

void DismissKeyboard::_handlePointerDown(QWidget *target, QPoint at) {
    QWidget *focus = QApplication::focusWidget();
    // A layer holding the focus itself has no keyboard up.
    if (!focus || !focus->hasFocus() || qobject_cast<AppRouteEntry *>(focus))
        return;
    // A press that the widget under the pointer left unused comes here
    // again for each of its parents: judged by that widget every time.
    if (QWidget *under = target->childAt(at))
        target = under;
    if (!_pointerHitsEditableInteraction(target))
        dismissAppKeyboard();
}
