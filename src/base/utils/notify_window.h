#pragma once

#include <QString>
#include <QTime>

// "HH:MM" texts of the daily notification windows. A window whose start
// equals its end is the whole day, kept as "00:00" to "00:00".

// Hour and minute of an "HH:MM" text; 00:00 for anything that does not read.
QTime parseNotifyClock(const QString &text);
QString formatNotifyClock(const QTime &time);

// A window as its editor holds it, read from its two texts.
struct NotifyWindow {
    QTime start;
    QTime end;
    bool allDay = false;
};
NotifyWindow readNotifyWindow(const QString &start, const QString &end);
