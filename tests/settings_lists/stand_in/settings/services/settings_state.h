// Stand-in for the settings program skeleton's state until it lands on main: only
// what the list pages' services use.
#pragma once

#include <cstdint>

namespace kestrine::settings {

struct TActionShortCuts {
    std::uint16_t primary = 0;
    std::uint16_t secondary = 0;  // the one secondary entry; 0 for none
    bool operator==(const TActionShortCuts&) const = default;
};

}  // namespace kestrine::settings
