// A stand-in for the engine behind the engine C interface: a plain child
// window, and a record file of what the host asked for.
//
// Environment:
//   OSTREL_TEST_RECORD  file that gets one line per event (UTF-8)
//   OSTREL_TEST_FAIL    "engine" or "view": that creation fails
//   OSTREL_TEST_DPI     comma-separated DPIs returned by successive DPI
//                       queries (the last one repeats); default: the system's
#define OSTREL_ENGINE_IMPLEMENTATION
#include "ostrel_engine.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Handed to a plugin as its registrar. It belongs to the engine that created it and is deleted
// with that engine.
struct OstrelPluginRegistrarState {
    std::string name;
};

// The view handle is borrowed from the view controller and stays null until one is created. The
// callback fires once per request: ViewProcedure clears it before calling it.
struct OstrelEngineState {
    std::vector<OstrelPluginRegistrarState *> registrars;
    OstrelNextFrameCallback nextFrame = nullptr;
    void *nextFrameData = nullptr;
    HWND view = nullptr;
};

struct OstrelViewState {
    HWND window = nullptr;
};

// Owns both windows and, once created, the engine too. The view state is a member, so the pointer
// the host gets from ostrel_view_controller_get_view is valid only as long as the controller.
struct OstrelViewControllerState {
    OstrelEngineState *engine = nullptr;
    OstrelViewState view;
    HWND parking = nullptr;
};

namespace {

constexpr wchar_t kViewClass[] = L"OstrelTestView";
constexpr UINT_PTR kFrameTimer = 1;
// Far longer than the driver's 50 ms polling interval, so a window shown too early has time to be
// noticed.
constexpr UINT kFrameDelayMs = 300;

std::string Env(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

// Opens, appends and closes the file for each event, so the driver can read finished lines while
// the host runs, and lines written before a crash are kept. Without the variable, or if the file
// cannot be opened, the event is dropped silently.
void Record(const char *format, ...) {
    const std::string path = Env("OSTREL_TEST_RECORD");
    if (path.empty())
        return;
    FILE *file = std::fopen(path.c_str(), "ab");
    if (file == nullptr)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fputc('\n', file);
    std::fclose(file);
}

// Keeps spaces, line breaks and non-ASCII bytes out of the line-based record. Empty text becomes
// "-", and the text must not be null. The driver builds its expected lines with the same format.
std::string Hex(const char *text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        out += digits[*p >> 4];
        out += digits[*p & 15];
    }
    return out.empty() ? "-" : out;
}

bool TrayIconPresent(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = 1;
    // Modifying nothing succeeds only for an icon that exists.
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Describes the top-level window above the view. Once the host has re-parented the view that is
// the host's main window; before that it would be the parking window.
void RecordRoot(const char *event, HWND view) {
    HWND root = GetAncestor(view, GA_ROOT);
    RECT outer{};
    GetWindowRect(root, &outer);
    wchar_t className[64] = {};
    GetClassNameW(root, className, 64);
    Record("%s visible=%d class=%ls rect=%ld,%ld,%ld,%ld", event, IsWindowVisible(root) ? 1 : 0, className,
           outer.left, outer.top, outer.right, outer.bottom);
}

// Serves both the parking window and the view, as they share a class. The frame timer is set on
// the view alone, which is also the only one whose user data holds the engine.
LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER && wparam == kFrameTimer) {
        // A Windows timer repeats until it is killed; one request is to give one frame.
        KillTimer(window, kFrameTimer);
        auto *engine = reinterpret_cast<OstrelEngineState *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (engine != nullptr && engine->nextFrame != nullptr) {
            RecordRoot("frame", window);
            OstrelNextFrameCallback callback = engine->nextFrame;
            // Cleared before the call, so that a callback which asks for another frame does not
            // have its new request wiped out afterwards.
            engine->nextFrame = nullptr;
            callback(engine->nextFrameData);
            RecordRoot("after_frame", window);
        }
        return 0;
    }
    if (message == WM_SIZE) {
        Record("view_size %d %d", LOWORD(lparam), HIWORD(lparam));
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// The static flag keeps a second view controller from registering the class again, which would
// fail because the name is taken.
void RegisterViewClass() {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ViewProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kViewClass;
    RegisterClassW(&windowClass);
    registered = true;
}

} // namespace

extern "C" {

OstrelEngine ostrel_engine_create(const OstrelEngineProject *project) {
    // A caller built with a smaller structure would lack fields that are read below, so its
    // project is refused before anything is recorded.
    if (project == nullptr || project->struct_size < sizeof(OstrelEngineProject))
        return nullptr;
    Record("project assets=%s icu=%s app=%s entry=%s", project->assets_path, project->icu_data_path,
           project->app_library_path, project->entry_point ? project->entry_point : "(default)");
    APTTYPE apartment = APTTYPE_CURRENT;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    // The first single-threaded apartment of a process reports itself as the main one, so both
    // types count. If COM is not initialised on this thread the query fails and the line reads
    // "other".
    const bool single = SUCCEEDED(CoGetApartmentType(&apartment, &qualifier)) &&
                        (apartment == APTTYPE_STA || apartment == APTTYPE_MAINSTA);
    Record("apartment %s", single ? "sta" : "other");
    Record("argc %d", project->entry_point_argc);
    for (int i = 0; i < project->entry_point_argc; ++i)
        Record("arg %d %s", i, Hex(project->entry_point_argv[i]).c_str());
    // Checked after the project has been recorded, so a forced failure still leaves those lines in
    // the record.
    if (Env("OSTREL_TEST_FAIL") == "engine") {
        Record("engine_failed");
        return nullptr;
    }
    Record("engine_created");
    return new OstrelEngineState();
}

bool ostrel_engine_run(OstrelEngine engine) {
    return engine != nullptr;
}

void ostrel_engine_destroy(OstrelEngine engine) {
    if (engine == nullptr)
        return;
    for (OstrelPluginRegistrarState *registrar : engine->registrars)
        delete registrar;
    delete engine;
}

// Takes over the engine: it is destroyed here on a forced failure and otherwise with the
// controller. After passing it in, the host must not destroy it in either case.
OstrelViewController ostrel_view_controller_create(int width, int height, OstrelEngine engine) {
    Record("view_create %d %d", width, height);
    if (engine == nullptr)
        return nullptr;
    if (Env("OSTREL_TEST_FAIL") == "view") {
        Record("view_failed");
        ostrel_engine_destroy(engine);
        return nullptr;
    }
    RegisterViewClass();
    auto *controller = new OstrelViewControllerState();
    controller->engine = engine;
    // The view is created under a hidden parking window until the host
    // re-parents it.
    controller->parking = CreateWindowExW(0, kViewClass, L"", WS_OVERLAPPED, 0, 0, width, height, nullptr,
                                          nullptr, GetModuleHandleW(nullptr), nullptr);
    controller->view.window =
        CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, controller->parking,
                        nullptr, GetModuleHandleW(nullptr), nullptr);
    // Set after creation, so messages sent while the window is being created find no engine. The
    // timer branch of ViewProcedure tests for that.
    SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine));
    engine->view = controller->view.window;
    return controller;
}

void ostrel_view_controller_destroy(OstrelViewController controller) {
    if (controller == nullptr)
        return;
    // The root has to be found while the view still exists, as the tray icon is looked up by that
    // window. The windows are then destroyed before the engine, because the view's user data
    // points to it.
    HWND root = GetAncestor(controller->view.window, GA_ROOT);
    Record("view_destroy tray=%d", TrayIconPresent(root) ? 1 : 0);
    DestroyWindow(controller->view.window);
    DestroyWindow(controller->parking);
    ostrel_engine_destroy(controller->engine);
    delete controller;
}

OstrelEngine ostrel_view_controller_get_engine(OstrelViewController controller) {
    return controller ? controller->engine : nullptr;
}

OstrelView ostrel_view_controller_get_view(OstrelViewController controller) {
    return controller && controller->view.window ? &controller->view : nullptr;
}

void ostrel_view_controller_force_redraw(OstrelViewController controller) {
    if (controller == nullptr)
        return;
    Record("redraw");
    InvalidateRect(controller->view.window, nullptr, TRUE);
}

OstrelNativeWindow ostrel_view_get_native_window(OstrelView view) {
    return view ? view->window : nullptr;
}

// Only observes: it returns false for every message and leaves the result untouched, so the host
// goes on with its own handling. A true session end is recorded as "offered 0x0016 1".
bool ostrel_engine_process_window_message(OstrelEngine engine, OstrelNativeWindow, uint32_t message,
                                          uintptr_t wparam, intptr_t, intptr_t *) {
    if (engine == nullptr)
        return false;
    if (message == WM_CLOSE || message == WM_ENDSESSION) {
        Record("offered 0x%04x %u", message, static_cast<unsigned>(wparam));
    }
    if (message == WM_INITMENUPOPUP) {
        // The host's tray menu passes through here, so its items can be read
        // in-process.
        HMENU menu = reinterpret_cast<HMENU>(wparam);
        for (int i = 0, count = GetMenuItemCount(menu); i < count; ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            char utf8[256] = {};
            // The length of -1 makes the call convert the terminator as well, so the buffer is a
            // complete C string. At most 63 UTF-16 units of three bytes each fit in the 256 bytes.
            WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
            Record("menu_item %u %s", GetMenuItemID(menu, i), Hex(utf8).c_str());
        }
    }
    return false;
}

void ostrel_engine_reload_system_fonts(OstrelEngine engine) {
    if (engine != nullptr)
        Record("reload_fonts");
}

// Needs an existing view, since the timer is bound to its window and ViewProcedure delivers the
// frame. A second request before the frame replaces the first and restarts the delay.
void ostrel_engine_set_next_frame_callback(OstrelEngine engine, OstrelNextFrameCallback callback,
                                           void *user_data) {
    if (engine == nullptr)
        return;
    engine->nextFrame = callback;
    engine->nextFrameData = user_data;
    // A delayed "frame" leaves time to see that the window starts hidden.
    SetTimer(engine->view, kFrameTimer, kFrameDelayMs, nullptr);
}

// Creates a new registrar on each call, even for a repeated name, and writes its line at once, so
// the record shows the order of registration. A null engine or an empty name gives null and no
// line.
OstrelPluginRegistrar ostrel_engine_get_plugin_registrar(OstrelEngine engine, const char *plugin_name) {
    if (engine == nullptr || plugin_name == nullptr || *plugin_name == '\0')
        return nullptr;
    Record("registrar %s", plugin_name);
    auto *registrar = new OstrelPluginRegistrarState{plugin_name};
    engine->registrars.push_back(registrar);
    return registrar;
}

// Counts its calls for the life of the process, so a list can give the host different answers at
// successive queries: with "96,192" the first call returns 96 and each later one 192.
uint32_t ostrel_get_dpi_for_monitor(OstrelNativeMonitor monitor) {
    static int calls = 0;
    const std::string list = Env("OSTREL_TEST_DPI");
    uint32_t dpi = 0;
    if (!list.empty()) {
        std::vector<uint32_t> values;
        // For "96,192" the first pass reads up to the comma at 2 and moves to 3; the second reads
        // to the end at 6 and moves to 7, which ends the loop. A non-empty list yields at least
        // one value, so size() - 1 below cannot wrap.
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(',', start);
            if (end == std::string::npos)
                end = list.size();
            values.push_back(
                static_cast<uint32_t>(std::strtoul(list.substr(start, end - start).c_str(), nullptr, 10)));
            start = end + 1;
        }
        dpi = values[std::min<size_t>(calls, values.size() - 1)];
    } else {
        UINT x = 96, y = 96;
        if (FAILED(GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &x, &y)))
            x = 96;
        dpi = x;
    }
    ++calls;
    Record("dpi %u", dpi);
    return dpi;
}

void ostrel_resync_output_streams(void) {
    Record("resync_output_streams");
}

} // extern "C"
