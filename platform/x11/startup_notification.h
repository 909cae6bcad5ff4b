// The end of a launcher's startup notification (its busy pointer, the task bar's
// entry "starting") for a start that shows its window through another process.
#pragma once

#include <xcb/xcb.h>

#include <string>

namespace kestrine::platform::x11 {

// The message "remove" for the startup id `id`, the value quoted.
std::string StartupRemoveMessage(const std::string& id);

// Sends StartupRemoveMessage(id) to the root window of `window` (one of this
// client's), in the 20-byte pieces of the protocol. False when the window's root
// cannot be learnt.
bool EndStartupSequence(xcb_connection_t* connection, xcb_window_t window, const std::string& id);

}  // namespace kestrine::platform::x11
