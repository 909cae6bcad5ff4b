// The application in front: _NET_ACTIVE_WINDOW of the root window, that
// window's _NET_WM_PID (else the pid the X server knows for the window's
// client), then the link /proc/<pid>/exe.
#include <xcb/res.h>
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

// The process of the client that made `w`, from the X-Resource extension;
// 0 when the server does not know it (a client over TCP) or lacks the extension.
uint32_t clientPid(xcb_connection_t* c, xcb_window_t w) {
    // A request of a missing extension would end the shared connection.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_res_id);
    if (!ext || !ext->present) return 0;
    xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_res_query_client_ids_reply_t* r =
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr);
    if (!r) return 0;
    uint32_t pid = 0;
    for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(r);
         it.rem > 0; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(it.data) >= 1) {
            pid = *xcb_res_client_id_value_value(it.data);
            break;
        }
    }
    std::free(r);
    return pid;
}

class X11ForegroundApplication final : public ForegroundApplication {
  public:
    std::string path() override {
        uint32_t pid = 0;
        x11::withDisplay([&](const x11::Display& display) {
            xcb_connection_t* c = display.connection;
            pid = 0;
            xcb_intern_atom_cookie_t activeAsked = askAtom(c, "_NET_ACTIVE_WINDOW");
            xcb_intern_atom_cookie_t pidAsked = askAtom(c, "_NET_WM_PID");
            xcb_atom_t activeAtom = atomOf(c, activeAsked);
            xcb_atom_t pidAtom = atomOf(c, pidAsked);
            xcb_window_t active =
                cardinalProperty(c, display.screen->root, activeAtom, XCB_ATOM_WINDOW);
            if (active == XCB_NONE) return;
            pid = cardinalProperty(c, active, pidAtom, XCB_ATOM_CARDINAL);
            if (pid == 0) pid = clientPid(c, active);
        });
        return executableOf(long(pid));
    }
};

}  // namespace

std::unique_ptr<ForegroundApplication> makeX11ForegroundApplication() {
    return std::make_unique<X11ForegroundApplication>();
}

std::unique_ptr<ForegroundApplication> makeForegroundApplication() {
    const SessionFacts facts = SessionFacts::fromProcess();
    switch (chooseForegroundSource(facts)) {
        case ForegroundSource::X11:
            return makeX11ForegroundApplication();
        case ForegroundSource::SwayIpc:
            return makeSwayForegroundApplication(facts.swaySocket);
        case ForegroundSource::Hyprland:
            return makeHyprlandForegroundApplication(facts.hyprlandSignature);
        case ForegroundSource::KWin:
        case ForegroundSource::NotTold:
        case ForegroundSource::None:
            break;
    }
    return makeNotToldForegroundApplication();
}

}  // namespace kestrine::platform
