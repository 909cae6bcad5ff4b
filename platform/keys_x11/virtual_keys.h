// Translation between the stored Windows virtual-key codes and X keysyms.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrine::platform {

// The keysyms that produce a virtual-key code, preferred first; empty when the code
// has no key on an X keyboard.
std::vector<std::uint32_t> KeysymsForVirtualKey(unsigned virtualKey);

// The virtual-key code of a keysym, 0 when none.
unsigned VirtualKeyForKeysym(std::uint32_t keysym);

}  // namespace kestrine::platform
