#include <wayland-client.h>

#include <cstring>

#include "platform/wallpaper/backends.h"

namespace kestrine::platform {
namespace {

struct Search {
    const char* interface;
    bool found = false;
};

void global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* search = static_cast<Search*>(data);
    if (std::strcmp(interface, search->interface) == 0) search->found = true;
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kListener = {global, globalRemove};

}  // namespace

bool WaylandOffers(const char* interface) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return false;
    Search search{interface};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, &search);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && search.found;
}

}  // namespace kestrine::platform
