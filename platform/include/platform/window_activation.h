// Tokens with which a window of ours asks a Wayland compositor for the focus; a
// Wayland client cannot raise itself without one.
#pragma once

#include <chrono>
#include <string>

namespace kestrine::platform {

// A token of the compositor's xdg-activation for a window of `appId`, asked with no
// input event behind it: the compositor decides what it allows, and most only mark
// the window as wanting attention. Empty when WAYLAND_DISPLAY names no compositor,
// the compositor has no xdg-activation, or no token comes within `timeout`.
std::string RequestActivationToken(const std::string& appId, std::chrono::milliseconds timeout);

}  // namespace kestrine::platform
