#include "virtual_keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace kestrine::platform {
namespace {

struct Entry {
    unsigned vk;
    std::uint32_t keysym;
};

// Codes with a fixed key. Letters, digits, function and keypad keys are computed below.
constexpr std::array kTable{
    Entry{8, XK_BackSpace},
    Entry{9, XK_Tab},
    Entry{9, XK_ISO_Left_Tab},
    Entry{12, XK_Clear},
    Entry{12, XK_KP_Begin},
    Entry{13, XK_Return},
    Entry{13, XK_KP_Enter},
    Entry{16, XK_Shift_L},
    Entry{16, XK_Shift_R},
    Entry{17, XK_Control_L},
    Entry{17, XK_Control_R},
    Entry{18, XK_Alt_L},
    Entry{18, XK_Alt_R},
    Entry{19, XK_Pause},
    Entry{20, XK_Caps_Lock},
    Entry{27, XK_Escape},
    Entry{32, XK_space},
    Entry{33, XK_Prior},
    Entry{34, XK_Next},
    Entry{35, XK_End},
    Entry{36, XK_Home},
    Entry{37, XK_Left},
    Entry{38, XK_Up},
    Entry{39, XK_Right},
    Entry{40, XK_Down},
    Entry{41, XK_Select},
    Entry{43, XK_Execute},
    Entry{44, XK_Print},
    Entry{45, XK_Insert},
    Entry{46, XK_Delete},
    Entry{47, XK_Help},
    Entry{91, XK_Super_L},
    Entry{92, XK_Super_R},
    Entry{93, XK_Menu},
    Entry{106, XK_KP_Multiply},
    Entry{107, XK_KP_Add},
    Entry{108, XK_KP_Separator},
    Entry{109, XK_KP_Subtract},
    Entry{110, XK_KP_Decimal},
    Entry{111, XK_KP_Divide},
    Entry{144, XK_Num_Lock},
    Entry{145, XK_Scroll_Lock},
    Entry{166, XF86XK_Back},
    Entry{167, XF86XK_Forward},
    Entry{168, XF86XK_Refresh},
    Entry{169, XF86XK_Stop},
    Entry{170, XF86XK_Search},
    Entry{171, XF86XK_Favorites},
    Entry{172, XF86XK_HomePage},
    Entry{173, XF86XK_AudioMute},
    Entry{174, XF86XK_AudioLowerVolume},
    Entry{175, XF86XK_AudioRaiseVolume},
    Entry{176, XF86XK_AudioNext},
    Entry{177, XF86XK_AudioPrev},
    Entry{178, XF86XK_AudioStop},
    Entry{179, XF86XK_AudioPlay},
    Entry{180, XF86XK_Mail},
    Entry{186, XK_semicolon},
    Entry{187, XK_equal},
    Entry{188, XK_comma},
    Entry{189, XK_minus},
    Entry{190, XK_period},
    Entry{191, XK_slash},
    Entry{192, XK_grave},
    Entry{219, XK_bracketleft},
    Entry{220, XK_backslash},
    Entry{221, XK_bracketright},
    Entry{222, XK_apostrophe},
};

}  // namespace

std::vector<std::uint32_t> KeysymsForVirtualKey(unsigned vk) {
    if (vk >= '0' && vk <= '9') return {XK_0 + (vk - '0')};
    if (vk >= 'A' && vk <= 'Z') return {XK_a + (vk - 'A')};
    if (vk >= 96 && vk <= 105) return {XK_KP_0 + (vk - 96)};
    if (vk >= 112 && vk <= 135) return {XK_F1 + (vk - 112)};
    std::vector<std::uint32_t> out;
    for (const Entry& e : kTable) {
        if (e.vk == vk) out.push_back(e.keysym);
    }
    return out;
}

unsigned VirtualKeyForKeysym(std::uint32_t keysym) {
    if (keysym >= XK_0 && keysym <= XK_9) return '0' + (keysym - XK_0);
    if (keysym >= XK_a && keysym <= XK_z) return 'A' + (keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z) return 'A' + (keysym - XK_A);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return 96 + (keysym - XK_KP_0);
    if (keysym >= XK_F1 && keysym <= XK_F24) return 112 + (keysym - XK_F1);
    for (const Entry& e : kTable) {
        if (e.keysym == keysym) return e.vk;
    }
    return 0;
}

}  // namespace kestrine::platform
