/*
 * Converts between clock texts and times, and builds a window from two such texts. Text that
 * cannot be read becomes midnight instead of an error.
 */
#include "base/utils/notify_window.h"

#include "base/utils/decimal_integer.h"

namespace {

bool readPart(const QString &part, int low, int high, int *out) {
    const std::optional<qint64> value = parseDecimalInteger(part.trimmed());
    if (!value || *value < low || *value > high)
        return false;
    *out = int(*value);
    return true;
}

} // namespace

QTime parseNotifyClock(const QString &text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    int hour = 0;
    int minute = 0;
    // Parts after the second are ignored, so "08:30:15" gives 08:30, while "24:00" is out of range
    // and gives 00:00.
    if (parts.size() < 2 || !readPart(parts.at(0), 0, 23, &hour) || !readPart(parts.at(1), 0, 59, &minute))
        return QTime(0, 0);
    return QTime(hour, minute);
}

QString formatNotifyClock(const QTime &time) {
    const QTime t = time.isValid() ? time : QTime(0, 0);
    return QStringLiteral("%1:%2")
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

NotifyWindow readNotifyWindow(const QString &start, const QString &end) {
    NotifyWindow window{parseNotifyClock(start), parseNotifyClock(end)};
    // Compared after parsing, so "9:00" and "09:00" count as equal.
    window.allDay = window.start == window.end;
    if (window.allDay)
        window.start = window.end = QTime(0, 0);
    return window;
}
