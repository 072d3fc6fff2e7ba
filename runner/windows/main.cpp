/*
 * Starts the Windows host and runs its message loop. It prepares the console and COM, passes the
 * command line to the engine project, then opens the main window with a size computed for its
 * monitor. Centring comes after opening because it needs the window's real outer rectangle.
 */
#include <windows.h>

#include <objbase.h>

#include <memory>
#include <optional>

#include "engine_client.h"
#include "host_window.h"
#include "ostrel_engine.h"
#include "utils.h"
#include "window_geometry.h"

namespace {

// Used both to open the window and to pick the monitor for its size, so the DPI and work area
// belong to the screen where it opens.
constexpr LONG kOrigin = 10;

// Gives no value for a null monitor or a failed query; CentreWindow() then leaves the window where
// it is.
std::optional<window_geometry::Rect> WorkAreaOf(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor == nullptr || !::GetMonitorInfoW(monitor, &info))
        return std::nullopt;
    return window_geometry::Rect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

window_geometry::Size InitialWindowSize() {
    HMONITOR monitor = ::MonitorFromPoint(POINT{kOrigin, kOrigin}, MONITOR_DEFAULTTONEAREST);
    return window_geometry::InitialSize(ostrel_get_dpi_for_monitor(monitor), WorkAreaOf(monitor));
}

void CentreWindow(HWND window) {
    if (window == nullptr)
        return;
    const std::optional<window_geometry::Rect> workArea =
        WorkAreaOf(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
    RECT outer{};
    if (!workArea || !::GetWindowRect(window, &outer))
        return;
    const window_geometry::Rect placed =
        window_geometry::Centred(*workArea, {outer.left, outer.top, outer.right, outer.bottom});
    ::SetWindowPos(window, nullptr, placed.left, placed.top, placed.Width(), placed.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int) {
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        AttachDebugConsole();

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project("data");
    project.SetEntryPointArguments(CommandLineArgumentsUtf8());

    auto window = std::make_unique<HostWindow>(project);
    const window_geometry::Size size = InitialWindowSize();
    if (!window->Open(L"Corvella", Win32Window::Point{kOrigin, kOrigin},
                      Win32Window::Size{static_cast<unsigned int>(size.width),
                                        static_cast<unsigned int>(size.height)})) {
        window.reset();
        return EXIT_FAILURE;
    }
    CentreWindow(window->NativeHandle());
    window->SetQuitOnDestroy(true);

    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; comparing with > 0 ends the loop for
    // both.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    ::CoUninitialize();
    window.reset();
    return EXIT_SUCCESS;
}
