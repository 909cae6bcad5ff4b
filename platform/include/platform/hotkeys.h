// System-wide key combinations, registered under a numeric id.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrine::platform {

// Registration modifiers, as stored by both programs.
enum HotKeyModifier : unsigned {
    kModAlt = 1,
    kModControl = 2,
    kModShift = 4,
    kModWin = 8,
};

class HotKeys {
  public:
    virtual ~HotKeys() = default;
    // False when the combination is held by another program or cannot be expressed
    // on this desktop (no key for that code), or is already registered here.
    virtual bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) = 0;
    virtual void unregisterHotKey(int id) = 0;
    // Whether this keyboard has a key for the code at all, so that a refusal can
    // tell a missing key from a combination held elsewhere.
    virtual bool keyExists(unsigned virtualKey) {
        (void)virtualKey;
        return true;
    }
    // Descriptor to watch for readability; -1 when presses are delivered otherwise.
    virtual int eventFd() const = 0;
    // Handles pending events, calling `pressed` with the id of each combination pressed.
    virtual void dispatch(const std::function<void(int id)>& pressed) = 0;
};

// Key grabs on the X root window; null when no X display can be opened.
std::unique_ptr<HotKeys> CreateX11HotKeys();

}  // namespace kestrine::platform
