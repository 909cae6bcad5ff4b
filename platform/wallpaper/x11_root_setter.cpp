// Plain X11: the bitmap becomes a pixmap that is the root window's background
// (with several monitors, a pixmap of the root's size holding each monitor's),
// announced in _XROOTPMAP_ID and ESETROOT_PMAP_ID so that pseudo-transparent
// clients find it. The connection that made it is kept as RetainPermanent so
// the pixmap outlives it; the pixmap of the previous setter is released.
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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

xcb_intern_atom_cookie_t askAtom(xcb_connection_t* c, const char* name) {
    return xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
}

xcb_atom_t atomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t asked) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, asked, nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

xcb_get_property_cookie_t askPixmap(xcb_connection_t* c, xcb_window_t root, xcb_atom_t prop) {
    return xcb_get_property(c, 0, root, prop, XCB_ATOM_PIXMAP, 0, 1);
}

xcb_pixmap_t pixmapOf(xcb_connection_t* c, xcb_get_property_cookie_t asked) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, asked, nullptr);
    xcb_pixmap_t p = XCB_NONE;
    if (r && r->type == XCB_ATOM_PIXMAP && r->format == 32 &&
        xcb_get_property_value_length(r) == 4) {
        p = *static_cast<xcb_pixmap_t*>(xcb_get_property_value(r));
    }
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

// A rectangle of the root window's picture at (x, y), row by row from the top,
// each row 32-bit pixels in the server's byte order.
struct RootPart {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::function<const uint8_t*(uint32_t y)> row;
};

// The parts go on in turn, a later one over an earlier; with `black`, on a
// black pixmap, else they cover it all.
struct RootPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<RootPart> parts;
    bool black = false;
};

// What the server's screen takes.
struct ScreenFormat {
    uint8_t depth = 0;
    bool lsbFirst = true;
};

// Decoded pixels, put in the server's byte order.
RootPicture rowsOf(BmpPixels& pixels, ScreenFormat format) {
    if (!format.lsbFirst) {
        for (uint32_t& p : pixels.rows) p = __builtin_bswap32(p);
    }
    const auto row = [&pixels](uint32_t y) {
        return reinterpret_cast<const uint8_t*>(pixels.rows.data() + std::size_t(y) * pixels.width);
    };
    return {pixels.width, pixels.height, {{0, 0, pixels.width, pixels.height, row}}};
}

// Each monitor's part of its mapped canvas where the monitor lies, the primary
// last, cut as composeMonitors cuts it: the canvases go to the server from
// where they lie, with no picture of the whole root made on this side.
std::optional<RootPicture> mappedMonitors(const DesktopPictures& pictures, uint32_t width,
                                          uint32_t height, std::map<std::string, MappedBmp>& mapped,
                                          std::string& error) {
    RootPicture out{width, height, {}, true};
    for (auto m = pictures.monitors.rbegin(); m != pictures.monitors.rend(); ++m) {
        auto found = mapped.find(m->canvas);
        if (found == mapped.end()) {
            std::optional<MappedBmp> file = MappedBmp::open(m->canvas, error);
            if (!file) return std::nullopt;
            found = mapped.emplace(m->canvas, std::move(*file)).first;
        }
        const MappedBmp& canvas = found->second;
        int64_t srcX = m->canvasX, srcY = m->canvasY;
        int64_t dstX = m->bounds.left, dstY = m->bounds.top;
        int64_t w = m->bounds.width(), h = m->bounds.height();
        const int64_t cutX = std::max({int64_t(0), -srcX, -dstX});
        const int64_t cutY = std::max({int64_t(0), -srcY, -dstY});
        srcX += cutX, dstX += cutX, w -= cutX;
        srcY += cutY, dstY += cutY, h -= cutY;
        w = std::min({w, int64_t(canvas.width()) - srcX, int64_t(width) - dstX});
        h = std::min({h, int64_t(canvas.height()) - srcY, int64_t(height) - dstY});
        if (w <= 0 || h <= 0) continue;
        out.parts.push_back({int32_t(dstX), int32_t(dstY), uint32_t(w), uint32_t(h),
                             [&canvas, srcX, srcY](uint32_t y) {
                                 return canvas.row(uint32_t(srcY + y)) + std::size_t(srcX) * 4;
                             }});
    }
    return out;
}

// PutImage requests of at most the server's length; the rows go out from where
// they lie, nothing is copied on this side.
void putRows(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_gcontext_t gc, uint8_t depth,
             const RootPart& picture) {
    constexpr uint32_t kRowsPerRequest = 256;  // one iovec a row, well below IOV_MAX
    const uint32_t rowBytes = picture.width * 4;
    const uint64_t maxBytes = uint64_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const auto band =
        uint32_t(std::clamp<uint64_t>(maxBytes / rowBytes, 1, uint64_t(kRowsPerRequest)));
    // xcb_send_request uses the two entries before the request's own.
    std::vector<iovec> parts(2 + 1 + band);
    for (uint32_t y = 0; y < picture.height; y += band) {
        const uint32_t rows = std::min(band, picture.height - y);
        xcb_put_image_request_t request{};
        request.format = XCB_IMAGE_FORMAT_Z_PIXMAP;
        request.drawable = pixmap;
        request.gc = gc;
        request.width = uint16_t(picture.width);
        request.height = uint16_t(rows);
        request.dst_x = int16_t(picture.x);
        request.dst_y = int16_t(picture.y + int32_t(y));
        request.depth = depth;
        parts[2] = {&request, sizeof request};
        for (uint32_t r = 0; r < rows; ++r) {
            parts[3 + r] = {const_cast<uint8_t*>(picture.row(y + r)), rowBytes};
        }
        xcb_protocol_request_t protocol{};
        protocol.count = 1 + rows;
        protocol.opcode = XCB_PUT_IMAGE;
        protocol.isvoid = 1;
        xcb_send_request(c, 0, parts.data() + 2, &protocol);
    }
}

class X11RootSetter final : public WallpaperSetter {
  public:
    const char* name() const override { return "x11"; }

    bool apply(const std::string& bitmapPath) override {
        std::optional<MappedBmp> mapped;
        std::optional<BmpPixels> decoded;
        return show([&](const xcb_screen_t*, ScreenFormat format) -> std::optional<RootPicture> {
            std::string error;
            // A 32-bit file's rows are what a screen of depth 24 takes: its
            // fourth byte is padding there.
            if (format.depth == 24 && format.lsbFirst) {
                mapped = MappedBmp::open(bitmapPath, error);
                if (mapped) {
                    const MappedBmp& file = *mapped;
                    return RootPicture{file.width(),
                                       file.height(),
                                       {{0, 0, file.width(), file.height(),
                                         [&file](uint32_t y) { return file.row(y); }}}};
                }
            }
            decoded = readBmpFile(bitmapPath, error);
            if (!decoded) return std::nullopt;
            return rowsOf(*decoded, format);
        });
    }

    // One pixmap of the root window's size, each monitor's picture where the
    // monitor lies; what no monitor shows is black.
    bool applyMonitors(const DesktopPictures& pictures) override {
        std::map<std::string, MappedBmp> mapped;
        std::optional<BmpPixels> composed;
        return show(
            [&](const xcb_screen_t* screen, ScreenFormat format) -> std::optional<RootPicture> {
                std::string error;
                if (format.depth == 24 && format.lsbFirst) {
                    std::optional<RootPicture> parts = mappedMonitors(
                        pictures, screen->width_in_pixels, screen->height_in_pixels, mapped, error);
                    if (parts) return parts;
                    mapped.clear();  // not all the library's own kind: decoded below
                }
                CanvasFiles canvases;
                composed = composeMonitors(pictures, screen->width_in_pixels,
                                           screen->height_in_pixels, 0, 0, canvases, error);
                if (!composed) return std::nullopt;
                return rowsOf(*composed, format);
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
        // Asked first, so that their answers do not wait behind the picture.
        xcb_intern_atom_cookie_t rootIdAsked = askAtom(c, "_XROOTPMAP_ID");
        xcb_intern_atom_cookie_t esetrootIdAsked = askAtom(c, "ESETROOT_PMAP_ID");
        std::optional<RootPicture> picture = make(
            screen,
            ScreenFormat{screen->root_depth, setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST});
        xcb_atom_t rootId = atomOf(c, rootIdAsked);
        xcb_atom_t esetrootId = atomOf(c, esetrootIdAsked);
        if (!picture) return false;
        if (picture->width > 32767 || picture->height > 32767) return false;
        if (rootId == XCB_ATOM_NONE || esetrootId == XCB_ATOM_NONE) return false;
        xcb_get_property_cookie_t oldRootAsked = askPixmap(c, screen->root, rootId);
        xcb_get_property_cookie_t oldEsetrootAsked = askPixmap(c, screen->root, esetrootId);

        xcb_pixmap_t pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, uint16_t(picture->width),
                          uint16_t(picture->height));
        xcb_gcontext_t gc = xcb_generate_id(c);
        const uint32_t black = 0;
        xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &black);
        if (picture->black) {
            const xcb_rectangle_t all{0, 0, uint16_t(picture->width), uint16_t(picture->height)};
            xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
        }
        for (const RootPart& part : picture->parts) {
            putRows(c, pixmap, gc, screen->root_depth, part);
        }
        xcb_free_gc(c, gc);

        xcb_pixmap_t oldRoot = pixmapOf(c, oldRootAsked);
        xcb_pixmap_t oldEsetroot = pixmapOf(c, oldEsetrootAsked);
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
