#ifndef RUNNER_HOST_PLUGINS_H_
#define RUNNER_HOST_PLUGINS_H_

#include "ostrel_engine.h"

// Registers the native plugins with the engine, in their fixed order.
void RegisterHostPlugins(OstrelEngine engine);

// Registration functions of the plugins, each given its own registrar.
void DeepLinkPluginRegisterWithRegistrar(OstrelPluginRegistrar registrar);
void FileDialogPluginRegisterWithRegistrar(OstrelPluginRegistrar registrar);
void FirebaseCorePluginRegisterWithRegistrar(OstrelPluginRegistrar registrar);
void UrlOpenerPluginRegisterWithRegistrar(OstrelPluginRegistrar registrar);

#endif // RUNNER_HOST_PLUGINS_H_
