/*
 * Keeps route layers as full-size child widgets over a home page, and separately a snack bar over
 * a content widget. The order of the navigator's children is the stacking order, so its last
 * visible entry is the top layer, which Escape and focus handling rely on. insertEntry() pushes a
 * layer; closing or destroying it stores a value in a shared completion, whose signal follows from
 * the event loop and resumes awaitRouteCompletion().
 */
#include "widgets/common/app_navigator.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

#include <QCoro/QCoroSignal>

namespace {

// The navigator's home and the messenger's content: one child under all
// others that fills its host; the one it replaces goes.
void replaceBottomChild(QWidget *host, QPointer<QWidget> &slot, QWidget *child) {
    // Deletion is deferred, so a child can be replaced from within one of its own handlers.
    if (slot)
        slot->deleteLater();
    slot = child;
    if (child) {
        // A child made under its host keeps its parent: setting it again
        // would polish the whole tree once more.
        if (child->parentWidget() != host)
            child->setParent(host);
        child->setGeometry(host->rect());
        child->lower();
        child->show();
    }
}

} // namespace

AppGlobalKey<AppNavigator> &appNavigatorKey() {
    // Created on first use. The key holds a QPointer, so current() turns null by itself once the
    // attached object is destroyed.
    static AppGlobalKey<AppNavigator> key;
    return key;
}

AppGlobalKey<AppMessenger> &appMessengerKey() {
    static AppGlobalKey<AppMessenger> key;
    return key;
}

void AppRouteCompletion::complete(const QVariant &value) {
    // The first value wins: after close(5), the destructor's empty completion changes nothing.
    if (m_completed)
        return;
    m_completed = true;
    m_value = value;
    // Queued: the awaiting coroutine resumes from the event loop, never from
    // inside the close handler or a destructor.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Set before the signal goes out, so code that the signal runs already sees
            // hasEmitted() as true.
            m_emitted = true;
            Q_EMIT done();
        },
        Qt::QueuedConnection);
}

// The shared pointer is taken by value, so the coroutine's frame keeps the completion alive after
// the entry that created it is gone.
QCoro::Task<QVariant> awaitRouteCompletion(std::shared_ptr<AppRouteCompletion> completion) {
    // complete() emits from the event loop, so a route closed in this turn is
    // still awaited through the signal; one whose signal went out is not.
    if (!completion->hasEmitted())
        co_await qCoro(completion.get(), &AppRouteCompletion::done);
    co_return completion->value();
}

AppRouteEntry::AppRouteEntry(AppNavigator *navigator)
    : QWidget(navigator), m_completion(std::make_shared<AppRouteCompletion>()) {}

AppRouteEntry::~AppRouteEntry() {
    // Covers an entry destroyed without close(), for instance along with its navigator: the waiter
    // gets an invalid value instead of hanging.
    m_completion->complete({});
}

void AppRouteEntry::close(const QVariant &value) {
    m_completion->complete(value);
    // Must be read before hide(), which itself moves the focus away.
    const QWidget *focus = QApplication::focusWidget();
    const bool focused = focus && (focus == this || isAncestorOf(focus));
    // Deletion comes later, but entries() lists visible layers only, so hiding already takes this
    // one off the stack before returnFocus() looks for the new top.
    hide();
    auto *navigator = qobject_cast<AppNavigator *>(parentWidget());
    deleteLater();
    if (!navigator)
        return;
    // Hiding hands the focus to the next widget in the chain, which may sit
    // under every layer: the layer below takes it, so that Escape closes it.
    if (focused || !QApplication::focusWidget())
        navigator->returnFocus(m_focusBefore);
    QMetaObject::invokeMethod(navigator, &AppNavigator::layersChanged, Qt::QueuedConnection);
}

void AppRouteEntry::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Cancel)) {
        close({});
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppRouteEntry::relayout() {
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}

AppNavigator::AppNavigator(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appNavigator"));
}

void AppNavigator::setHome(QWidget *home) {
    // Without this check, setting the current home again would schedule the page for deletion
    // while it is still in use.
    if (m_home == home)
        return;
    replaceBottomChild(this, m_home, home);
}

void AppNavigator::insertEntry(AppRouteEntry *entry) {
    // Recorded before the entry takes the focus below; otherwise it would remember itself.
    entry->m_focusBefore = QApplication::focusWidget();
    entry->setParent(this);
    entry->relayout();
    entry->show();
    entry->raise();
    // Toasts stay above every route.
    for (QObject *child : children())
        if (auto *w = qobject_cast<QWidget *>(child); w && w->property("appToastLayer").toBool())
            w->raise();
    entry->setFocus(Qt::OtherFocusReason);
    Q_EMIT layersChanged();
}

void AppNavigator::returnFocus(QWidget *before) {
    const QList<AppRouteEntry *> open = entries();
    QWidget *top = open.isEmpty() ? m_home.data() : open.last();
    if (!top)
        return;
    // The old widget gets the focus back only if it sits on the layer now on top. If a lower layer
    // closes while another stays open above it, a button on the home page is refused and the open
    // layer takes the focus. With no layer left and no usable widget, the focus stays where it is.
    if (before && (before == top || top->isAncestorOf(before)) && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
    else if (!open.isEmpty())
        top->setFocus(Qt::OtherFocusReason);
}

void AppNavigator::keyPressEvent(QKeyEvent *event) {
    const QList<AppRouteEntry *> open = entries();
    if (event->matches(QKeySequence::Cancel) && !open.isEmpty()) {
        open.last()->close({});
        return;
    }
    QWidget::keyPressEvent(event);
}

QList<AppRouteEntry *> AppNavigator::entries() const {
    QList<AppRouteEntry *> out;
    // raise() moves a widget to the end of the child list, so the result runs from bottom to top.
    // isVisible() is also false while an ancestor is hidden, so a hidden navigator reports no
    // entries.
    for (QObject *child : children())
        if (auto *entry = qobject_cast<AppRouteEntry *>(child); entry && entry->isVisible())
            out.append(entry);
    return out;
}

void AppNavigator::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_home)
        m_home->setGeometry(rect());
    for (QObject *child : children())
        if (auto *entry = qobject_cast<AppRouteEntry *>(child))
            entry->relayout();
}

AppRouteEntry *appRouteEntryOf(const QWidget *view) {
    // The walk starts at the view itself, so an entry passed in finds itself; with nested entries
    // the innermost one wins.
    for (QWidget *w = const_cast<QWidget *>(view); w; w = w->parentWidget())
        if (auto *entry = qobject_cast<AppRouteEntry *>(w))
            return entry;
    return nullptr;
}

bool popAppRoute(const QWidget *view, const QVariant &result) {
    AppRouteEntry *entry = appRouteEntryOf(view);
    if (!entry)
        return false;
    entry->close(result);
    return true;
}

AppMessenger::AppMessenger(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appMessenger"));
}

void AppMessenger::setContent(QWidget *content) {
    replaceBottomChild(this, m_content, content);
}

void AppMessenger::showSnackBar(const QString &text, int durationMs) {
    using namespace AppColors;
    hideCurrentSnackBar();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appSnackBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 14, 16, 14);
    auto *label = new QLabel(text, bar);
    label->setWordWrap(true);
    buildAppTheme().text.bodyMedium.withColor(QColor::fromRgba(onInverseSurface)).applyTo(label);
    layout->addWidget(label);
    bar->setAccessibleName(text);
    m_snackBar = bar;
    placeSnackBar();
    bar->show();
    bar->raise();
    // An old timer must not remove a newer bar. If A is shown at 0 ms and B at 3000 ms, both for
    // 4000 ms, A's timer finds B current and does nothing, and B goes at 7000 ms.
    QPointer<QWidget> guard(bar);
    QTimer::singleShot(durationMs, this, [this, guard] {
        if (guard && guard == m_snackBar)
            hideCurrentSnackBar();
    });
}

void AppMessenger::hideCurrentSnackBar() {
    if (m_snackBar)
        m_snackBar->deleteLater();
    // Cleared at once because the bar lives on until the event loop deletes it, and
    // placeSnackBar() must not lay it out meanwhile.
    m_snackBar = nullptr;
}

void AppMessenger::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
    placeSnackBar();
}

void AppMessenger::placeSnackBar() {
    if (!m_snackBar)
        return;
    const int width = qMax(0, this->width() - 32);
    // The width is fixed first because the wrapped text decides the height. In a 400 by 600 area
    // the bar is 368 wide, and one 48 high starts at y = 536.
    const int height = m_snackBar->heightForWidth(width) > 0 ? m_snackBar->heightForWidth(width)
                                                             : m_snackBar->sizeHint().height();
    m_snackBar->setGeometry(16, this->height() - 16 - height, width, height);
}
