#pragma once

#include <QObject>

#include <functional>

// How many tasks started by runTask() have not ended yet while their owner
// still lives (a task whose owner is gone may stay suspended for good), of
// the owners `counted` accepts when given. Lets a test wait until the
// background work it started is over.
int runningTasks(const std::function<bool(const QObject *owner)> &counted = {});
