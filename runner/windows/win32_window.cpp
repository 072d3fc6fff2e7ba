/*
 * Wraps one native top-level window in a C++ object and routes its messages to that object's
 * virtual handler. Open creates the window, WindowProcedure ties handle and object together at
 * WM_NCCREATE, and later messages go to HandleMessage, which derived classes can override.
 * AttachContent supplies the child window that WM_SIZE then resizes and WM_ACTIVATE focuses. The
 * window class and the two static members are shared by the instances without a lock, so these
 * belong on one thread.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include "ostrel_engine.h"
#include "resources/resource.h"
#include "window_geometry.h"

namespace {

constexpr wchar_t kWindowClassName[] = L"RUNNER_WIN32_WINDOW";
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers lack the name.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

using EnableNonClientDpiScalingFunction = BOOL(WINAPI *)(HWND);

// Lets the title bar and frame follow DPI changes on systems where the
// manifest alone does not.
void EnableFrameDpiScaling(HWND window) {
    HMODULE user32 = ::LoadLibraryW(L"User32.dll");
    if (user32 == nullptr)
        return;
    // Looked up at run time, because a program linked directly to this function could not start on
    // a Windows version that lacks it. Where it is missing, the call is skipped.
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
        reinterpret_cast<void *>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable != nullptr)
        enable(window);
    ::FreeLibrary(user32);
}

} // namespace

int Win32Window::liveWindows_ = 0;
bool Win32Window::classRegistered_ = false;

void ApplyTitleBarTheme(HWND window) {
    DWORD light = 0;
    DWORD size = sizeof(light);
    // If the value cannot be read, for example because it was never written, the title bar keeps
    // its current look. A stored 0 means dark, any other number light.
    if (::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr,
                       &light, &size) != ERROR_SUCCESS) {
        return;
    }
    BOOL dark = light == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

Win32Window::Win32Window() {
    ++liveWindows_;
}

Win32Window::~Win32Window() {
    // Lowered before Teardown, which tests the count for zero. The derived part of the object is
    // already gone here, so Teardown reaches only this class's empty BeforeDestroy; a derived
    // class that needs its own cleanup must call Teardown earlier.
    --liveWindows_;
    Teardown();
}

bool Win32Window::Open(const std::wstring &title, const Point &origin, const Size &size) {
    // Opening again replaces the earlier window. This object is itself counted in liveWindows_, so
    // the shared class stays registered through this call.
    Teardown();

    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!classRegistered_) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = Win32Window::WindowProcedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hbrBackground = nullptr;
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kWindowClassName;
        ::RegisterClassW(&windowClass);
        classRegistered_ = true;
    }

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // At 144 DPI the scale is 1.5, so a logical size of 1280 by 840 becomes 1920 by 1260 physical
    // pixels.
    const double scale = window_geometry::OpenScale(ostrel_get_dpi_for_monitor(monitor));

    HWND window = ::CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                    window_geometry::ToPhysical(static_cast<int>(origin.x), scale),
                                    window_geometry::ToPhysical(static_cast<int>(origin.y), scale),
                                    window_geometry::ToPhysical(static_cast<int>(size.width), scale),
                                    window_geometry::ToPhysical(static_cast<int>(size.height), scale),
                                    nullptr, nullptr, instance, this);
    if (window == nullptr)
        return false;

    // window_ is already set by now: WindowProcedure stored it while CreateWindowExW was still
    // running.
    ApplyTitleBarTheme(window);
    return AfterCreate();
}

bool Win32Window::Reveal() {
    return ::ShowWindow(window_, SW_SHOWNORMAL) != FALSE;
}

void Win32Window::Teardown() {
    // DestroyWindow delivers WM_DESTROY before it returns, and that handler calls Teardown again.
    // BeforeDestroy can therefore run more than once for one window, and an override must tolerate
    // that.
    BeforeDestroy();
    if (window_ != nullptr) {
        ::DestroyWindow(window_);
        window_ = nullptr;
    }
    if (liveWindows_ == 0 && classRegistered_) {
        ::UnregisterClassW(kWindowClassName, ::GetModuleHandleW(nullptr));
        classRegistered_ = false;
    }
}

RECT Win32Window::ClientArea() const {
    RECT area{};
    ::GetClientRect(window_, &area);
    return area;
}

void Win32Window::AttachContent(HWND content) {
    content_ = content;
    ::SetParent(content, window_);
    const RECT area = ClientArea();
    ::MoveWindow(content, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    ::SetFocus(content);
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // The object pointer is the last argument Open gave to CreateWindowExW. Messages that
        // arrive before this one find no stored pointer and get the default handling.
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        auto *self = static_cast<Win32Window *>(create->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableFrameDpiScaling(window);
        self->window_ = window;
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    auto *self = reinterpret_cast<Win32Window *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr)
        return self->HandleMessage(window, message, wparam, lparam);
    return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DESTROY:
        // The system is already destroying this handle; clearing it first keeps Teardown from
        // destroying it a second time.
        window_ = nullptr;
        Teardown();
        if (quitOnDestroy_)
            ::PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // Windows proposes a rectangle that suits the new DPI. Applying a changed size leads to
        // WM_SIZE, which refits the content.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE:
        // Size messages also arrive during creation, before any content is attached.
        if (content_ != nullptr) {
            const RECT area = ClientArea();
            ::MoveWindow(content_, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        }
        return 0;

    case WM_ACTIVATE:
        if (content_ != nullptr)
            ::SetFocus(content_);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyTitleBarTheme(window);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Window::AfterCreate() {
    return true;
}

void Win32Window::BeforeDestroy() {}
