/*
 * Hosts the engine's view in a Win32 window and keeps the program alive in the notification area
 * after a close. AfterCreate() builds the engine and asks for a first frame, whose callback calls
 * Reveal(). HandleMessage() deals with closing, tray clicks and the session's end first, then
 * offers the message to the engine, then passes it to the base class. HideToTray() and
 * RemoveTrayIcon() change the tray fields together, and quitting_ lets a close go through instead
 * of hiding.
 */
#include "host_window.h"

#include <shellapi.h>

#include <cwchar>

#include "plugins/host_plugins.h"
#include "resources/resource.h"

namespace {

// The shell knows the icon by window handle and this id, so adding and deleting must use the same
// pair.
constexpr UINT kTrayIconId = 1;
constexpr UINT kTrayCallbackMessage = WM_APP + 1;
// Menu ids must not be 0, which TrackPopupMenu returns when nothing was chosen.
constexpr UINT kOpenCommand = 40001;
constexpr UINT kQuitCommand = 40002;
constexpr wchar_t kTrayTip[] = L"Corvella";
constexpr wchar_t kOpenText[] = L"打开";
constexpr wchar_t kQuitText[] = L"退出";

} // namespace

HostWindow::HostWindow(const EngineProject &project) : project_(project) {}

HostWindow::~HostWindow() {
    // The base destructor can no longer reach BeforeDestroy of this class.
    RemoveTrayIcon();
    viewController_.reset();
}

bool HostWindow::AfterCreate() {
    if (!Win32Window::AfterCreate())
        return false;

    const RECT area = ClientArea();
    // The old controller (if any) goes before the new engine starts.
    viewController_.reset();
    viewController_ =
        std::make_unique<ViewController>(area.right - area.left, area.bottom - area.top, project_);
    // The constructor cannot return an error; it leaves both pointers null if either the engine or
    // the controller could not be created.
    if (viewController_->engine() == nullptr || viewController_->view() == nullptr)
        return false;

    RegisterHostPlugins(viewController_->engine());
    AttachContent(viewController_->NativeWindow());

    // Set before ForceRedraw(), so that the frame it asks for finds the callback in place. The
    // lambda captures nothing, as a C function pointer requires, and gets the window through the
    // last argument.
    ostrel_engine_set_next_frame_callback(
        viewController_->engine(), [](void *self) { static_cast<HostWindow *>(self)->Reveal(); }, this);
    viewController_->ForceRedraw();
    return true;
}

void HostWindow::BeforeDestroy() {
    RemoveTrayIcon();
    if (viewController_) {
        // The member is already null while the controller is torn down, so a message arriving
        // meanwhile skips the engine in HandleMessage().
        std::unique_ptr<ViewController> controller = std::move(viewController_);
        controller.reset();
    }
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        // Leaving the switch lets the close go on to the engine and the base class; returning 0
        // swallows it.
        if (quitting_)
            break;
        if (trayIconShown_) {
            ::ShowWindow(window, SW_HIDE);
            return 0;
        }
        // If no icon could be added, the close proceeds, since a hidden window would have no way
        // back.
        if (HideToTray(window))
            return 0;
        break;

    case kTrayCallbackMessage:
        return HandleTrayMessage(window, lparam);

    case WM_ENDSESSION:
        // FALSE means that the session is not ending after all, so the icon and the flag stay as
        // they are.
        if (wparam != FALSE) {
            quitting_ = true;
            RemoveTrayIcon();
        }
        break;
    }

    if (viewController_) {
        LRESULT result = 0;
        if (viewController_->HandleTopLevelWindowMessage(window, message, wparam, lparam, &result)) {
            return result;
        }
    }
    // Reached only if the engine did not answer the message itself.
    if (message == WM_FONTCHANGE && viewController_ && viewController_->engine() != nullptr) {
        ostrel_engine_reload_system_fonts(viewController_->engine());
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

bool HostWindow::HideToTray(HWND window) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    HICON icon =
        static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP_ICON), IMAGE_ICON,
                                        ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    // An icon from LoadImageW without LR_SHARED must be destroyed by us; one from LoadIconW is
    // shared and must not be. RemoveTrayIcon() relies on this flag to tell them apart.
    trayIconOwned_ = icon != nullptr;
    if (icon == nullptr)
        icon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
    if (icon == nullptr)
        return false;

    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = icon;
    // Copies at most one character less than the field holds; the zeroed struct supplies the
    // terminator.
    wcsncpy(data.szTip, kTrayTip, sizeof(data.szTip) / sizeof(data.szTip[0]) - 1);

    if (!::Shell_NotifyIconW(NIM_ADD, &data)) {
        if (trayIconOwned_)
            ::DestroyIcon(icon);
        trayIconOwned_ = false;
        return false;
    }
    // Recorded only after the shell has accepted the icon, so a failed attempt leaves nothing for
    // RemoveTrayIcon() to undo.
    trayIcon_ = icon;
    trayWindow_ = window;
    trayIconShown_ = true;
    ::ShowWindow(window, SW_HIDE);
    return true;
}

LRESULT HostWindow::HandleTrayMessage(HWND window, LPARAM lparam) {
    // For this icon, lparam carries the mouse message itself.
    switch (static_cast<UINT>(lparam)) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        RestoreFromTray(window);
        return 0;

    case WM_RBUTTONUP: {
        HMENU menu = ::CreatePopupMenu();
        if (menu == nullptr)
            return 0;
        ::AppendMenuW(menu, MF_STRING, kOpenCommand, kOpenText);
        ::AppendMenuW(menu, MF_STRING, kQuitCommand, kQuitText);
        // Without being foreground the menu would not close when the user
        // clicks elsewhere.
        ::SetForegroundWindow(window);
        POINT cursor{};
        ::GetCursorPos(&cursor);
        // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND. A
        // dismissed menu gives 0 and matches neither branch.
        const UINT command = static_cast<UINT>(
            ::TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                             cursor.x, cursor.y, 0, window, nullptr));
        ::PostMessageW(window, WM_NULL, 0, 0);
        ::DestroyMenu(menu);
        if (command == kOpenCommand) {
            RestoreFromTray(window);
        } else if (command == kQuitCommand) {
            // DestroyWindow sends no WM_CLOSE, so this path does not pass through the hiding code.
            quitting_ = true;
            RemoveTrayIcon();
            ::DestroyWindow(window);
        }
        return 0;
    }
    }
    return 0;
}

void HostWindow::RestoreFromTray(HWND window) {
    ::ShowWindow(window, SW_SHOW);
    ::ShowWindow(window, SW_RESTORE);
    HWND foreground = ::GetForegroundWindow();
    const DWORD foregroundThread = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD currentThread = ::GetCurrentThreadId();
    if (foregroundThread != 0 && foregroundThread != currentThread) {
        // Windows only lets the foreground thread's input partner take focus.
        ::AttachThreadInput(foregroundThread, currentThread, TRUE);
        ::SetForegroundWindow(window);
        ::BringWindowToTop(window);
        ::AttachThreadInput(foregroundThread, currentThread, FALSE);
    } else {
        ::SetForegroundWindow(window);
        ::BringWindowToTop(window);
    }
    RemoveTrayIcon();
}

// Several shutdown paths call this in turn; the flag makes repeated calls do nothing. The icon
// handle is destroyed only after the shell has been told to drop it.
void HostWindow::RemoveTrayIcon() {
    if (!trayIconShown_)
        return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = trayWindow_;
    data.uID = kTrayIconId;
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    trayIconShown_ = false;
    trayWindow_ = nullptr;
    if (trayIconOwned_)
        ::DestroyIcon(trayIcon_);
    trayIcon_ = nullptr;
    trayIconOwned_ = false;
}
