#pragma once

#include <functional>

// The macOS application menu's "open settings" command. This build has no
// such menu: registering does nothing and the bound handler is never called.
void ensureMacosMenuChannelRegistered();
void bindMacosOpenSettingsHandler(std::function<void()> handler, const void *owner);
// Releases the handler only if `owner` bound the one that is there now.
void unbindMacosOpenSettingsHandler(const void *owner);
bool hasMacosOpenSettingsHandler();
