/*
 * Shows short messages and modal dialogs. The message functions localize their input and meet in
 * _showToast(), which keeps one current toast on the navigator's overlay and falls back to a
 * messenger widget when there is no navigator. The dialog functions build a card, hand it to
 * _showDialog() and stay suspended as coroutines until its route completes; the dialog buttons end
 * that wait by popping the route. The toast state sits in function-local statics without locking,
 * so this code belongs on the GUI thread.
 */
#include "widgets/common/snack_bar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/i18n/snack_bar_message.h"
#include "widgets/i18n/widget_l10n.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// The parent may be null, as it is for the dialogs below: _dialogCard() adopts the buttons
// afterwards.
QPushButton *makeAppDialogButton(const QString &text, const QString &objectName, const QString &variant,
                                 QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setProperty("variant", variant);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

namespace {

class QtToastTimer : public AppToastTimer {
public:
    // Start an object once only: each call adds another connection, so a second start would run
    // the earlier callback as well. _showToast() makes a new timer for each toast.
    void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(onTimeout));
        m_timer.start(interval);
    }

private:
    QTimer m_timer;
};

std::function<std::unique_ptr<AppToastTimer>()> &_timerFactory() {
    // While this is empty, _showToast() uses QtToastTimer.
    static std::function<std::unique_ptr<AppToastTimer>()> factory;
    return factory;
}

// The one current toast of the process and its pending hide timer.
struct CurrentToast {
    // The toast is a child of the overlay and can be destroyed along with it; the guarded pointer
    // then reads null.
    QPointer<AppToast> entry;
    std::unique_ptr<AppToastTimer> timer;
};

CurrentToast &_current() {
    static CurrentToast state;
    return state;
}

// A box shadow as the theme describes it (Flutter-style blur radius).
QGraphicsDropShadowEffect *_shadow(QWidget *owner, QRgb color, qreal dy, qreal blur) {
    auto *effect = new QGraphicsDropShadowEffect(owner);
    effect->setColor(QColor::fromRgba(color));
    effect->setOffset(0, dy);
    effect->setBlurRadius(blur * 1.5); // Qt's radius spreads less than a CSS-style blur
    return effect;
}

// Hidden first: hiding repaints the page under the toast's shadow too,
// which reaches past the toast; deleted at once, only its own box is.
void _removeToast(AppToast *toast) {
    toast->hide();
    delete toast;
}

// Replaces the current toast instead of queueing behind it. The context matters only in the
// fallback, where it is the starting point of the search for a messenger.
void _showToast(const QWidget *context, const QString &text) {
    AppNavigator *navigator = appNavigatorKey().current();
    if (navigator) {
        CurrentToast &state = _current();
        state.timer.reset(); // cancels the pending hide
        if (state.entry)
            _removeToast(state.entry.data());
        auto *toast = new AppToast(text, navigator->overlay());
        state.entry = toast;
        toast->show();
        toast->raise();
        toast->place();
        // Announces the toast to assistive technology, which can read the message from the
        // accessible name set in the constructor.
        QAccessibleEvent announce(toast, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
        state.timer = _timerFactory() ? _timerFactory()() : std::make_unique<QtToastTimer>();
        // The callback holds a guarded pointer because the toast may be gone before the time is
        // up.
        QPointer<AppToast> shown(toast);
        state.timer->start(kAppToastDuration, [shown] {
            CurrentToast &s = _current();
            // A late timer of a replaced toast changes nothing.
            if (!shown || s.entry != shown)
                return;
            _removeToast(shown.data());
            // Only the entry is cleared. The timer is still running this very callback, so
            // destroying it here would pull the function out from under itself; the next toast
            // resets it.
            s.entry = nullptr;
        });
        return;
    }
    AppMessenger *messenger = nullptr;
    // Takes the nearest messenger among the context and its ancestors. The global one is tried
    // only for a null context, so a context with no messenger above it shows nothing.
    for (const QWidget *w = context; w && !messenger; w = w->parentWidget())
        messenger = qobject_cast<AppMessenger *>(const_cast<QWidget *>(w));
    if (!messenger && !context)
        messenger = appMessengerKey().current();
    if (!messenger)
        return;
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(text);
}

// The frame of an alert dialog: title, content and a row of actions.
QWidget *_dialogCard(const QString &title, QWidget *content, const QList<QPushButton *> &actions,
                     const QString &objectName) {
    const AppTheme &theme = buildAppTheme();
    // Has no parent yet: _showDialog() passes it on to the modal entry, or deletes it when there
    // is no navigator.
    auto *card = new QWidget;
    card->setObjectName(objectName);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setObjectName(objectName + QStringLiteral("Title"));
    titleLabel->setWordWrap(true);
    theme.text.headlineSmall.applyTo(titleLabel);
    column->addWidget(titleLabel);
    column->addSpacing(16);
    // Only the content has a stretch factor, so spare height goes to it and not to the title or
    // the buttons.
    column->addWidget(content, 1);
    column->addSpacing(24);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (QPushButton *action : actions) {
        // The card takes ownership here, since the buttons arrive without a parent.
        action->setParent(card);
        row->addWidget(action);
    }
    column->addLayout(row);
    return card;
}

// Wraps text as one HTML paragraph so that a line height can be set: 1.35 becomes 135%. Escaping
// makes markup in the text show literally, and pre-wrap keeps its line breaks and runs of spaces.
QString _richParagraph(const QString &text, qreal lineHeight, const QString &extraCss) {
    // The style and the text go into one arg() call, which substitutes both in a single pass. In
    // separate calls, a "%3" inside the style would be taken for a placeholder.
    return QStringLiteral("<p style=\"line-height:%1%; white-space:pre-wrap; %2\">%3</p>")
        .arg(qRound(lineHeight * 100))
        .arg(extraCss, text.toHtmlEscaped());
}

// Takes over the card. Without a navigator it deletes the card and finishes at once, so to the
// caller this looks like a dialog closed without an answer.
QCoro::Task<> _showDialog(QWidget *card, bool barrierDismissible, AppModalEntry::Geometry geometry) {
    AppNavigator *navigator = appNavigatorKey().current();
    if (!navigator) {
        delete card;
        co_return;
    }
    auto *entry = new AppModalEntry(navigator, card, barrierDismissible, std::move(geometry), 20);
    navigator->insertEntry(entry);
    co_await awaitRouteCompletion(entry->completion());
}

// The standard dialog insets (40 across, 24 down), at least 280 wide.
QRect _dialogRect(const QSize &window, QWidget *card, bool fillWidth) {
    // In a window of 1000 by 700 the room is 920, so a card that asks for 200 gets 280 at x = 360,
    // and its height is capped at 652. In a window 300 wide the room of 220 wins over the minimum
    // of 280.
    const int room = qMax(0, window.width() - 80);
    const int width = fillWidth ? room : qMin(qMax(280, card->sizeHint().width()), room);
    // The width has to be settled first, because wrapped text gets taller as it gets narrower.
    const int wanted = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    const int height = qMin(wanted, qMax(0, window.height() - 48));
    return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

} // namespace

AppToast::AppToast(const QString &message, QWidget *parent)
    : QWidget(parent), m_message(message), m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("appToast"));
    setProperty("appToastLayer", true);
    // Clicks on the toast reach the page beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(message);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    m_label->setObjectName(QStringLiteral("appToastText"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Messages may contain arbitrary characters; plain text keeps Qt from reading them as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(message);
    buildAppTheme().text.bodyMedium.withColor(QColor::fromRgba(AppColors::onInverseSurface)).applyTo(m_label);
    layout->addWidget(m_label);
    // Black at 0x33 of 0xff, or 20 percent, 6 pixels down; the blur of 16 becomes a Qt radius of
    // 24.
    setGraphicsEffect(_shadow(this, 0x33000000, 6, 16));
    if (parent)
        parent->installEventFilter(this);
}

void AppToast::place() {
    QWidget *host = parentWidget();
    if (!host)
        return;
    // In a host 800 wide, a message measuring 200 needs 200 + 16 + 16 + 2 = 234 and lands at x =
    // 283. A host 200 wide leaves room for 160, so the same message wraps.
    const int room = qMax(0, host->width() - 40);
    const QMargins pad = layout()->contentsMargins();
    const int natural = m_label->fontMetrics().horizontalAdvance(m_message) + pad.left() + pad.right() + 2;
    const int width = qMin(room, natural);
    // heightForWidth() is negative when the layout's height does not depend on its width; the size
    // hint stands in then.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    // The bottom edge stays 28 pixels above the host's, so a taller message grows upwards.
    setGeometry((host->width() - width) / 2, host->height() - 28 - height, width, height);
}

// Draws the rounded box only; the child label paints the message over it.
void AppToast::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppColors::inverseSurface));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

bool AppToast::eventFilter(QObject *watched, QEvent *event) {
    // Keeps the toast in place when the window changes size.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void showAppSnackBar(const QWidget *context, const QString &message) {
    _showToast(context, localizeSnackBarMessage(context, message));
}

void showAppSnackBar(const QWidget *context, const std::exception &error) {
    _showToast(context, localizeSnackBarMessage(context, error));
}

void showAppSnackBar(const QWidget *context, const std::exception_ptr &error) {
    _showToast(context, localizeSnackBarMessage(context, error));
}

// Differs from the showAppSnackBar() overload for the same argument only in the function that
// turns the error into text.
void showAppSnackBarAsText(const QWidget *context, const std::exception_ptr &error) {
    _showToast(context, localizeFailureAsText(context, error));
}

// The returned function keeps the bare context pointer, so a non-null context must outlive it.
std::function<void(const std::exception_ptr &)> snackBarOnFailure(const QWidget *context) {
    return [context](const std::exception_ptr &error) { showAppSnackBar(context, error); };
}

// The context must outlive the returned function here too. The error must not be null, since
// rethrowing a null exception_ptr is undefined.
std::function<void(const std::exception_ptr &)> serviceMessageOrGenericFailure(const QWidget *context) {
    return [context](const std::exception_ptr &error) {
        try {
            // Rethrowing is the way to learn the type held in an exception_ptr. A service error is
            // shown by its own message, while other exceptions get one general text that leaves
            // out their details.
            std::rethrow_exception(error);
        } catch (const OstrelApiException &) {
            showAppSnackBar(context, error);
        } catch (...) {
            showAppSnackBar(context, l10n(context, QStringLiteral("操作失败，请稍后重试。")));
        }
    };
}

AppToast *currentAppToast() {
    // Null before the first toast, after the last one has been hidden, and when the overlay took
    // it along.
    return _current().entry.data();
}

void setAppToastTimerFactoryForTesting(std::function<std::unique_ptr<AppToastTimer>()> factory) {
    // Applies from the next toast on; a timer already running stays as it is. An empty function
    // brings back the default timer.
    _timerFactory() = std::move(factory);
}

// The strings are taken by value because the coroutine stays suspended while the dialog is open
// and can outlast the caller's own strings.
QCoro::Task<> showAppErrorDialog(const QWidget *context, QString details, QString title) {
    const AppTheme &theme = buildAppTheme();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("errorDialogDetailsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(420);
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("errorDialogDetails"));
    // The plain details are given here because the label's own text becomes HTML below.
    text->setAccessibleName(details);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = theme.text.bodyMedium.font;
    mono.setFamily(theme.monospaceFamily());
    mono.setPixelSize(12);
    text->setFont(mono);
    text->setTextFormat(Qt::RichText);
    text->setText(
        _richParagraph(details, 1.35, QStringLiteral("color:%1;").arg(theme.text.bodyMedium.color.name())));
    scroll->setWidget(text);
    const QString titleText = l10n(context, title);

    auto *copy =
        makeAppDialogButton(l10n(context, QStringLiteral("复制并关闭")),
                            QStringLiteral("errorDialogCopyButton"), QStringLiteral("text"), nullptr);
    auto *close =
        makeAppDialogButton(l10n(context, QStringLiteral("关闭")), QStringLiteral("errorDialogCloseButton"),
                            QStringLiteral("text"), nullptr);
    QWidget *card = _dialogCard(titleText, scroll, {copy, close}, QStringLiteral("errorDialog"));
    // Copies the details as they came in, not the escaped HTML that the label holds.
    QObject::connect(copy, &QPushButton::clicked, card, [card, details] {
        QGuiApplication::clipboard()->setText(details);
        QPointer<QWidget> guard(card);
        if (guard)
            popAppRoute(guard);
    });
    QObject::connect(close, &QPushButton::clicked, card, [card] { popAppRoute(card); });
    // The barrier does not dismiss this one, and the card fills the available width to give long
    // details room.
    co_await _showDialog(card, false,
                         [](const QSize &window, QWidget *v) { return _dialogRect(window, v, true); });
}

namespace {

// The wrapped message of a short dialog, in the body style. Transparent as
// every label is: the card shows through.
QLabel *_dialogText(const QString &objectName, const QString &text) {
    const AppTheme &theme = buildAppTheme();
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setAccessibleName(text);
    label->setWordWrap(true);
    label->setFont(theme.text.bodyMedium.font);
    label->setTextFormat(Qt::RichText);
    label->setText(
        _richParagraph(text, 1.45, QStringLiteral("color:%1;").arg(theme.text.bodyMedium.color.name())));
    return label;
}

QCoro::Task<> _showAlert(const QWidget *context, QString text) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("alertDialogScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumSize(420, 360);
    QLabel *label = _dialogText(QStringLiteral("alertDialogText"), text);
    scroll->setWidget(label);
    // The one-line width plus 8, at most 420: text measuring 150 gives 158, while text measuring
    // 900 gives 420 and wraps. It becomes the minimum width because a wrapping label would
    // otherwise settle for much less.
    const int natural = qMin(420, label->fontMetrics().horizontalAdvance(text) + 8);
    scroll->setMinimumWidth(qMin(natural, 420));
    auto *ok = makeAppDialogButton(l10n(context, QStringLiteral("知道了")),
                                   QStringLiteral("alertDialogOkButton"), QStringLiteral("filled"), nullptr);
    QWidget *card =
        _dialogCard(l10n(context, QStringLiteral("无法保存")), scroll, {ok}, QStringLiteral("alertDialog"));
    QObject::connect(ok, &QPushButton::clicked, card, [card] { popAppRoute(card); });
    co_await _showDialog(card, true,
                         [](const QSize &window, QWidget *v) { return _dialogRect(window, v, false); });
}

} // namespace

QCoro::Task<> showAppAlertDialog(const QWidget *context, QString message) {
    co_await _showAlert(context, localizeSnackBarMessage(context, message));
}

QCoro::Task<> showAppAlertDialog(const QWidget *context, std::exception_ptr error) {
    co_await _showAlert(context, localizeSnackBarMessage(context, error));
}

QCoro::Task<bool> showAppConfirmDialog(const QWidget *context, QString title, QString text,
                                       QString cancelLabel, QString confirmLabel, QIcon confirmIcon) {
    // Here the label is the content itself, without a scroll area. Its width lies between that of
    // the text on one line, as far as 420 allows, and 420.
    QLabel *label = _dialogText(QStringLiteral("confirmDialogText"), text);
    label->setMinimumWidth(qMin(420, label->fontMetrics().horizontalAdvance(text) + 8));
    label->setMaximumWidth(420);
    auto *cancel = makeAppDialogButton(cancelLabel, QStringLiteral("confirmDialogCancelButton"),
                                       QStringLiteral("text"), nullptr);
    auto *confirm = makeAppDialogButton(confirmLabel, QStringLiteral("confirmDialogConfirmButton"),
                                        QStringLiteral("filled"), nullptr);
    if (!confirmIcon.isNull()) {
        confirm->setIcon(confirmIcon);
        confirm->setIconSize(QSize(18, 18));
    }
    QWidget *card = _dialogCard(title, label, {cancel, confirm}, QStringLiteral("confirmDialog"));
    // Shared by the confirm handler and this coroutine, so it can be read after the wait whatever
    // has become of the card. It starts as false, so an ending other than the confirm button
    // counts as a refusal.
    auto answer = std::make_shared<bool>(false);
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { popAppRoute(card, false); });
    // The answer is stored before the route is popped, so it is already in place even if the pop
    // resumes the waiting coroutine straight away.
    QObject::connect(confirm, &QPushButton::clicked, card, [card, answer] {
        *answer = true;
        popAppRoute(card, true);
    });
    co_await _showDialog(card, true,
                         [](const QSize &window, QWidget *v) { return _dialogRect(window, v, false); });
    const bool result = *answer;
    co_return result;
}
