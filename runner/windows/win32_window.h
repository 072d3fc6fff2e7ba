#ifndef RUNNER_WIN32_WINDOW_H_
#define RUNNER_WIN32_WINDOW_H_

#include <windows.h>

#include <string>

// Light or dark title bar from the user's app theme setting.
void ApplyTitleBarTheme(HWND window);

// A top-level window scaled by its monitor's DPI that hosts one child
// window filling its client area.
class Win32Window {
public:
    struct Point {
        unsigned int x;
        unsigned int y;
    };
    struct Size {
        unsigned int width;
        unsigned int height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window hidden; origin and size in logical pixels.
    bool Open(const std::wstring &title, const Point &origin, const Size &size);
    // Shows the window in its normal state; returns whether it was visible.
    bool Reveal();
    void Teardown();
    HWND NativeHandle() const { return window_; }
    void SetQuitOnDestroy(bool quitOnDestroy) { quitOnDestroy_ = quitOnDestroy; }
    RECT ClientArea() const;
    void AttachContent(HWND content);

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool AfterCreate();
    virtual void BeforeDestroy();

private:
    bool quitOnDestroy_ = false;
    HWND window_ = nullptr;
    HWND content_ = nullptr;

    static int liveWindows_;
    static bool classRegistered_;
};

#endif // RUNNER_WIN32_WINDOW_H_
