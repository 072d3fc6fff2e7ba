#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class QPushButton;

// The toast view: the text in a dark rounded box; clicks pass through it.
class AppToast : public QWidget {
    Q_OBJECT
public:
    explicit AppToast(const QString &message, QWidget *parent = nullptr);
    QString message() const { return m_message; }
    // Bottom centre of the parent, margins 20 left/right and 28 below.
    void place();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_message;
    class QLabel *m_label;
};

// Shows one toast for 3 seconds at the bottom of the window, replacing the
// one shown. `message` is a text or a caught error; texts that look like
// diagnostics become the generic failure text.
void showAppSnackBar(const QWidget *context, const QString &message);
void showAppSnackBar(const QWidget *context, const std::exception &error);
void showAppSnackBar(const QWidget *context, const std::exception_ptr &error);
// A failure shown by its plain text rather than as the error: the service's
// and the sign-in services' failures show the generic failure text.
void showAppSnackBarAsText(const QWidget *context, const std::exception_ptr &error);
// runTask()'s failure handler that shows the failure as a toast over
// `context`, the task's owner (runTask calls it only while the owner lives).
std::function<void(const std::exception_ptr &)> snackBarOnFailure(const QWidget *context);

// runTask()'s failure handler for actions whose refusals the service words:
// the service's own message for its errors, the generic failure text for
// anything else (its text is a diagnostic).
std::function<void(const std::exception_ptr &)> serviceMessageOrGenericFailure(const QWidget *context);

// The toast on screen, if any.
AppToast *currentAppToast();

inline constexpr std::chrono::milliseconds kAppToastDuration{3000};

// The toast's hide timer; tests inject one to run the clock themselves.
class AppToastTimer {
public:
    virtual ~AppToastTimer() = default; // destruction cancels
    virtual void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) = 0;
};
void setAppToastTimerFactoryForTesting(std::function<std::unique_ptr<AppToastTimer>()> factory);

// An action of a dialog card in the style sheet's `variant` ("text", "filled").
QPushButton *makeAppDialogButton(const QString &text, const QString &objectName, const QString &variant,
                                 QWidget *parent);

// The error dialog with copyable details ("复制并关闭", "关闭"); a tap outside
// does not close it, Escape does. Ends when it closes.
QCoro::Task<> showAppErrorDialog(const QWidget *context, QString details, QString title);

// The short alert titled "无法保存" with "知道了"; a tap outside closes it.
QCoro::Task<> showAppAlertDialog(const QWidget *context, QString text);
QCoro::Task<> showAppAlertDialog(const QWidget *context, std::exception_ptr error);

// A plain two-button question with texts already looked up: the text button
// `cancelLabel` answers false, the filled `confirmLabel` button (with an
// optional leading icon) answers true; a tap outside or Escape is false.
QCoro::Task<bool> showAppConfirmDialog(const QWidget *context, QString title, QString text,
                                       QString cancelLabel, QString confirmLabel, QIcon confirmIcon = {});
