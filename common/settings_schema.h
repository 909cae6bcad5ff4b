// The values of the program's key, with their defaults. The engine reads with
// `engineDefault`; the settings program with `uiDefault`, which differs for a few.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrine::schema {

inline constexpr std::string_view kRootKey = "Software\\Tolvik soft\\Kestrine";
inline constexpr std::string_view kDesktopKey = "Control Panel\\Desktop";

// Subkeys of kRootKey, used by the settings program only.
inline constexpr std::string_view kPositionsSubkey = "Positions";
inline constexpr std::string_view kShortCutsSubkey = "ShortCuts";
inline constexpr std::string_view kHistorySubkey = "History";
inline constexpr std::string_view kSearchOptionsSubkey = "SearchOptions";
inline constexpr std::string_view kViewSubkey = "View";

struct IntegerValue {
    std::string_view name;
    std::int32_t engineDefault;
    std::int32_t uiDefault;
};
struct BoolValue {
    std::string_view name;
    bool engineDefault;
    bool uiDefault;
};
struct StringValue {
    std::string_view name;
    std::string_view engineDefault;
    std::string_view uiDefault;
};

// Settings: written by the settings program, read by the engine.
inline constexpr IntegerValue kChangeType{"ChangeType", 2, 2};
// The remaining-time line of the information window reads it with 2.
inline constexpr IntegerValue kIntervalType{"IntervalType", 1, 1};
inline constexpr std::int32_t kIntervalTypeInfoWindowDefault = 2;
inline constexpr IntegerValue kIntervalValue{"IntervalValue", 3, 3};
inline constexpr IntegerValue kFilter{"Filter", 5, 5};
inline constexpr IntegerValue kBackColor{"BackColor", 0, 0};
inline constexpr IntegerValue kLargeViewType{"LargeViewType", 6, 6};
inline constexpr IntegerValue kSmallViewType{"SmallViewType", 6, 6};
inline constexpr BoolValue kTaskBarSize{"TaskBarSize", true, true};
inline constexpr BoolValue kPlaySound{"PlaySound", false, false};
inline constexpr StringValue kSoundFile{"SoundFile", "", ""};
inline constexpr BoolValue kShowBaloons{"ShowBaloons", true, true};
inline constexpr BoolValue kCloseAfterChange{"CloseAfterChange", false, false};
inline constexpr IntegerValue kCorePriority{"CorePriority", 5, 5};
inline constexpr StringValue kNextWallShortCut{"NextWallShortCut", "0", "0"};
inline constexpr StringValue kPrevWallShortCut{"PrevWallShortCut", "0", "0"};
inline constexpr StringValue kShowUIShortCut{"ShowUIShortCut", "0", "0"};
inline constexpr IntegerValue kTrayClickAction{"TrayClickAction", 1, 1};
// Several monitors: 0 one canvas of the primary's size, 1 each monitor its own,
// 2 one picture across all of them, 3 each monitor its own picture.
inline constexpr IntegerValue kMonitorMode{"MonitorMode", 1, 1};
// With MonitorMode 3: a portrait monitor takes a portrait picture, a landscape one a landscape one.
inline constexpr BoolValue kMatchOrientation{"MatchOrientation", true, true};
inline constexpr BoolValue kUseTimeOut{"UseTimeOut", false, true};
inline constexpr IntegerValue kTimeOutValue{"TimeOutValue", 60, 60};
inline constexpr BoolValue kChangeOnStartup{"ChangeOnStartup", true, true};
// Full paths of executables, each line ended by CR LF.
inline constexpr StringValue kApplications{"Applications", "", ""};
inline constexpr StringValue kLanguage{"Language", "Russian.lng", "Russian.lng"};
// Written together with the list files; the settings program never reads it.
inline constexpr IntegerValue kCount{"Count", 0, 0};

// State and statistics: written by the engine, read by the settings program.
inline constexpr IntegerValue kIndex{"Index", 0, 0};
inline constexpr StringValue kCurrent{"Current", "", ""};
// Every monitor's picture, "NAME<TAB>PATH" and CR LF each, the primary first.
inline constexpr StringValue kCurrentMonitors{"CurrentMonitors", "", ""};
inline constexpr IntegerValue kExecCount{"ExecCount", 0, 0};
inline constexpr IntegerValue kChangesCount{"ChangesCount", 0, 0};
// Milliseconds of all earlier engine runs, as decimal text of a signed 64-bit number.
inline constexpr StringValue kWorkTime{"WorkTime", "0", "0"};

// Values of the root key that only the settings program uses.
inline constexpr IntegerValue kActivePage{"ActivePage", 0, 0};
inline constexpr BoolValue kStayOnTop{"StayOnTop", false, false};
inline constexpr BoolValue kPreview{"Preview", true, true};
inline constexpr IntegerValue kScaleMode{"ScaleMode", 3, 3};
inline constexpr IntegerValue kBitmapAlign{"BitmapAlign", 1, 1};
inline constexpr IntegerValue kStretchFilter{"StretchFilter", 0, 0};
inline constexpr IntegerValue kPreviewBackColor{"PreviewBackColor", 0, 0};
inline constexpr IntegerValue kPreviewScale{"PreviewScale", 100, 100};
inline constexpr IntegerValue kUIPriority{"UIPriority", 2, 2};
// Written only; the check box follows the auto-start entry.
inline constexpr BoolValue kAutoStartup{"AutoStartup", false, false};

// Values the engine writes under kDesktopKey at each change.
inline constexpr std::string_view kTileWallpaper = "TileWallpaper";
inline constexpr std::string_view kWallpaperStyle = "WallpaperStyle";
inline constexpr std::string_view kWallpaper = "Wallpaper";

// Window placement under kPositionsSubkey: class name + suffix.
inline constexpr std::string_view kPositionLeft = " - Left";
inline constexpr std::string_view kPositionTop = " - Top";
inline constexpr std::string_view kPositionWidth = " - Width";
inline constexpr std::string_view kPositionHeight = " - Height";
inline constexpr std::string_view kPositionWindowState = " - Window State";
// A sentinel, not a coordinate: the window is centred on the screen.
inline constexpr std::int32_t kPositionCentred = -4444;
inline constexpr std::int32_t kDefaultWidth = 700;
inline constexpr std::int32_t kDefaultHeight = 500;
inline constexpr std::int32_t kDefaultWindowState = 0;
// Dockable panels: class name + " - " + panel name + " - " + suffix.
inline constexpr std::string_view kPanelDock = "Dock";
inline constexpr std::string_view kPanelTop = "Top";
inline constexpr std::string_view kPanelLeft = "Left";
inline constexpr std::string_view kPanelWidth = "Width";
inline constexpr std::string_view kPanelHeight = "Height";
inline constexpr std::string_view kPanelDockPos = "DockPos";
inline constexpr std::string_view kPanelDockRow = "DockRow";
inline constexpr std::string_view kPanelFloating = "None";

}  // namespace kestrine::schema
