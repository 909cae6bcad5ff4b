#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/wallpaper/backends.h"

namespace kestrine::platform {
namespace {

// A compositor answers its registry at once; one that accepted and never
// answers must not hold the engine's start.
constexpr auto kAnswerDeadline = std::chrono::milliseconds(1000);

struct Search {
    const char* interface;
    bool found = false;
    bool done = false;
};

void global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* search = static_cast<Search*>(data);
    if (std::strcmp(interface, search->interface) == 0) search->found = true;
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {global, globalRemove};

void synced(void* data, wl_callback*, uint32_t) {
    static_cast<Search*>(data)->done = true;
}

const wl_callback_listener kSyncListener = {synced};

// Dispatches until the sync has come back; false on an error or the deadline.
bool awaitSync(wl_display* display, const Search& search) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
    while (!search.done) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) return false;
            if (search.done) return true;
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        const int ready = left > 0 ? poll(&p, 1, int(left)) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno == EINTR) continue;
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool WaylandOffers(const char* interface, bool* live) {
    wl_display* display = wl_display_connect(nullptr);
    if (live) *live = display != nullptr;
    if (!display) return false;
    Search search{interface};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &search);
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &kSyncListener, &search);
    const bool answered = awaitSync(display, search);
    if (live) *live = answered;
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && search.found;
}

}  // namespace kestrine::platform
