#pragma once

#include <QSizePolicy>

// A size policy whose height follows the width given (wrapped text, tiles
// that keep their aspect).
inline QSizePolicy heightForWidthPolicy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical) {
    QSizePolicy policy(horizontal, vertical);
    policy.setHeightForWidth(true);
    return policy;
}
