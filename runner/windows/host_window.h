#ifndef RUNNER_HOST_WINDOW_H_
#define RUNNER_HOST_WINDOW_H_

#include <windows.h>

#include <memory>

#include "engine_client.h"
#include "win32_window.h"

// The main window: hosts the engine's view and hides to the notification
// area when closed.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(const EngineProject &project);
    ~HostWindow() override;

    void RemoveTrayIcon();
    void RestoreFromTray(HWND window);

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    // Returns true when the icon was added (the window is hidden then).
    bool HideToTray(HWND window);
    LRESULT HandleTrayMessage(HWND window, LPARAM lparam);

    EngineProject project_;
    std::unique_ptr<ViewController> viewController_;
    bool trayIconShown_ = false;
    bool trayIconOwned_ = false;
    bool quitting_ = false;
    HWND trayWindow_ = nullptr;
    HICON trayIcon_ = nullptr;
};

#endif // RUNNER_HOST_WINDOW_H_
