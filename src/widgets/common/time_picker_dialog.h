#pragma once

#include <QString>
#include <QTime>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// A small modal with a 24-hour "HH:mm" field (whatever the system's clock
// setting), "取消" and "确定". Completes with the confirmed time, or none when
// cancelled or dismissed. `title` is shown as it is given.
QCoro::Task<std::optional<QTime>> showAppTimePicker(const QWidget *context, QTime initial, QString title);
