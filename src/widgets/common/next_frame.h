#pragma once

#include <functional>

class QWidget;

// Runs `run` once the window of `widget` has painted its next frame, and at
// once when that window is not on screen (no frame would come). Bound to
// `widget`: nothing runs once it is gone.
void runAfterNextFrame(QWidget *widget, std::function<void()> run);
