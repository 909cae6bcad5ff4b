#include <wayland-client.h>

#include <chrono>
#include <cstring>

#include "platform/wallpaper/backends.h"
#include "platform/wayland/dispatch.h"

namespace kestrine::platform {
namespace {

// A compositor answers its registry at once; one that accepted and never
// answers must not hold the engine's start.
constexpr auto kAnswerDeadline = std::chrono::milliseconds(1000);

struct Search {
    const char* interface;
    bool found = false;
};

void global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* search = static_cast<Search*>(data);
    if (std::strcmp(interface, search->interface) == 0) search->found = true;
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {global, globalRemove};

}  // namespace

bool WaylandOffers(const char* interface, bool* live) {
    wl_display* display = wl_display_connect(nullptr);
    if (live) *live = display != nullptr;
    if (!display) return false;
    Search search{interface};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &search);
    const bool answered = wayland::RoundTrip(display, wayland::Clock::now() + kAnswerDeadline);
    if (live) *live = answered;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && search.found;
}

}  // namespace kestrine::platform
