// Names of the stored values the engine reads and writes, with its defaults.
#pragma once

namespace kestrine::engine::names {

inline constexpr char kChangeType[] = "ChangeType";
inline constexpr char kIntervalType[] = "IntervalType";
inline constexpr char kIntervalValue[] = "IntervalValue";
inline constexpr char kFilter[] = "Filter";
inline constexpr char kBackColor[] = "BackColor";
inline constexpr char kLargeViewType[] = "LargeViewType";
inline constexpr char kSmallViewType[] = "SmallViewType";
inline constexpr char kTaskBarSize[] = "TaskBarSize";
inline constexpr char kPlaySound[] = "PlaySound";
inline constexpr char kSoundFile[] = "SoundFile";
inline constexpr char kShowBaloons[] = "ShowBaloons";
inline constexpr char kCloseAfterChange[] = "CloseAfterChange";
inline constexpr char kCorePriority[] = "CorePriority";
inline constexpr char kUseTimeOut[] = "UseTimeOut";
inline constexpr char kTimeOutValue[] = "TimeOutValue";
inline constexpr char kChangeOnStartup[] = "ChangeOnStartup";
inline constexpr char kApplications[] = "Applications";
inline constexpr char kLanguage[] = "Language";
inline constexpr char kCount[] = "Count";
inline constexpr char kIndex[] = "Index";
inline constexpr char kCurrent[] = "Current";
inline constexpr char kExecCount[] = "ExecCount";
inline constexpr char kChangesCount[] = "ChangesCount";
inline constexpr char kWorkTime[] = "WorkTime";

inline constexpr char kTileWallpaper[] = "TileWallpaper";
inline constexpr char kWallpaperStyle[] = "WallpaperStyle";
inline constexpr char kWallpaper[] = "Wallpaper";

}  // namespace kestrine::engine::names
