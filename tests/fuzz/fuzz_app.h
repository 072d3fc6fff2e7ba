#pragma once

#include "fuzz_entry.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

// The application object of an entry program, made once for all inputs.
inline std::unique_ptr<QCoreApplication> makeFuzzApplication(int &argc, char **argv) {
    if (!kFuzzNeedsGui)
        return std::make_unique<QCoreApplication>(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}
