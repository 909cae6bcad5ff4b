// The application in front: _NET_ACTIVE_WINDOW of the root window, that
// window's _NET_WM_PID, then the link /proc/<pid>/exe.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/foreground_app.h"
#include "platform/x11/display_connection.h"

namespace kestrine::platform {
namespace {

// The 1 asks for an existing atom only: a name no client has ever used comes back as
// XCB_ATOM_NONE, and cardinalProperty then answers 0 without asking the server.
xcb_intern_atom_cookie_t askAtom(xcb_connection_t* c, const char* name) {
    return xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name);
}

xcb_atom_t atomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t asked) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, asked, nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// One 32-bit item of a property of the given type; 0 when absent.
uint32_t cardinalProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    if (prop == XCB_ATOM_NONE) return 0;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1), nullptr);
    uint32_t value = 0;
    // When the stored type differs, the server reports that type and sends no value, so type,
    // format and length are checked before the copy.
    if (r && r->type == type && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        std::memcpy(&value, xcb_get_property_value(r), 4);
    std::free(r);
    return value;
}

class X11ForegroundApplication final : public ForegroundApplication {
  public:
    std::string path() override {
        uint32_t pid = 0;
        x11::withDisplay([&](const x11::Display& display) {
            xcb_connection_t* c = display.connection;
            // The query can run a second time on a new connection; a pid from the first run must
            // not survive into it.
            pid = 0;
            // Both requests go out before either reply is awaited, so the two atoms cost one round
            // trip.
            xcb_intern_atom_cookie_t activeAsked = askAtom(c, "_NET_ACTIVE_WINDOW");
            xcb_intern_atom_cookie_t pidAsked = askAtom(c, "_NET_WM_PID");
            xcb_atom_t activeAtom = atomOf(c, activeAsked);
            xcb_atom_t pidAtom = atomOf(c, pidAsked);
            xcb_window_t active =
                cardinalProperty(c, display.screen->root, activeAtom, XCB_ATOM_WINDOW);
            if (active != XCB_NONE) pid = cardinalProperty(c, active, pidAtom, XCB_ATOM_CARDINAL);
        });
        // Covers an unreachable display, no active window and a window without the pid property
        // alike.
        if (pid == 0) return {};

        std::string link = "/proc/" + std::to_string(pid) + "/exe";
        char buffer[4096];
        ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
        // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
        // counts as cut off: 4095 bytes pass, 4096 give an empty path.
        if (n <= 0 || std::size_t(n) >= sizeof buffer) return {};
        return std::string(buffer, std::size_t(n));
    }
};

}  // namespace

std::unique_ptr<ForegroundApplication> makeForegroundApplication() {
    return std::make_unique<X11ForegroundApplication>();
}

}  // namespace kestrine::platform
