// Presses one key chord in KWin through its fake-input protocol: the evdev
// codes given, held in order and let go in reverse. KWin offers the protocol
// to any client only when started without its permission checks.
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fake-input-client.h"

namespace {

org_kde_kwin_fake_input* fakeInput = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kListener{global, globalRemove};

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint32_t> codes;
    for (int i = 1; i < argc; ++i) codes.push_back(uint32_t(std::strtoul(argv[i], nullptr, 10)));
    if (codes.empty()) {
        std::fprintf(stderr, "usage: kwin_key EVDEV_CODE...\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_key: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, nullptr);
    wl_display_roundtrip(display);
    if (!fakeInput) {
        std::fprintf(stderr, "kwin_key: the compositor offers no fake input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "kwin_key", "test");
    wl_display_roundtrip(display);
    for (uint32_t code : codes) {
        org_kde_kwin_fake_input_keyboard_key(fakeInput, code, 1);
        wl_display_roundtrip(display);
        usleep(30000);
    }
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        org_kde_kwin_fake_input_keyboard_key(fakeInput, *it, 0);
        wl_display_roundtrip(display);
        usleep(30000);
    }
    wl_display_disconnect(display);
    return 0;
}
