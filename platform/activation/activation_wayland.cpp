#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/wayland/dispatch.h"
#include "platform/window_activation.h"
#include "xdg-activation-client.h"

namespace kestrine::platform {
namespace {

using wayland::Clock;

struct DisplayCloser {
    void operator()(wl_display* d) const { wl_display_disconnect(d); }
};

struct Asked {
    xdg_activation_v1* activation = nullptr;
    std::string token;
    bool tokenDone = false;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* asked = static_cast<Asked*>(data);
    if (asked->activation || std::strcmp(interface, xdg_activation_v1_interface.name) != 0) {
        return;
    }
    asked->activation = static_cast<xdg_activation_v1*>(
        wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

void onToken(void* data, xdg_activation_token_v1*, const char* token) {
    auto* asked = static_cast<Asked*>(data);
    asked->token = token ? token : "";
    asked->tokenDone = true;
}
const xdg_activation_token_v1_listener tokenListener = {onToken};

}  // namespace

std::string RequestActivationToken(const std::string& appId, std::chrono::milliseconds timeout) {
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    if (!socket || !*socket) return {};
    const std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(socket));
    if (!display) return {};
    wl_display* d = display.get();
    const Clock::time_point deadline = Clock::now() + timeout;

    Asked asked;
    wl_registry* registry = wl_display_get_registry(d);
    wl_registry_add_listener(registry, &registryListener, &asked);
    const bool listed = wayland::RoundTrip(d, deadline);

    xdg_activation_token_v1* token = nullptr;
    if (listed && asked.activation) {
        token = xdg_activation_v1_get_activation_token(asked.activation);
        xdg_activation_token_v1_add_listener(token, &tokenListener, &asked);
        if (!appId.empty()) xdg_activation_token_v1_set_app_id(token, appId.c_str());
        xdg_activation_token_v1_commit(token);
        wayland::DispatchUntil(d, deadline, &asked.tokenDone);
    }
    if (token) xdg_activation_token_v1_destroy(token);
    if (asked.activation) xdg_activation_v1_destroy(asked.activation);
    wl_registry_destroy(registry);
    return asked.tokenDone ? asked.token : std::string();
}

}  // namespace kestrine::platform
