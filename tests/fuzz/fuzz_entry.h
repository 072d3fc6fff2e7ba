#pragma once

#include <QByteArray>

#include <stdexcept>

// One fuzz entry program feeds every input to one reader of outside input.
// A refusal the reader is meant to give is quiet; anything else that
// escapes (another exception, a broken invariant, a sanitizer report) is a
// finding. Each entry defines both of these.
void fuzzInput(const QByteArray &input);
// Whether the reader needs a GUI application (fonts, painting); it runs on
// the offscreen platform.
extern const bool kFuzzNeedsGui;

// A broken invariant.
inline void fuzzCheck(bool condition, const char *what) {
    if (!condition)
        throw std::logic_error(what);
}
