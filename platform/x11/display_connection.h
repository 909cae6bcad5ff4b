// One connection to the X display for the queries a process makes again and
// again (the application in front and the monitors, at every change), so that
// each of them pays only for its own round trips.
#pragma once

#include <xcb/xcb.h>

#include <functional>

namespace kestrine::platform::x11 {

struct Display {
    xcb_connection_t* connection = nullptr;
    const xcb_screen_t* screen = nullptr;  // the screen DISPLAY names
};

// Runs `query` on the connection to the display that DISPLAY names, kept from
// one call to the next. A connection the server has ended, or one to another
// display than DISPLAY now names, is replaced; when the server turns out to be
// gone during `query`, it runs once more on a new connection. False, without
// running `query`, when the display cannot be reached. Calls take turns.
bool withDisplay(const std::function<void(const Display&)>& query);

}  // namespace kestrine::platform::x11
