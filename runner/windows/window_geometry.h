// Size and centring of the main window, free of Win32 types so that a
// native unit test compiles the same arithmetic as the host.
#ifndef RUNNER_WINDOW_GEOMETRY_H_
#define RUNNER_WINDOW_GEOMETRY_H_

#include <algorithm>
#include <optional>

namespace window_geometry {

inline constexpr int kMaxWidth = 1280;
inline constexpr int kMaxHeight = 840;
inline constexpr int kWorkAreaMargin = 24;
inline constexpr int kFallbackWorkWidth = 1920;
inline constexpr int kFallbackWorkHeight = 1080;
inline constexpr int kBaseDpi = 96;

struct Size {
    int width;
    int height;
    friend bool operator==(const Size &, const Size &) = default;
};

struct Rect {
    long left;
    long top;
    long right;
    long bottom;
    long Width() const { return right - left; }
    long Height() const { return bottom - top; }
    friend bool operator==(const Rect &, const Rect &) = default;
};

// Scale by which Open multiplies logical pixels; not limited below.
inline double OpenScale(unsigned dpi) {
    return static_cast<double>(dpi) / kBaseDpi;
}

// Logical pixels to physical ones, cut towards zero.
inline int ToPhysical(int logical, double scale) {
    return static_cast<int>(logical * scale);
}

inline int FitDimension(long work, double scale, int cap) {
    const long extent = std::max(1L, work);
    const long logical = static_cast<long>(extent / scale);
    // The floor of 1 applies after the margin, so a tiny work area can
    // never give a zero or negative window.
    return static_cast<int>(std::min<long>(cap, std::max(1L, logical - kWorkAreaMargin)));
}

// Logical size of the main window for a monitor's DPI and work area
// (absent when the monitor could not be queried).
inline Size InitialSize(unsigned dpi, const std::optional<Rect> &workArea) {
    const double scale = std::max(1.0, OpenScale(dpi));
    const long w = workArea ? workArea->Width() : kFallbackWorkWidth;
    const long h = workArea ? workArea->Height() : kFallbackWorkHeight;
    return {FitDimension(w, scale, kMaxWidth), FitDimension(h, scale, kMaxHeight)};
}

// Where the window goes: no larger than the work area, centred in it.
inline Rect Centred(const Rect &workArea, const Rect &window) {
    const long width = std::min(window.Width(), workArea.Width());
    const long height = std::min(window.Height(), workArea.Height());
    const long left = workArea.left + std::max(0L, (workArea.Width() - width) / 2);
    const long top = workArea.top + std::max(0L, (workArea.Height() - height) / 2);
    return {left, top, left + width, top + height};
}

} // namespace window_geometry

#endif // RUNNER_WINDOW_GEOMETRY_H_
