/*
 * Holds the two tray menus as fixed tables and decides which menu, items, captions and click
 * actions apply. The functions keep no state: the caller passes in whether a pause runs, whether
 * sound plays and whether Ctrl is held. Since item ids are table positions, hidden items keep
 * their place and the caller filters with ItemVisible rather than renumbering.
 */
#include "engine/core/tray_menus.h"

#include <array>

namespace kestrine::engine {
namespace {

// Inserting or moving a row changes the ids of those after it. The stop-music row and the
// separator above it share the sound flag, so both vanish together and no two separators meet.
constexpr std::array<TrayMenuItem, 13> kTrayMenu{{
    {"Следующие обои", "Main.NextWall", TrayCommand::NextWall, false},
    {"Предыдущие обои", "Main.PrevWall", TrayCommand::PrevWall, false},
    {"-", nullptr, TrayCommand::None, true},
    {"Остановить музыку", "Main.StopMusic", TrayCommand::StopMusic, true},
    {"-", nullptr, TrayCommand::None, false},
    {"Информация...", "Main.Info", TrayCommand::ShowInfo, false},
    {"-", nullptr, TrayCommand::None, false},
    {"Настройки...", "Main.Settings", TrayCommand::ShowSettings, false},
    {"-", nullptr, TrayCommand::None, false},
    {"Справка...", "Main.Help", TrayCommand::OpenHelp, false},
    {"О программе...", "Main.About", TrayCommand::ShowAbout, false},
    {"-", nullptr, TrayCommand::None, false},
    {"Выход", "Main.Exit", TrayCommand::Exit, false},
}};

// The first row must stay at kCountdownItem. It has no key because its caption is replaced by the
// countdown.
constexpr std::array<TrayMenuItem, 5> kPauseMenu{{
    {"Таймаут", nullptr, TrayCommand::None, false},
    {"-", nullptr, TrayCommand::None, false},
    {"Отменить таймаут", "Main.CancelTimeOut", TrayCommand::CancelPause, false},
    {"-", nullptr, TrayCommand::None, false},
    {"Выход", "Main.Exit", TrayCommand::Exit, false},
}};

}  // namespace

std::span<const TrayMenuItem> TrayMenuItems() {
    return kTrayMenu;
}
std::span<const TrayMenuItem> PauseMenuItems() {
    return kPauseMenu;
}

TrayMenuKind MenuToShow(bool pauseRunning) {
    return pauseRunning ? TrayMenuKind::Pause : TrayMenuKind::Tray;
}

bool ItemVisible(const TrayMenuItem& item, bool soundPlaying) {
    return !item.onlyWhileSoundPlays || soundPlaying;
}

std::string ItemCaption(const TrayMenuItem& item, const Texts& texts) {
    return item.captionKey ? texts.text(item.captionKey) : std::string(item.builtInCaption);
}

// A running pause changes only the middle button's result; left and right clicks act as usual.
TrayCommand ClickCommand(MouseButton button, int32_t trayClickAction, bool ctrlHeld,
                         bool pauseRunning) {
    switch (button) {
        case MouseButton::Left:
            // Values 0 and 2 open a window, and Ctrl has no effect on them. Every other value, 1
            // included, changes the wallpaper, backwards with Ctrl held.
            if (trayClickAction == 0) return TrayCommand::ShowSettings;
            if (trayClickAction == 2) return TrayCommand::ShowInfo;
            return ctrlHeld ? TrayCommand::PrevWall : TrayCommand::NextWall;
        case MouseButton::Right:
            return TrayCommand::PopupMenu;
        case MouseButton::Middle:
            return pauseRunning ? TrayCommand::None : TrayCommand::ShowInfo;
    }
    return TrayCommand::None;
}

}  // namespace kestrine::engine
