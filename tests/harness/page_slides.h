#pragma once
// Whether the pages that slide in over a window have come to rest.
#include "widgets/common/mobile_page_route.h"

#include <QWidget>

#include <algorithm>

// Every page that slides in over `window` has come to rest.
inline bool pageSlidesDone(const QWidget *window) {
    const auto routes = window->findChildren<MobilePageRoute *>();
    return std::all_of(routes.begin(), routes.end(), [](const MobilePageRoute *r) { return r->x() == 0; });
}
