// Drives ostrel.exe under wine: starts it with the test engine, talks to
// its window with messages and reads the test engine's record file.
// Prints one PASS/FAIL line per check; the exit code is the failure count.
#include <windows.h>

#include <shellapi.h>

#include "base/platform/windows_device_facts.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Message the scenarios post to the host's window in place of a real click on the tray icon:
// wParam carries the icon id 1, lParam the mouse message. It has to equal the number the host
// listens for, or the posted clicks do nothing.
constexpr UINT kTrayCallback = WM_APP + 1;
// Default limit for WaitFor and Host::Exit. A condition that never becomes true costs this whole
// time before its check fails.
constexpr DWORD kTimeoutMs = 20000;

int failures = 0;
int passes = 0;
// Folder of this program without a trailing backslash, set by wmain before the first scenario. The
// host's executable, its working directory and the record files are all derived from it.
std::wstring directory;

// Counts and prints a result but never stops the scenario; a caller that cannot go on after a
// failure has to return by itself. The detail text is printed for failures only.
void Check(bool ok, const std::string &scenario, const std::string &what, const std::string &detail = {}) {
    if (ok) {
        ++passes;
        std::printf("PASS %s: %s\n", scenario.c_str(), what.c_str());
    } else {
        ++failures;
        std::printf("FAIL %s: %s%s%s\n", scenario.c_str(), what.c_str(), detail.empty() ? "" : " -- ",
                    detail.c_str());
    }
    // Flushed after each line so that results already reached are not lost in the buffer if a
    // later step hangs or the driver is ended.
    std::fflush(stdout);
}

// Converts UTF-16 to UTF-8 in two calls, the first of which only measures. The input length is
// passed explicitly, so no terminator is counted or written. Empty text returns early because the
// API treats a zero length as an error.
std::string Narrow(const std::wstring &text) {
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

// Has to produce the same text as the test engine's Hex, because argument and menu lines are
// compared as strings. The word "Grüße" becomes 4772c3bcc39f65, and empty input becomes "-" so
// that the field is never missing.
std::string Hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Taken as unsigned: bytes from 0x80 up, which every non-ASCII character yields in UTF-8,
    // could otherwise be negative and index before the digit table.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

// Polls every 50 ms, since the host changes its state in another process. The condition is tried
// once more after the deadline, so it runs at least once even with a timeout of zero, and it may
// run many times, which matters when it writes to captured variables.
bool WaitFor(const std::function<bool()> &condition, DWORD timeoutMs = kTimeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < end) {
        if (condition())
            return true;
        Sleep(50);
    }
    return condition();
}

// Sends a modify request with no flags set, which alters nothing and succeeds only if the shell
// knows an icon with id 1 for this window. This works from outside the host's process, and the id
// has to match the one the host uses.
bool TrayIconPresent(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = 1;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// One started host process with its record file and main window. There is no destructor: after a
// successful Launch every path has to end in one call of Kill, which closes both handles. The
// window stays null until AwaitFirstFrame has found it.
struct Host {
    std::string scenario;
    std::wstring recordPath;
    PROCESS_INFORMATION process{};
    HWND window = nullptr;

    // Reads the whole file again on each call, so a polling condition sees new lines. A file that
    // does not exist yet gives an empty list, and a last line without its newline is dropped, so a
    // half-written event is never matched.
    std::vector<std::string> Record() const {
        std::vector<std::string> lines;
        FILE *file = _wfopen(recordPath.c_str(), L"rb");
        if (file == nullptr)
            return lines;
        std::string line;
        for (int c; (c = std::fgetc(file)) != EOF;) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        std::fclose(file);
        return lines;
    }

    // The rfind call with position 0 tests whether the line starts with the prefix. Thus "frame"
    // does not match an "after_frame" line.
    bool Has(const std::string &prefix) const {
        for (const std::string &line : Record())
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    // Returns the first match, or an empty string if there is none. Callers end a prefix with a
    // space where names overlap: "arg " leaves out the "argc" line.
    std::string Line(const std::string &prefix) const {
        for (const std::string &line : Record())
            if (line.rfind(prefix, 0) == 0)
                return line;
        return {};
    }

    // Lines starting with prefix, in order.
    std::vector<std::string> Lines(const std::string &prefix) const {
        std::vector<std::string> out;
        for (const std::string &line : Record())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    // A wait of zero milliseconds just asks for the state: the process handle becomes signalled
    // when the process ends, and until then the wait times out.
    bool Running() const { return WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }

    // Exit code, or -1 when the process does not end in time.
    long Exit(DWORD timeoutMs = kTimeoutMs) const {
        if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        // Read only after the wait has succeeded, so the placeholder code that Windows reports for
        // a live process cannot be taken for a result.
        GetExitCodeProcess(process.hProcess, &code);
        return static_cast<long>(code);
    }

    // Searches the top-level windows for one that matches both process id and class. The class
    // alone is not enough, since popup menus of all programs share one class and another host
    // could be on the desktop. Returns null if nothing matches.
    HWND FindWindowOfProcess(const wchar_t *className) const {
        struct Search {
            DWORD pid;
            const wchar_t *className;
            HWND found;
        } search{process.dwProcessId, className, nullptr};
        // The callback has to be a plain function pointer, so the lambda captures nothing and gets
        // the search state through the LPARAM. The state can live on the stack because EnumWindows
        // returns only when the enumeration is over.
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                auto *s = reinterpret_cast<Search *>(param);
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                wchar_t name[64] = {};
                GetClassNameW(window, name, 64);
                if (pid == s->pid && wcscmp(name, s->className) == 0) {
                    s->found = window;
                    // FALSE ends the enumeration at the first match.
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // Ends the process if it still runs and closes its handles, so it is also the normal clean-up
    // after a host has exited by itself. The handles are not reset, hence Running and Exit must
    // not be used afterwards.
    void Kill() {
        if (Running())
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
};

// Starts the host with the given argument text; env pairs apply to it only.
bool Launch(Host &host, const std::string &scenario, const std::wstring &arguments,
            const std::vector<std::pair<std::wstring, std::wstring>> &environment) {
    host.scenario = scenario;
    // Each char is widened by itself, which is correct for the ASCII scenario names. Every
    // scenario needs its own name, or it would share a record file.
    host.recordPath = directory + L"\\record-" + std::wstring(scenario.begin(), scenario.end()) + L".txt";
    // The test engine appends to the record, so lines left from an earlier run would satisfy waits
    // and checks of this one.
    DeleteFileW(host.recordPath.c_str());
    SetEnvironmentVariableW(L"OSTREL_TEST_RECORD", host.recordPath.c_str());
    // Set in the driver's own environment, which the child copies when it is created because
    // CreateProcessW gets no environment block. They have to be set before that call.
    for (const auto &[name, value] : environment)
        SetEnvironmentVariableW(name.c_str(), value.c_str());
    const std::wstring exe = directory + L"\\ostrel.exe";
    // The program path is quoted because the folder may contain spaces; the arguments are appended
    // exactly as given, so quoting them is the caller's task.
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // CreateProcessW may write to the command line, so it gets the string's mutable buffer. The
    // working directory is set to the program's folder, against which relative paths such as
    // data\app.so resolve.
    const BOOL started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        directory.c_str(), &startup, &host.process);
    // A null value deletes the variable again, also when the start failed. Left in place, a DPI
    // list or a forced failure would leak into the next scenario's host.
    for (const auto &[name, value] : environment)
        SetEnvironmentVariableW(name.c_str(), nullptr);
    Check(started != FALSE, scenario, "host starts", "CreateProcess failed");
    return started != FALSE;
}

// Waits until the test engine has fired the first frame and finds the window.
bool AwaitFirstFrame(Host &host) {
    // The wait also ends when the process dies, so a crash at start fails at once instead of after
    // the full timeout. Has is asked again afterwards to tell which of the two ended the wait.
    const bool framed =
        WaitFor([&] { return host.Has("after_frame") || !host.Running(); }) && host.Has("after_frame");
    Check(framed, host.scenario, "first frame drawn", "no after_frame in the record");
    if (!framed)
        return false;
    // Looked up only now; the scenarios post their messages to this handle, so they must not go on
    // without it.
    host.window = host.FindWindowOfProcess(L"RUNNER_WIN32_WINDOW");
    Check(host.window != nullptr, host.scenario, "main window found");
    return host.window != nullptr;
}

std::string RectText(const RECT &r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The expected window rectangles in the scenarios are fixed numbers that hold only for this work
// area. If the monitor query fails, the zeroed structure reads "0,0,0,0" and the answer is false.
bool WorkAreaIsTheTestScreen() {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST), &info);
    return RectText(info.rcWork) == "0,0,2560,1400";
}

void CheckRect(Host &host, const std::string &expected) {
    RECT outer{};
    GetWindowRect(host.window, &outer);
    Check(RectText(outer) == expected, host.scenario, "window rectangle " + expected,
          "got " + RectText(outer));
}

// Ends a host that is shown: session end, then a close request.
void EndBySession(Host &host) {
    // A close request alone would just hide the window in the tray. The session end goes first to
    // make the following close final; both are posted to the same window, so they are handled in
    // this order.
    PostMessageW(host.window, WM_ENDSESSION, TRUE, 0);
    PostMessageW(host.window, WM_CLOSE, 0, 0);
    const long code = host.Exit();
    Check(code == 0, host.scenario, "session end then close exits with 0",
          "exit code " + std::to_string(code));
}

// Windows gives popup menus the class "#32768". Visibility is awaited too, because the menu window
// can exist before it is placed and shown, and the caller goes on to read its rectangle.
HWND AwaitTrayMenu(Host &host) {
    HWND menu = nullptr;
    WaitFor([&] {
        menu = host.FindWindowOfProcess(L"#32768");
        return menu != nullptr && IsWindowVisible(menu);
    });
    return menu;
}

// Posted to the menu's owner rather than to the menu window: the menu loop runs on the owner's
// thread and takes keyboard messages from that queue. The lParam is a repeat count of 1, and for
// the release also the two top bits that mark a key going up.
void PostKey(HWND window, UINT key) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

// Runs one host through its whole life: start, first frame, engine setup, then hiding and
// restoring by every tray route, and last the menu's exit item. The steps build on each other, as
// each expects the window and icon state the one before has left.
void MainScenario() {
    Host host;
    // Covers plain ASCII, two-byte UTF-8, three-byte UTF-8 with spaces, a surrogate pair and a
    // lone surrogate. The check for index 4 below depends on the lone surrogate staying last.
    const std::vector<std::wstring> arguments = {L"plain", L"Gr\u00fc\u00dfe",
                                                 L"\u4e16\u754c mit Leerzeichen", L"\U0001F600",
                                                 std::wstring(1, wchar_t(0xD800))};
    // Every argument is quoted so that the one with spaces arrives whole. No escaping is done, so
    // an argument added here must not contain quotes or end in a backslash.
    std::wstring commandLine;
    for (const std::wstring &argument : arguments)
        commandLine += (commandLine.empty() ? L"\"" : L" \"") + argument + L"\"";
    if (!Launch(host, "main", commandLine, {}))
        return;
    if (!AwaitFirstFrame(host))
        return host.Kill();

    // The engine writes the "frame" line just before it calls the host's callback and
    // "after_frame" just after it, so the two lines show the window on both sides of the first
    // frame.
    const std::string frame = host.Line("frame ");
    const std::string after = host.Line("after_frame ");
    Check(frame.find("visible=0 class=RUNNER_WIN32_WINDOW") != std::string::npos, "main",
          "window hidden until the first frame", frame);
    Check(after.find("visible=1") != std::string::npos, "main", "window shown after the first frame", after);
    wchar_t title[64] = {};
    GetWindowTextW(host.window, title, 64);
    Check(std::wstring(title) == L"Corvella", "main", "title Corvella");
    const LONG style = GetWindowLongW(host.window, GWL_STYLE);
    // The style is a combination of several bits; comparing with the full mask demands all of
    // them, where a plain non-zero test would accept any one.
    Check((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW, "main", "overlapped window style");

    if (WorkAreaIsTheTestScreen()) {
        // A 1280x840 window centred in 2560x1400: (2560 - 1280) / 2 = 640 and (1400 - 840) / 2 =
        // 280, which puts the right edge at 1920 and the bottom at 1120.
        CheckRect(host, "640,280,1920,1120");
    } else {
        Check(false, "main", "work area is the 2560x1400 test screen");
    }
    RECT client{};
    GetClientRect(host.window, &client);
    const std::string clientSize = std::to_string(client.right) + " " + std::to_string(client.bottom);
    Check(host.Line("view_create ") == "view_create " + clientSize, "main", "view created at the client size",
          host.Line("view_create ") + " vs " + clientSize);
    // The view may be sized more than once while the host sets it up, so the last recorded size is
    // the one that counts.
    const std::vector<std::string> sizes = host.Lines("view_size ");
    Check(!sizes.empty() && sizes.back() == "view_size " + clientSize, "main", "view fills the client area",
          sizes.empty() ? "no view_size" : sizes.back());

    Check(host.Line("project ") ==
              "project assets=data\\ostrel_assets icu=data\\icudtl.dat app=data\\app.so entry=(default)",
          "main", "engine project paths", host.Line("project "));
    const std::vector<std::string> registrars = host.Lines("registrar ");
    const std::vector<std::string> expectedRegistrars = {
        "registrar DeepLinkPlugin", "registrar FileDialogPlugin", "registrar FirebaseCorePlugin",
        "registrar UrlOpenerPlugin"};
    // Text for the failure message; substr(10) cuts off the leading "registrar " of each line.
    std::string registrarText;
    for (const std::string &r : registrars)
        registrarText += r.substr(10) + " ";
    Check(registrars == expectedRegistrars, "main", "four plugins registered in order", registrarText);

    Check(host.Line("apartment ") == "apartment sta", "main",
          "main thread is a single-threaded COM apartment", host.Line("apartment "));
    Check(host.Line("argc ") == "argc 5", "main", "five arguments after the program", host.Line("argc "));
    const std::vector<std::string> received = host.Lines("arg ");
    // Runs over the arguments sent, not those received, so a missing one fails its own check
    // instead of being skipped. For index 1 the expected line is "arg 1 4772c3bcc39f65".
    for (size_t i = 0; i < arguments.size(); ++i) {
        // A lone surrogate is not valid UTF-16 and arrives as an empty text.
        const std::string expected = i == 4 ? "-" : Hex(Narrow(arguments[i]));
        const std::string line = i < received.size() ? received[i] : "";
        Check(line == "arg " + std::to_string(i) + " " + expected, "main",
              "argument " + std::to_string(i) + " arrives as UTF-8", line + " expected " + expected);
    }

    // Sent rather than posted, so the host's window procedure has returned before the wait begins
    // and a short timeout is enough.
    SendMessageW(host.window, WM_FONTCHANGE, 0, 0);
    Check(WaitFor([&] { return host.Has("reload_fonts"); }, 3000), "main",
          "font change reloads the system fonts");

    // Close hides to the tray; a left click restores; the next close adds a new icon.
    PostMessageW(host.window, WM_CLOSE, 0, 0);
    // Hiding the window and adding the icon are separate steps in the other process, so both are
    // awaited together.
    Check(WaitFor([&] { return !IsWindowVisible(host.window) && TrayIconPresent(host.window); }), "main",
          "close request hides the window and adds the tray icon");
    Check(host.Running(), "main", "program keeps running in the tray");
    // 0x0010 is WM_CLOSE. The engine records each one it is offered, so no such line means the
    // host dealt with this request without passing it on.
    Check(host.Has("offered 0x0010") == false, "main", "a close that hides is not offered to the engine");

    PostMessageW(host.window, kTrayCallback, 1, WM_LBUTTONUP);
    Check(WaitFor([&] { return IsWindowVisible(host.window) && !TrayIconPresent(host.window); }), "main",
          "left click on the icon restores the window and removes the icon");

    PostMessageW(host.window, WM_CLOSE, 0, 0);
    Check(WaitFor([&] { return !IsWindowVisible(host.window) && TrayIconPresent(host.window); }), "main",
          "next close request adds a new icon");
    PostMessageW(host.window, WM_CLOSE, 0, 0);
    // Nothing is expected to change, so there is no condition to wait for; the pause gives the
    // host time to handle the message before its state is checked.
    Sleep(300);
    Check(host.Running() && TrayIconPresent(host.window) && !IsWindowVisible(host.window), "main",
          "close while in the tray keeps it there");

    PostMessageW(host.window, kTrayCallback, 1, WM_LBUTTONDBLCLK);
    Check(WaitFor([&] { return IsWindowVisible(host.window) && !TrayIconPresent(host.window); }), "main",
          "double click on the icon restores the window");

    // Tray menu, "打开".
    PostMessageW(host.window, WM_CLOSE, 0, 0);
    // The icon marks that the close has been handled; the right click is posted only once the host
    // is in the tray.
    WaitFor([&] { return TrayIconPresent(host.window); });
    POINT cursor{};
    // Read before the menu opens, because its position is compared with this point below. Moving
    // the mouse in between makes that check fail.
    GetCursorPos(&cursor);
    PostMessageW(host.window, kTrayCallback, 1, WM_RBUTTONUP);
    HWND menu = AwaitTrayMenu(host);
    Check(menu != nullptr, "main", "right click opens the tray menu");
    if (menu == nullptr)
        return host.Kill();
    // The labels come from the record, where the engine writes them as the menu is about to open.
    // Comparing the whole list works because this is the first opening; the second one below adds
    // two more lines. "打开" is expected as e68993e5bc80, which needs narrow literals compiled as
    // UTF-8.
    const std::vector<std::string> items = host.Lines("menu_item ");
    const std::vector<std::string> expectedItems = {"menu_item 40001 " + Hex("\u6253\u5f00"),
                                                    "menu_item 40002 " + Hex("\u9000\u51fa")};
    Check(items == expectedItems, "main", "menu items \"打开\" (40001) then \"退出\" (40002)",
          std::to_string(items.size()) + " items");
    RECT menuRect{};
    GetWindowRect(menu, &menuRect);
    Check(menuRect.right == cursor.x && menuRect.bottom == cursor.y, "main",
          "menu's bottom right corner at the cursor",
          "menu " + RectText(menuRect) + " cursor " + std::to_string(cursor.x) + "," +
              std::to_string(cursor.y));
    // The menu opens with nothing selected, so the first Down selects the first item and Return
    // picks it. The exit item further below needs two.
    PostKey(host.window, VK_DOWN);
    PostKey(host.window, VK_RETURN);
    Check(WaitFor([&] { return IsWindowVisible(host.window) && !TrayIconPresent(host.window); }), "main",
          "\"打开\" restores the window and removes the icon");

    // Tray menu, "退出".
    PostMessageW(host.window, WM_CLOSE, 0, 0);
    WaitFor([&] { return TrayIconPresent(host.window); });
    PostMessageW(host.window, kTrayCallback, 1, WM_RBUTTONUP);
    menu = AwaitTrayMenu(host);
    Check(menu != nullptr, "main", "tray menu opens again");
    if (menu == nullptr)
        return host.Kill();
    PostKey(host.window, VK_DOWN);
    PostKey(host.window, VK_DOWN);
    PostKey(host.window, VK_RETURN);
    const long code = host.Exit();
    Check(code == 0, "main", "\"退出\" ends the program with exit code 0",
          "exit code " + std::to_string(code));
    // The engine asks the shell for the icon at the moment its view is destroyed, so tray=0 proves
    // the order of the host's shutdown, which the state after exit could not show.
    Check(host.Line("view_destroy") == "view_destroy tray=0", "main", "icon removed before the view goes",
          host.Line("view_destroy"));
    Check(!TrayIconPresent(host.window), "main", "no icon left behind");
    host.Kill();
}

// Separates the two steps of a session end: WM_ENDSESSION removes the icon but leaves the program
// running, and the close after it ends the program. It starts from the tray, because only there is
// an icon to remove.
void SessionEndScenario() {
    Host host;
    if (!Launch(host, "session", L"", {}))
        return;
    if (!AwaitFirstFrame(host))
        return host.Kill();
    Check(host.Line("argc ") == "argc 0", "session", "no arguments give an empty list", host.Line("argc "));

    PostMessageW(host.window, WM_CLOSE, 0, 0);
    Check(WaitFor([&] { return TrayIconPresent(host.window); }), "session", "close adds the tray icon");
    // A wParam of FALSE means the session is not ending after all, so the host has to leave the
    // icon and itself alone.
    PostMessageW(host.window, WM_ENDSESSION, FALSE, 0);
    Sleep(300);
    Check(TrayIconPresent(host.window) && host.Running(), "session",
          "a cancelled session end changes nothing");
    PostMessageW(host.window, WM_ENDSESSION, TRUE, 0);
    Check(WaitFor([&] { return !TrayIconPresent(host.window); }), "session", "session end removes the icon");
    // 0x0016 is WM_ENDSESSION and the final 1 its wParam. The cancelled message before it carries
    // 0 there and cannot satisfy this.
    Check(WaitFor([&] { return host.Has("offered 0x0016 1"); }, 3000), "session",
          "session end is offered to the engine");
    Check(host.Running(), "session", "session end alone does not close");
    PostMessageW(host.window, WM_CLOSE, 0, 0);
    const long code = host.Exit();
    Check(code == 0, "session", "close after session end exits with 0", "exit code " + std::to_string(code));
    // The counterpart to the main scenario, where a close that hides must leave no such line.
    Check(host.Has("offered 0x0010"), "session", "the closing request is offered to the engine");
    Check(!TrayIconPresent(host.window), "session", "no icon left behind");
    host.Kill();
}

// Starts a host whose engine answers DPI queries from the given list and compares the resulting
// window rectangle. The name also becomes part of the record file's name.
void DpiScenario(const std::string &name, const std::wstring &dpi, const std::string &expected) {
    Host host;
    if (!Launch(host, name, L"", {{L"OSTREL_TEST_DPI", dpi}}))
        return;
    if (!AwaitFirstFrame(host))
        return host.Kill();
    if (WorkAreaIsTheTestScreen()) {
        CheckRect(host, expected);
    } else {
        Check(false, name, "work area is the 2560x1400 test screen");
    }
    EndBySession(host);
    host.Kill();
}

void FailureScenario(const std::string &name, const std::wstring &what, const std::string &recordLine) {
    Host host;
    if (!Launch(host, name, L"", {{L"OSTREL_TEST_FAIL", what}}))
        return;
    // Sampled on each poll, about every 50 ms, while the host is still running; after its exit
    // there would be no window left to look at.
    bool everVisible = false;
    WaitFor([&] {
        HWND window = host.FindWindowOfProcess(L"RUNNER_WIN32_WINDOW");
        if (window != nullptr && IsWindowVisible(window))
            everVisible = true;
        return !host.Running();
    });
    // Normally returns at once, as the wait above ends with the process. A host that hangs gets a
    // second timeout here and then reports -1.
    const long code = host.Exit();
    Check(code == 1, name, "exit code 1", "exit code " + std::to_string(code));
    Check(host.Has(recordLine), name, "engine reported " + recordLine);
    Check(!host.Has("frame") && !host.Has("registrar"), name, "no frame and no plugins");
    Check(!everVisible, name, "no window shown");
    host.Kill();
}

// The path names one language and code page block, so strings stored under another block are not
// found. A missing string gives "(none)", which equals none of the expected values. The API's
// pointer leads into info, and the return copies the text out.
std::wstring VersionString(const std::vector<BYTE> &info, const wchar_t *name) {
    wchar_t *value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void **>(&value), &length))
        return L"(none)";
    return value;
}

void ResourceScenario() {
    const std::wstring exe = directory + L"\\ostrel.exe";
    // Maps the file for resource access without running any of its code.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Check(module != nullptr, "resources", "executable loads as data");
    if (module == nullptr)
        return;

    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    // An icon group starts with three 16-bit words, the third of which is the number of images;
    // hence header[2].
    const auto *header =
        group ? static_cast<const WORD *>(LockResource(LoadResource(module, group))) : nullptr;
    Check(header != nullptr && header[2] == 10, "resources", "icon group 101 with ten images",
          header ? std::to_string(header[2]) + " images" : "missing");

    HRSRC manifestResource = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    std::string manifest;
    if (manifestResource) {
        const char *data = static_cast<const char *>(LockResource(LoadResource(module, manifestResource)));
        // Resource data has no terminating zero, so the length is passed along. The copy also
        // keeps the text usable after FreeLibrary, which ends the life of the mapped data.
        manifest.assign(data, SizeofResource(module, manifestResource));
    }
    Check(manifest.find(">PerMonitorV2<") != std::string::npos, "resources", "manifest: per-monitor DPI v2");
    Check(manifest.find("level=\"asInvoker\"") != std::string::npos, "resources",
          "manifest: invoker's privileges");
    Check(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos, "resources",
          "manifest: Windows 10 supported");
    FreeLibrary(module);

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
    std::vector<BYTE> info(size);
    // The size is zero when there is no version resource; testing it first keeps the second call
    // from running with an empty buffer.
    const bool read = size > 0 && GetFileVersionInfoW(exe.c_str(), 0, size, info.data());
    Check(read, "resources", "version resource present");
    if (!read)
        return;
    const std::pair<const wchar_t *, const wchar_t *> expected[] = {
        {L"FileVersion", L"1.0.9+96"},       {L"ProductVersion", L"1.0.9+96"},  {L"ProductName", L"Corvella"},
        {L"CompanyName", L"Corvella"},       {L"FileDescription", L"Corvella"}, {L"InternalName", L"ostrel"},
        {L"OriginalFilename", L"ostrel.exe"}};
    for (const auto &[name, value] : expected) {
        const std::wstring actual = VersionString(info, name);
        Check(actual == value, "resources", "version " + Narrow(name) + " = " + Narrow(value),
              Narrow(actual));
    }
}

// The device profile's Windows facts, against what the same system says
// through other calls.
void DeviceFactsScenario() {
    const WindowsDeviceFacts facts = readWindowsDeviceFacts();
    std::printf(
        "device facts: product=%s edition=%s display=%s version=%lld.%lld.%lld memory=%lld cpus=%lld\n",
        Narrow(facts.productName).c_str(), Narrow(facts.editionId).c_str(),
        Narrow(facts.displayVersion).c_str(), static_cast<long long>(facts.majorVersion),
        static_cast<long long>(facts.minorVersion), static_cast<long long>(facts.buildNumber),
        static_cast<long long>(facts.memoryTotalMb), static_cast<long long>(facts.logicalProcessors));
    // Reads a value directly from the registry as a second source for the facts. A missing key, a
    // missing value or another type gives an empty string.
    const auto registry = [](const wchar_t *name) {
        HKEY key = nullptr;
        std::wstring value;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ,
                          &key) != ERROR_SUCCESS)
            return value;
        wchar_t buffer[256] = {};
        // One character less than the buffer holds, because registry strings may be stored without
        // a terminator; the zeroed last element then ends the text.
        DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
        DWORD type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &bytes) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            value = buffer;
        RegCloseKey(key);
        return value;
    };
    // The test for emptiness matters: if both reads failed, two empty strings would be equal and
    // the check would pass.
    Check(!facts.productName.empty() && facts.productName == registry(L"ProductName"), "device-facts",
          "product name from the CurrentVersion key", Narrow(facts.productName));
    // The checks' script gives wine the values of a current Windows.
    Check(facts.editionId == L"Professional" && facts.editionId == registry(L"EditionID"), "device-facts",
          "edition id from the CurrentVersion key", Narrow(facts.editionId));
    const std::wstring display = registry(L"DisplayVersion");
    Check(facts.displayVersion == L"23H2" && facts.displayVersion == display, "device-facts",
          "display version from the CurrentVersion key", Narrow(facts.displayVersion));
    Check(facts.majorVersion >= 6 && facts.buildNumber > 0, "device-facts", "real version and build number");
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof(memory);
    GlobalMemoryStatusEx(&memory);
    // The shift by 20 divides bytes by 1048576 and rounds down, so 8589934592 bytes give 8192. The
    // fact has to be rounded the same way to be equal.
    Check(facts.memoryTotalMb > 0 &&
              facts.memoryTotalMb == static_cast<std::int64_t>(memory.ullTotalPhys >> 20),
          "device-facts", "memory in megabytes", std::to_string(facts.memoryTotalMb));
    Check(facts.logicalProcessors >= 1 && !facts.computerName.empty(), "device-facts",
          "processors and computer name");
}

} // namespace

int wmain() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    directory = path;
    // Cuts from the last backslash on, so C:\x\driver.exe leaves C:\x.
    directory.resize(directory.find_last_of(L'\\'));

    // The scenarios run one after another, because Launch passes its settings through the driver's
    // own environment. The first two need no running host.
    ResourceScenario();
    DeviceFactsScenario();
    MainScenario();
    SessionEndScenario();
    // At 144 DPI the scale is 1.5, so 1280x840 becomes 1920x1260, centred at (2560 - 1920) / 2 =
    // 320 and (1400 - 1260) / 2 = 70. In the 48 DPI case below, 640x420 is centred at 960 and 490.
    DpiScenario("dpi-144", L"144", "320,70,2240,1330");
    // The size is computed at 96 DPI, the window created at 192: too large,
    // so centring shrinks it to the work area at its top left corner.
    DpiScenario("dpi-larger-than-work-area", L"96,192", "0,0,2560,1400");
    // Below 96 the size keeps scale 1.0 while Open halves it.
    DpiScenario("dpi-48", L"48", "960,490,1600,910");
    FailureScenario("engine-fails", L"engine", "engine_failed");
    FailureScenario("view-fails", L"view", "view_failed");

    std::printf("%d passed, %d failed\n", passes, failures);
    return failures;
}
