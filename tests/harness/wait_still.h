#pragma once
// Waits until a window has stopped moving, for a picture of it, instead of
// for a span of time that a loaded machine may overrun.
#include "network_idle.h"
#include "widgets/common/mobile_page_route.h"

#include <QAbstractAnimation>
#include <QTest>
#include <QWidget>

// Every page route under `window` has slid into place (one sliding out is
// gone) and no animation under it that ends is running; then the event loop
// has laid out and painted what that changed. False at the limit.
inline bool waitStill(QWidget *window, int limitMs = 10000) {
    const bool still = QTest::qWaitFor(
        [window] {
            for (const MobilePageRoute *route : window->findChildren<MobilePageRoute *>())
                if (route->x() != 0)
                    return false;
            for (const QAbstractAnimation *animation : window->findChildren<QAbstractAnimation *>())
                if (animation->state() == QAbstractAnimation::Running && animation->loopCount() != -1)
                    return false;
            return true;
        },
        limitMs);
    drainEvents();
    return still;
}
