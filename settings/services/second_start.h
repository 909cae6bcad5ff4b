// A second start of the settings program hands over to the first one. Two started at
// the same moment race: the one holding the lock may not listen yet, or not show its
// window yet, when the other asks; the other keeps asking a while instead of giving up.
#pragma once

#include <chrono>
#include <functional>

#include "common/command_protocol.h"

namespace kestrine::settings {

struct TFirstCopy {
    std::function<bool()> raise;     // true once the running copy brought its window up
    std::function<bool()> takeOver;  // true when the lock came free and this start took it
};

enum class TSecondStart { Raised, TookOver, NoAnswer };

// Asks until the first copy answers, ends (its lock came free), or `patience` ran out.
TSecondStart HandOverToFirstCopy(const TFirstCopy& copy, std::chrono::milliseconds patience,
                                 std::chrono::milliseconds pause);

// What a second start asks of the first: to raise its window, with the token the
// launcher gave this start (XDG_ACTIVATION_TOKEN on Wayland, else X11's
// DESKTOP_STARTUP_ID), so the compositor lets the window take the focus. Either may
// be null; one that cannot travel is passed over.
protocol::CommandRequest SecondStartRaiseRequest(const char* activationToken,
                                                 const char* startupId);

}  // namespace kestrine::settings
