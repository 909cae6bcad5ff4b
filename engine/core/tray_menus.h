// The tray icon's two menus and its mouse rules, as data and pure decisions, so
// the widget only draws what these say.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/core/ports.h"

namespace kestrine::engine {

enum class TrayCommand {
    None,
    NextWall,
    PrevWall,
    StopMusic,
    ShowInfo,
    ShowSettings,
    OpenHelp,
    ShowAbout,
    Exit,
    CancelPause,
    PopupMenu,
};

struct TrayMenuItem {
    const char* builtInCaption;  // UTF-8; "-" for a separator
    const char* captionKey;      // nullptr: the caption is not translated
    TrayCommand command;
    bool onlyWhileSoundPlays;

    bool separator() const { return builtInCaption[0] == '-' && builtInCaption[1] == '\0'; }
};

// Item ids are positions in these lists.
std::span<const TrayMenuItem> TrayMenuItems();
std::span<const TrayMenuItem> PauseMenuItems();
// The pause menu's first item: grey, bold, its caption the countdown.
inline constexpr int kCountdownItem = 0;

enum class TrayMenuKind { Tray, Pause };
TrayMenuKind MenuToShow(bool pauseRunning);

bool ItemVisible(const TrayMenuItem& item, bool soundPlaying);
// Items with a key take its translation, empty when the language file lacks it.
std::string ItemCaption(const TrayMenuItem& item, const Texts& texts);

enum class MouseButton { Left, Right, Middle };

// What a released button asks for. `trayClickAction` is "TrayClickAction";
// `ctrlHeld` is the keyboard state at that moment.
TrayCommand ClickCommand(MouseButton button, int32_t trayClickAction, bool ctrlHeld,
                         bool pauseRunning);

}  // namespace kestrine::engine
