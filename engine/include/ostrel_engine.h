/*
 * ostrel_engine.h - the C interface of the engine layer.
 *
 * The host executable reaches the UI engine only through these functions.
 * Everything is plain C: opaque handles, UTF-8 strings, and platform types
 * hidden behind typedefs, so one header serves the Win32 host and the Qt
 * implementation alike.
 *
 * Threading: unless a function says otherwise, call it on the thread that
 * runs the host's message loop (the platform thread).
 */
#ifndef OSTREL_ENGINE_H_
#define OSTREL_ENGINE_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(OSTREL_ENGINE_IMPLEMENTATION)
#define OSTREL_ENGINE_EXPORT __declspec(dllexport)
#else
#define OSTREL_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define OSTREL_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles. */
typedef struct OstrelEngineState *OstrelEngine;
typedef struct OstrelViewControllerState *OstrelViewController;
typedef struct OstrelViewState *OstrelView;
typedef struct OstrelPluginRegistrarState *OstrelPluginRegistrar;

/* Platform handles: HWND / HMONITOR on Windows, opaque elsewhere. */
typedef void *OstrelNativeWindow;
typedef void *OstrelNativeMonitor;

/* What the engine is started from. All strings are UTF-8 and only need to
 * live until ostrel_engine_create returns. Relative paths are resolved
 * against the directory of the executable, not the working directory. */
typedef struct {
    /* sizeof(OstrelEngineProject), so the struct can grow compatibly. */
    size_t struct_size;
    /* Directory of the engine's assets. */
    const char *assets_path;
    /* ICU data file. */
    const char *icu_data_path;
    /* The application library whose entry point the engine runs. */
    const char *app_library_path;
    /* Name of the entry point; NULL selects the engine's default. */
    const char *entry_point;
    /* Arguments handed to the entry point; argv may be NULL when argc is 0. */
    int entry_point_argc;
    const char *const *entry_point_argv;
} OstrelEngineProject;

/* Creates an engine for the project without running it.
 * Returns NULL when the engine cannot be created. */
OSTREL_ENGINE_EXPORT OstrelEngine ostrel_engine_create(const OstrelEngineProject *project);

/* Runs the entry point of a headless engine (one without a view).
 * Returns false when it could not be started. */
OSTREL_ENGINE_EXPORT bool ostrel_engine_run(OstrelEngine engine);

/* Stops and frees an engine that no view controller owns. */
OSTREL_ENGINE_EXPORT void ostrel_engine_destroy(OstrelEngine engine);

/* Creates a view controller of width x height physical pixels. It takes
 * ownership of the engine and runs it. Returns NULL on failure; the engine
 * is destroyed then as well. */
OSTREL_ENGINE_EXPORT OstrelViewController ostrel_view_controller_create(int width, int height,
                                                                        OstrelEngine engine);

/* Destroys the view controller, its view and the engine it owns. */
OSTREL_ENGINE_EXPORT void ostrel_view_controller_destroy(OstrelViewController controller);

/* The engine and the view of a view controller; NULL when absent. */
OSTREL_ENGINE_EXPORT OstrelEngine ostrel_view_controller_get_engine(OstrelViewController controller);
OSTREL_ENGINE_EXPORT OstrelView ostrel_view_controller_get_view(OstrelViewController controller);

/* Asks for a new frame even when nothing changed. */
OSTREL_ENGINE_EXPORT void ostrel_view_controller_force_redraw(OstrelViewController controller);

/* The view's native child window. The host re-parents it into its
 * top-level window and keeps it sized to the client area. */
OSTREL_ENGINE_EXPORT OstrelNativeWindow ostrel_view_get_native_window(OstrelView view);

/* Offers a message of the host's top-level window to the engine. Returns
 * true when the engine handled it; *result then holds the answer. */
OSTREL_ENGINE_EXPORT bool ostrel_engine_process_window_message(OstrelEngine engine, OstrelNativeWindow window,
                                                               uint32_t message, uintptr_t wparam,
                                                               intptr_t lparam, intptr_t *result);

/* Re-reads the installed system fonts (after a font change). */
OSTREL_ENGINE_EXPORT void ostrel_engine_reload_system_fonts(OstrelEngine engine);

/* Called once, on the platform thread, after the next frame is drawn. */
typedef void (*OstrelNextFrameCallback)(void *user_data);

/* Registers the callback for the next frame; a later call replaces an
 * earlier one that has not fired yet. */
OSTREL_ENGINE_EXPORT void
ostrel_engine_set_next_frame_callback(OstrelEngine engine, OstrelNextFrameCallback callback, void *user_data);

/* The registrar through which a native plugin attaches itself to the
 * engine. The handle lives as long as the engine. NULL for an unknown
 * engine or an empty name. */
OSTREL_ENGINE_EXPORT OstrelPluginRegistrar ostrel_engine_get_plugin_registrar(OstrelEngine engine,
                                                                              const char *plugin_name);

/* Hands a deep link of the application's URL scheme (UTF-8) to the
 * application, as the deep-link plugin does when the system opens one.
 * Returns false when the application takes no deep links. */
OSTREL_ENGINE_EXPORT bool ostrel_engine_deliver_deep_link(OstrelEngine engine, const char *url);

/* The DPI of a monitor (96 means 100 %). */
OSTREL_ENGINE_EXPORT uint32_t ostrel_get_dpi_for_monitor(OstrelNativeMonitor monitor);

/* Re-synchronises the engine's output streams with the process's standard
 * output and error, e.g. after the host attached a console. */
OSTREL_ENGINE_EXPORT void ostrel_resync_output_streams(void);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_ENGINE_H_ */
