// Reading a Wayland connection with a deadline, so that a compositor that
// accepted and never answers holds nobody.
#pragma once

#include <wayland-client.h>

#include <chrono>

namespace kestrine::platform::wayland {

using Clock = std::chrono::steady_clock;

// Reads and dispatches what the compositor sends until `*done` holds (with no
// `done`, until nothing more has arrived), waiting for it until `deadline`;
// past the deadline it still takes what has arrived, without waiting. False
// when the connection failed or `done` did not come in time.
bool DispatchUntil(wl_display* d, Clock::time_point deadline, const bool* done);

// Everything sent before it has been answered by `deadline`.
bool RoundTrip(wl_display* d, Clock::time_point deadline);

}  // namespace kestrine::platform::wayland
