// Both programs where no window system can start: one line saying what was
// tried and what is missing, and status 2, never the toolkit's abort.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;

TEST(WaylandStart, NoWindowSystemEndsWithOneLineAndStatusTwo) {
    Sandbox box;
    struct Case {
        const char* program;
        const char* forced;  // QT_QPA_PLATFORM, or null
        const char* expected;
    };
    // A compositor that went away leaves no socket that accepts.
    const Case cases[] = {
        {"kestrine", nullptr,
         "kestrine: no window system to start on: tried wayland (no "
         "compositor answers at WAYLAND_DISPLAY=wayland-gone), xcb (DISPLAY "
         "is not set)\n"},
        {"kestrine-ui", nullptr,
         "kestrine-ui: no window system to start on: tried wayland (no "
         "compositor answers at WAYLAND_DISPLAY=wayland-gone), xcb "
         "(DISPLAY is not set)\n"},
        {"kestrine", "wayland",
         "kestrine: no window system to start on: tried wayland, none of them started\n"},
        {"kestrine-ui", "wayland;xcb",
         "kestrine-ui: no window system to start on: tried wayland;xcb, none of them started\n"},
    };
    unsetenv("DISPLAY");
    setenv("WAYLAND_DISPLAY", "wayland-gone", 1);
    for (const Case& c : cases) {
        if (c.forced) {
            setenv("QT_QPA_PLATFORM", c.forced, 1);
        } else {
            unsetenv("QT_QPA_PLATFORM");
        }
        Process program({std::string(KESTRINE_PROGRAM_DIR) + "/" + c.program},
                        box.root + "/" + c.program);
        EXPECT_EQ(program.wait(20s), 2)
            << c.program << " " << (c.forced ? c.forced : "") << ": " << program.errors();
        EXPECT_EQ(program.errors(), c.expected);
    }
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
}  // namespace kestrine::e2e
