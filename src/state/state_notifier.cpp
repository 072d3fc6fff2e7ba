/*
 * Collects the changed areas without duplicates, then emits their signals and one closing signal
 * of its own.
 */
#include "state/state_notifier.h"

#include "state/state_area.h"

#include <memory>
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
    // A QPointer turns null when its area is destroyed, also by a listener earlier in this loop.
    for (const QPointer<StateArea> &area : changed)
        if (area)
            Q_EMIT area->changed();
    Q_EMIT this->changed();
}

void StateNotifier::follow(QObject *receiver, std::initializer_list<StateArea *> areas,
                           std::function<void()> refresh) {
    // Shared by all the lambdas: three changed areas set it three times, and the closing signal
    // still refreshes once.
    auto dirty = std::make_shared<bool>(false);
    for (StateArea *area : areas)
        connect(area, &StateArea::changed, receiver, [dirty] { *dirty = true; });
    connect(this, &StateNotifier::changed, receiver, [dirty, refresh = std::move(refresh)] {
        if (std::exchange(*dirty, false))
            refresh();
    });
}
