// The screen geometry as a real X server reports it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <vector>

#include "convert/convert.h"
#include "convert/screen.h"
#include "support/xvfb_session.h"

namespace rastrel {
namespace {

// Sets a CARDINAL[] property of the root window, as a window manager does.
void SetRootCardinals(const char* name, const std::vector<std::uint32_t>& values) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_CARDINAL, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
    std::free(atom);
    xcb_flush(c);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

TEST(QueryDisplayGeometry, SizeAndWorkAreaFromXvfb) {
    unsetenv("RASTREL_SCREEN");
    unsetenv("RASTREL_WORKAREA");
    kestrine::testing::XvfbSession x("1280x1024x24");
    EXPECT_EQ(QueryDisplayGeometry(), (ScreenGeometry{1280, 1024, {0, 0, 1280, 1024}}));

    SetRootCardinals("_NET_WORKAREA", {0, 0, 1280, 984});
    EXPECT_EQ(QueryDisplayGeometry(), (ScreenGeometry{1280, 1024, {0, 0, 1280, 984}}));

    // Per desktop; the current one counts. A bar on the left of desktop 1.
    SetRootCardinals("_NET_WORKAREA", {0, 0, 1280, 984, 64, 0, 1216, 1024});
    SetRootCardinals("_NET_CURRENT_DESKTOP", {1});
    EXPECT_EQ(QueryDisplayGeometry(), (ScreenGeometry{1280, 1024, {64, 0, 1280, 1024}}));

    // The conversion asks the display when nothing overrides it.
    const std::optional<Bitmap> canvas =
        ConvertToWallpaper("tests/imagelib_convert/fixtures/picture_4x3.bmp", {6, 6, 1, 0, true});
    ASSERT_TRUE(canvas.has_value());
    EXPECT_EQ(canvas->width(), 1280u);
    EXPECT_EQ(canvas->height(), 1024u);
    // Best scale into the 1216 x 1024 area: 1216 x 912 at (64, 56).
    EXPECT_EQ(PixelAt(*canvas, 63, 500), (PaletteEntry{0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(*canvas, 64, 500).alpha, 255);
    EXPECT_EQ(PixelAt(*canvas, 700, 55), (PaletteEntry{0, 0, 0, 255}));
    EXPECT_NE(PixelAt(*canvas, 700, 56), (PaletteEntry{0, 0, 0, 255}));
}

}  // namespace
}  // namespace rastrel
