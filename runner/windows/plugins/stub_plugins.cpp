// The plugins' native sides. The engine interface carries no message
// channels yet, so registering is all a plugin can do here; the
// application's calls to them fail and are handled there.
#include "plugins/host_plugins.h"

void DeepLinkPluginRegisterWithRegistrar(OstrelPluginRegistrar) {}

void FileDialogPluginRegisterWithRegistrar(OstrelPluginRegistrar) {}

// The Firebase SDK for desktop is not available for this build, so the
// plugin registers and does nothing (and zlib and FlatBuffers, which only
// the SDK needs, are not linked).
void FirebaseCorePluginRegisterWithRegistrar(OstrelPluginRegistrar) {}

void UrlOpenerPluginRegisterWithRegistrar(OstrelPluginRegistrar) {}
