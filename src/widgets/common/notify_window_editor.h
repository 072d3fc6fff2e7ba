#pragma once

#include <QTime>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class AppElidedButton;
class AppSwitchRow;
class QAbstractButton;
class QLabel;

// What the owner shows the notification window editor with.
struct NotifyWindowEditorParams {
    bool allDay = true;
    QTime start = QTime(0, 0);
    QTime end = QTime(0, 0);
    // The switch and the time controls can be used.
    bool enabled = true;
    std::function<void(bool)> onAllDayChanged;
    std::function<void(QTime)> onStartChanged;
    std::function<void(QTime)> onEndChanged;
    // false: rows for a card of list rows; true: for a card with its own padding.
    bool compact = false;
};

// Params over the owner's own window fields: each edit is written to them
// (a window that stops being all day starts as 09:00 to 22:00), then
// `changed` runs. The fields must outlive the editor.
NotifyWindowEditorParams notifyWindowParamsOn(bool &allDay, QTime &start, QTime &end,
                                              std::function<void()> changed);

// Sets a daily notification window: all day, or a start and an end time of
// day. It holds no values of its own: the owner passes them in, is told of
// every change through the callbacks and shows the editor again with
// setParams(). It calls back only in answer to the user, never while
// `enabled` is false; the owner applies the all-day rule itself.
class NotifyWindowEditor : public QWidget {
    Q_OBJECT
public:
    explicit NotifyWindowEditor(NotifyWindowEditorParams params, QWidget *parent = nullptr);

    void setParams(NotifyWindowEditorParams params);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Opens the 24-hour picker at `from`; a confirmed time goes to `callback`.
    void _pick(QTime from, std::function<void(QTime)> callback, QString title);
    QCoro::Task<> pickTask(QTime from, std::function<void(QTime)> callback, QString title);
    void apply();
    void retranslate();

    NotifyWindowEditorParams m_params;
    AppSwitchRow *m_allDayRow;
    QLabel *m_allDayNote;
    QWidget *m_listTimes;
    QAbstractButton *m_startTile;
    QAbstractButton *m_endTile;
    QWidget *m_compactTimes;
    AppElidedButton *m_startButton;
    AppElidedButton *m_endButton;
};
