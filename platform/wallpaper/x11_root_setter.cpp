// Plain X11: the bitmap becomes a pixmap that is the root window's background
// (with several monitors, a pixmap of the root's size holding each monitor's),
// announced in _XROOTPMAP_ID and ESETROOT_PMAP_ID so that pseudo-transparent
// clients find it. The connection that made it is kept as RetainPermanent so
// the pixmap outlives it; the pixmap of the previous setter is released.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/bmp_pixels.h"
#include "platform/wallpaper/monitor_bitmaps.h"

namespace kestrine::platform {
namespace {

struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

xcb_pixmap_t pixmapProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t prop) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, prop, XCB_ATOM_PIXMAP, 0, 1), nullptr);
    xcb_pixmap_t p = XCB_NONE;
    if (r && r->type == XCB_ATOM_PIXMAP && r->format == 32 && xcb_get_property_value_length(r) == 4)
        p = *static_cast<xcb_pixmap_t*>(xcb_get_property_value(r));
    std::free(r);
    return p;
}

bool trueColour24(const xcb_screen_t* screen) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != screen->root_depth) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != screen->root_visual) continue;
            return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                   v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
        }
    }
    return false;
}

uint8_t bitsPerPixel(const xcb_setup_t* setup, uint8_t depth) {
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) return f.data->bits_per_pixel;
    return 0;
}

class X11RootSetter final : public WallpaperSetter {
  public:
    const char* name() const override { return "x11"; }

    bool apply(const std::string& bitmapPath) override {
        std::string error;
        std::optional<BmpPixels> picture = readBmpFile(bitmapPath, error);
        if (!picture) return false;
        return show([&](const xcb_screen_t*) { return std::move(picture); });
    }

    // One pixmap of the root window's size, each monitor's picture where the
    // monitor lies; what no monitor shows is black.
    bool applyMonitors(const DesktopPictures& pictures) override {
        return show([&](const xcb_screen_t* screen) {
            std::string error;
            CanvasFiles canvases;
            return composeMonitors(pictures, screen->width_in_pixels, screen->height_in_pixels, 0,
                                   0, canvases, error);
        });
    }

  private:
    // `make` gives the root's picture once the screen is known.
    template <class Make>
    bool show(Make make) {
        int screenNumber = 0;
        Connection conn(xcb_connect(nullptr, &screenNumber));
        xcb_connection_t* c = conn.get();
        if (xcb_connection_has_error(c)) return false;
        const xcb_setup_t* setup = xcb_get_setup(c);
        auto it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) return false;
        xcb_screen_t* screen = it.data;
        if ((screen->root_depth != 24 && screen->root_depth != 32) || !trueColour24(screen) ||
            bitsPerPixel(setup, screen->root_depth) != 32)
            return false;
        std::optional<BmpPixels> picture = make(screen);
        if (!picture) return false;
        if (picture->width > 32767 || picture->height > 32767) return false;
        uint16_t w = uint16_t(picture->width), h = uint16_t(picture->height);
        if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            for (uint32_t& p : picture->rows) p = __builtin_bswap32(p);

        xcb_pixmap_t pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, w, h);
        xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, pixmap, 0, nullptr);
        // A request carries at most the server's maximum length; send rows in bands.
        uint64_t maxBytes = uint64_t(xcb_get_maximum_request_length(c)) * 4 - 64;
        uint32_t rowBytes = uint32_t(w) * 4;
        uint32_t band = uint32_t(std::max<uint64_t>(1, maxBytes / rowBytes));
        for (uint32_t y = 0; y < h; y += band) {
            uint32_t rows = std::min<uint32_t>(band, h - y);
            xcb_put_image(
                c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, w, uint16_t(rows), 0, int16_t(y), 0,
                screen->root_depth, rows * rowBytes,
                reinterpret_cast<const uint8_t*>(picture->rows.data() + std::size_t(y) * w));
        }
        xcb_free_gc(c, gc);

        xcb_atom_t rootId = atom(c, "_XROOTPMAP_ID");
        xcb_atom_t esetrootId = atom(c, "ESETROOT_PMAP_ID");
        if (rootId == XCB_ATOM_NONE || esetrootId == XCB_ATOM_NONE) return false;
        xcb_pixmap_t oldRoot = pixmapProperty(c, screen->root, rootId);
        xcb_pixmap_t oldEsetroot = pixmapProperty(c, screen->root, esetrootId);

        uint32_t background = pixmap;
        xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &background);
        xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, rootId, XCB_ATOM_PIXMAP, 32, 1,
                            &pixmap);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, esetrootId, XCB_ATOM_PIXMAP, 32,
                            1, &pixmap);
        // The old pixmap belongs to a client kept only for it; ending that
        // client frees it. Only when both properties agree is it such a one.
        if (oldEsetroot != XCB_NONE && oldEsetroot == oldRoot) xcb_kill_client(c, oldEsetroot);
        xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);

        xcb_get_input_focus_reply_t* sync =
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        bool ok = sync != nullptr && !xcb_connection_has_error(c);
        std::free(sync);
        // Unchecked requests report their errors as events; any one fails the change.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if (event->response_type == 0) ok = false;
            std::free(event);
        }
        return ok;
    }
};

}  // namespace

std::unique_ptr<WallpaperSetter> makeX11RootSetter() {
    return std::make_unique<X11RootSetter>();
}

}  // namespace kestrine::platform
