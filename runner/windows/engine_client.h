// A thin C++ layer over the engine's C interface: the project and an
// owning view controller.
#ifndef RUNNER_ENGINE_CLIENT_H_
#define RUNNER_ENGINE_CLIENT_H_

#include <windows.h>

#include <string>
#include <vector>

#include "ostrel_engine.h"

// The engine project: three paths inside the data directory and the
// entry-point arguments.
class EngineProject {
public:
    explicit EngineProject(const std::string &dataDirectory)
        : assetsPath_(dataDirectory + "\\ostrel_assets"), icuDataPath_(dataDirectory + "\\icudtl.dat"),
          appLibraryPath_(dataDirectory + "\\app.so") {}

    void SetEntryPointArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

    const std::string &assets_path() const { return assetsPath_; }
    const std::string &icu_data_path() const { return icuDataPath_; }
    const std::string &app_library_path() const { return appLibraryPath_; }
    const std::vector<std::string> &entry_point_arguments() const { return arguments_; }

private:
    std::string assetsPath_;
    std::string icuDataPath_;
    std::string appLibraryPath_;
    std::vector<std::string> arguments_;
};

// Owns an engine view controller; engine() or view() is null when the
// engine or the view could not be created.
class ViewController {
public:
    ViewController(int width, int height, const EngineProject &project) {
        std::vector<const char *> argv;
        argv.reserve(project.entry_point_arguments().size());
        for (const std::string &argument : project.entry_point_arguments())
            argv.push_back(argument.c_str());
        OstrelEngineProject raw{};
        raw.struct_size = sizeof(raw);
        raw.assets_path = project.assets_path().c_str();
        raw.icu_data_path = project.icu_data_path().c_str();
        raw.app_library_path = project.app_library_path().c_str();
        raw.entry_point = nullptr;
        raw.entry_point_argc = static_cast<int>(argv.size());
        raw.entry_point_argv = argv.empty() ? nullptr : argv.data();
        OstrelEngine engine = ostrel_engine_create(&raw);
        if (engine == nullptr)
            return;
        controller_ = ostrel_view_controller_create(width, height, engine);
        if (controller_ == nullptr)
            return;
        engine_ = ostrel_view_controller_get_engine(controller_);
        view_ = ostrel_view_controller_get_view(controller_);
    }
    ~ViewController() {
        if (controller_ != nullptr)
            ostrel_view_controller_destroy(controller_);
    }
    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    OstrelEngine engine() const { return engine_; }
    OstrelView view() const { return view_; }
    HWND NativeWindow() const {
        return view_ ? static_cast<HWND>(ostrel_view_get_native_window(view_)) : nullptr;
    }
    void ForceRedraw() const { ostrel_view_controller_force_redraw(controller_); }

    // Offers a top-level window message to the engine; true with *result
    // set when the engine answered it.
    bool HandleTopLevelWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                     LRESULT *result) const {
        if (engine_ == nullptr)
            return false;
        intptr_t answer = 0;
        if (!ostrel_engine_process_window_message(engine_, window, message, wparam, lparam, &answer)) {
            return false;
        }
        *result = static_cast<LRESULT>(answer);
        return true;
    }

private:
    OstrelViewController controller_ = nullptr;
    OstrelEngine engine_ = nullptr;
    OstrelView view_ = nullptr;
};

#endif // RUNNER_ENGINE_CLIENT_H_
