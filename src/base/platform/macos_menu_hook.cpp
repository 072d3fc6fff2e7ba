/*
 * Keeps one process-wide handler together with the owner that bound it; a new binding replaces the
 * old one, whoever made it, and a late unbind by the replaced owner then changes nothing.
 */
#include "base/platform/macos_menu_hook.h"

namespace {

struct BoundHandler {
    std::function<void()> handler;
    const void *owner = nullptr;
};

BoundHandler &bound() {
    // Built on first use, so no caller can reach it before it is constructed.
    static BoundHandler slot;
    return slot;
}

} // namespace

void ensureMacosMenuChannelRegistered() {}

void bindMacosOpenSettingsHandler(std::function<void()> handler, const void *owner) {
    ensureMacosMenuChannelRegistered();
    bound() = {std::move(handler), owner};
}

void unbindMacosOpenSettingsHandler(const void *owner) {
    if (bound().owner == owner)
        bound() = {};
}

bool hasMacosOpenSettingsHandler() {
    return static_cast<bool>(bound().handler);
}
