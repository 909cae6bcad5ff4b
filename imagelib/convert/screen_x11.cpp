/*
 * Asks the X server for one output's rectangle and the desktop's work area, then passes both to
 * GeometryFromOutput, which shifts them to start at (0, 0). Each lookup sends its request and
 * waits for the reply before the next one. A failed RandR or property lookup gives nullopt or an
 * empty list and so leads to a fallback, while a failed connection or a missing screen raises an
 * error. Replies and the connection are released by their owners, also when an error is thrown.
 */
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/screen.h"
#include "core/errors.h"

namespace rastrel {
namespace {

// XCB allocates replies with malloc, so they must go to free, not delete.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// xcb_connect returns a non-null object even when it fails, and that too must be disconnected, so
// the destructor needs no test.
struct Connection {
    xcb_connection_t* c;
    ~Connection() { xcb_disconnect(c); }
};

// The rectangle is in root-window coordinates: a 1920x1080 monitor to the right of another of that
// size gives {1920, 0, 3840, 1080}. A disabled CRTC reports size 0 and gives nullopt.
std::optional<Rect> CrtcRect(xcb_connection_t* c, xcb_randr_crtc_t crtc) {
    if (crtc == XCB_NONE) return std::nullopt;
    Reply<xcb_randr_get_crtc_info_reply_t> info(xcb_randr_get_crtc_info_reply(
        c, xcb_randr_get_crtc_info(c, crtc, XCB_CURRENT_TIME), nullptr));
    if (!info || info->width == 0 || info->height == 0) return std::nullopt;
    return Rect{info->x, info->y, info->x + info->width, info->y + info->height};
}

// An output that is switched off has no CRTC; CrtcRect turns that into nullopt, so PrimaryRect
// goes on looking.
std::optional<Rect> OutputRect(xcb_connection_t* c, xcb_randr_output_t output) {
    if (output == XCB_NONE) return std::nullopt;
    Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
        c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
    if (!info) return std::nullopt;
    return CrtcRect(c, info->crtc);
}

// The primary output, else the first output that shows something.
std::optional<Rect> PrimaryRect(xcb_connection_t* c, xcb_window_t root) {
    // This reply stays in the connection's cache and belongs to XCB, so it must not be put in a
    // Reply and freed.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present) return std::nullopt;
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
    // The two requests below, for the primary output and the current resources, exist from RandR
    // 1.3 on.
    if (!version || (version->major_version == 1 && version->minor_version < 3)) {
        return std::nullopt;
    }
    Reply<xcb_randr_get_output_primary_reply_t> primary(
        xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, root), nullptr));
    // The primary output may be unset or switched off; both cases fall through to the search.
    if (primary) {
        if (auto r = OutputRect(c, primary->output)) return r;
    }
    Reply<xcb_randr_get_screen_resources_current_reply_t> res(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!res) return std::nullopt;
    // Points into the memory of res, which must therefore live until the loop ends.
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(res.get());
    const int n = xcb_randr_get_screen_resources_current_outputs_length(res.get());
    for (int i = 0; i < n; ++i) {
        if (auto r = OutputRect(c, outputs[i])) return r;
    }
    return std::nullopt;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    // The argument 1 means "only if it exists": a name the server does not know gives
    // XCB_ATOM_NONE instead of a new atom.
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// CARDINAL values of a root property, at most `count` of them.
std::vector<std::uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t root, const char* name,
                                     std::uint32_t count) {
    const xcb_atom_t atom = Atom(c, name);
    if (atom == xcb_atom_t{XCB_ATOM_NONE}) return {};
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom, XCB_ATOM_CARDINAL, 0, count), nullptr));
    // A property that is not set comes back with type 0 and format 0, so this test refuses it
    // along with properties of another type.
    if (!r || r->format != 32 || r->type != XCB_ATOM_CARDINAL) return {};
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes, so 16 bytes make 4 values. They are copied out because the reply is
    // freed on return.
    const int n = xcb_get_property_value_length(r.get()) / 4;
    return {v, v + n};
}

// _NET_WORKAREA holds x, y, width and height for each desktop in turn. Desktop 2 therefore needs
// 12 values and its own begin at index 8. When the current desktop is unknown, the first one is
// used.
std::optional<Rect> WorkArea(xcb_connection_t* c, xcb_window_t root) {
    const auto current = Cardinals(c, root, "_NET_CURRENT_DESKTOP", 1);
    const std::uint32_t desktop = current.empty() ? 0 : current[0];
    // Also keeps desktop + 1 from wrapping: 0xFFFFFFFF would give 0, the size test below would
    // pass, and the read would go far out of bounds.
    if (desktop > 1024) return std::nullopt;
    const auto v = Cardinals(c, root, "_NET_WORKAREA", 4 * (desktop + 1));
    if (v.size() < 4 * std::size_t{desktop + 1}) return std::nullopt;
    const std::uint32_t* a = v.data() + 4 * std::size_t{desktop};
    const auto x = static_cast<std::int32_t>(a[0]), y = static_cast<std::int32_t>(a[1]);
    // Sizes beyond any screen are not trusted enough to add them.
    if (a[2] > 65535 || a[3] > 65535) return std::nullopt;
    return Rect{x, y, x + static_cast<std::int32_t>(a[2]), y + static_cast<std::int32_t>(a[3])};
}

}  // namespace

ScreenGeometry QueryDisplayGeometry() {
    int screenNumber = 0;
    // A null name makes XCB use DISPLAY, and screenNumber receives the screen given there, such as
    // 1 for ":0.1".
    Connection conn{xcb_connect(nullptr, &screenNumber)};
    if (xcb_connection_has_error(conn.c)) {
        const char* name = std::getenv("DISPLAY");
        throw Error("EDisplayError", std::string("Cannot open the X display \"") +
                                         (name ? name : "") + "\" to learn the screen size");
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn.c));
    // rem counts the screens left including the current one, so it reaches 0 when screenNumber is
    // past the last.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) throw Error("EDisplayError", "The X display has no such screen");
    const xcb_screen_t* screen = it.data;
    const Rect output =
        PrimaryRect(conn.c, screen->root)
            .value_or(Rect{0, 0, screen->width_in_pixels, screen->height_in_pixels});
    return GeometryFromOutput(output, WorkArea(conn.c, screen->root));
}

}  // namespace rastrel
