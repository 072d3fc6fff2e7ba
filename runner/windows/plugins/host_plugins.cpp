/*
 * Walks a constant table that pairs each plugin name with a registration function, asks the engine
 * for a registrar under that name and passes it straight to the function, so the engine sees the
 * names in table order.
 */
#include "plugins/host_plugins.h"

namespace {

struct HostPlugin {
    const char *registrarName;
    void (*registerWithRegistrar)(OstrelPluginRegistrar);
};

// The order is part of the host's contract with the application.
constexpr HostPlugin kHostPlugins[] = {
    {"DeepLinkPlugin", DeepLinkPluginRegisterWithRegistrar},
    {"FileDialogPlugin", FileDialogPluginRegisterWithRegistrar},
    {"FirebaseCorePlugin", FirebaseCorePluginRegisterWithRegistrar},
    {"UrlOpenerPlugin", UrlOpenerPluginRegisterWithRegistrar},
};

} // namespace

void RegisterHostPlugins(OstrelEngine engine) {
    for (const HostPlugin &plugin : kHostPlugins) {
        plugin.registerWithRegistrar(ostrel_engine_get_plugin_registrar(engine, plugin.registrarName));
    }
}
