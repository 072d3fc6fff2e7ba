/*
 * Both calls hand this area to the shared notifier, which decides when changed() goes out.
 */
#include "state/state_area.h"

#include "state/state_notifier.h"

void StateArea::notifyChanged() {
    m_notifier.notify(this);
}

void StateArea::markChanged() {
    m_notifier.markChanged(this);
}
