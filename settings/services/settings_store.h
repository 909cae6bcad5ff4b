// Loading and saving the settings window's state, in the fixed orders the engine and
// earlier versions rely on, through the settings program's accessors.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/list_files.h"
#include "common/setting_access.h"
#include "platform/autostart.h"
#include "settings/services/settings_state.h"

namespace kestrine::settings {

// Where LoadSettings and SaveSettings find what lies outside the store.
struct TSettingsPlaces {
    std::filesystem::path listFolder;  // $XDG_DATA_HOME/kestrine/
    // Why listFolder cannot be made or written: the lists are then neither read nor
    // written, and the load reports it like any other value it could not read.
    std::exception_ptr listFolderError;
    std::string logonName;
    std::string engineCommand;  // ProgramFolder + "kestrine", the auto-start entry's command
    std::function<bool(platform::AutoStartMode, const std::string&)> autoStart =
        platform::AutoStartEntry;
    DrawIndex draw;  // the shuffle's positions
    // Whether the image library reads files of this name (by extension); rows that
    // were examined and found unreadable are dropped at save.
    std::function<bool(std::string_view fileName)> readable;
    // The language file this run speaks without a stored "Language": stored at a save
    // that finds none, as the user has taken it; a choice in the language dialog is its own.
    std::string firstLanguage;
};

// The "LargeViewType" box offers five of the seven placements: stored code 0..6 shows
// item 0 1 0 0 2 3 4; any other code no item (-1). Back: items 0..4 store 0 1 4 5 6, -1.
std::int32_t LargeViewItemOfCode(std::int32_t code);
std::int32_t LargeViewCodeOfItem(std::int32_t item);
// A combo box shows value as its item when 0 <= value < count, otherwise nothing (-1).
std::int32_t ComboItem(std::int32_t value, int count);
// An up-down (1..60) clamps what it is given.
std::int32_t UpDownPosition(std::int32_t value);

// Column widths under "History": list name + " - Column №" + c (№ as U+2116).
std::string ColumnWidthName(std::string_view listName, int column);
void LoadColumnWidths(const SettingAccess& access, std::string_view listName,
                      std::vector<std::int32_t>& widths);
void SaveColumnWidths(const SettingAccess& access, std::string_view listName,
                      const std::vector<std::int32_t>& widths);

// The preview panel under "Positions", prefix "TMain - PanelPreview - "; defaults are
// the values already in `placement`.
void LoadPanelPlacement(const SettingAccess& access, std::string_view formClass,
                        std::string_view panelName, TPanelPlacement& placement);
void SavePanelPlacement(const SettingAccess& access, std::string_view formClass,
                        std::string_view panelName, const TPanelPlacement& placement);

// Reads every value into `state` in the load order. A value that cannot be read (a
// wrong type, an unreadable list file) keeps its default and the rest is still read,
// so that the save at close cannot wipe what was never loaded; the first such error is
// rethrown at the end for the error dialog. When the store itself could not be read
// (damaged, busy, not a database), `access` refuses every write from then on.
void LoadSettings(const SettingAccess& access, const TSettingsPlaces& places,
                  TSettingsState& state);

// Writes everything in the save order. The first failure stops it and propagates; the
// values after it are not written in that pass.
void SaveSettings(const SettingAccess& access, const TSettingsPlaces& places,
                  const TSettingsState& state);

// What the wallpaper list file receives: every row as Path + FileName in display order,
// without the rows examined and found missing or unreadable.
std::vector<std::string> WallpaperListEntries(
    const std::vector<TFileInfo>& rows, const std::function<bool(std::string_view)>& readable);
// "Applications": every row's full name, each line ended by CR LF; a row holding a NUL
// byte (read from a damaged value) is left out, as the stored text would end there.
std::string ApplicationsText(const std::vector<TFileInfo>& rows);
std::vector<TFileInfo> RowsOfLines(const std::vector<std::string>& lines);

// The folders the file dialogs start in, under "History"; written when a dialog closes.
inline constexpr std::string_view kBrowseSoundFile = "BrowseSoundFile";
inline constexpr std::string_view kBrowseAddWalls = "BrowseAddWalls";
inline constexpr std::string_view kBrowseForWallsDir = "BrowseForWallsDir";
inline constexpr std::string_view kBrowseAddApps = "BrowseAddApps";
std::string ReadHistoryFolder(const SettingAccess& access, std::string_view name);
void WriteHistoryFolder(const SettingAccess& access, std::string_view name,
                        std::string_view folder);

}  // namespace kestrine::settings
