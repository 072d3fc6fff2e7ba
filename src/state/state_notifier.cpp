#include "state/state_notifier.h"

#include "state/state_area.h"

#include <utility>

void StateNotifier::markChanged(StateArea *area) {
    if (!m_muted && !m_changed.contains(area))
        m_changed.append(area);
}

void StateNotifier::notify(StateArea *origin) {
    if (m_muted)
        return;
    markChanged(origin);
    // Taken first: a listener may change state and notify again.
    const QList<QPointer<StateArea>> changed = std::exchange(m_changed, {});
    for (const QPointer<StateArea> &area : changed)
        if (area)
            Q_EMIT area->changed();
    Q_EMIT this->changed();
}
