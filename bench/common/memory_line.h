#pragma once
// Header only and Qt only, so that the floors can use it too.

#include <QByteArray>
#include <QFile>

// VmRSS and VmHWM of this process, in KiB.
inline QByteArray memoryLine() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    QByteArray rss, hwm;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            rss = line.mid(6).trimmed().split(' ').value(0);
        else if (line.startsWith("VmHWM:"))
            hwm = line.mid(6).trimmed().split(' ').value(0);
    }
    return "rss_kb=" + rss + " hwm_kb=" + hwm;
}
