#include "settings/services/settings_store.h"

#include <cmath>
#include <exception>
#include <system_error>

#include "common/settings_schema.h"
#include "common/text1251.h"
#include "settings/services/startup_errors.h"

namespace kestrine::settings {
namespace {

namespace s = schema;

constexpr std::string_view kWallpapers = "Wallpapers";
constexpr std::string_view kApplications = "Applications";
constexpr std::string_view kStatistic = "Statistic";
constexpr std::string_view kMainClass = "TMain";
constexpr std::string_view kPreviewPanel = "PanelPreview";

// Runs each step of the load on its own, keeping the first failure for the end. A
// store that could not be read is written no more, so the save cannot put defaults
// in place of what it holds.
class Steps {
  public:
    explicit Steps(const SettingAccess& access) : access_(access) {}
    template <typename F>
    void operator()(F&& step) {
        try {
            step();
        } catch (...) {
            StopWritesAfter(access_, std::current_exception());
            if (!first_) first_ = std::current_exception();
        }
    }
    void RethrowFirst() const {
        if (first_) std::rethrow_exception(first_);
    }

  private:
    const SettingAccess& access_;
    std::exception_ptr first_;
};

// A stored preview mode outside its codes leaves the built-in one.
std::int32_t KnownCode(std::int32_t value, std::int32_t count, std::int32_t builtIn) {
    return value >= 0 && value < count ? value : builtIn;
}

// A shortcut is 16 bits; a stored number beyond them names no key, so it is none
// rather than the key its low bits happen to make.
std::uint16_t ShortCutOfStored(std::int32_t stored) {
    return stored >= 0 && stored <= 0xFFFF ? static_cast<std::uint16_t>(stored) : 0;
}

bool IsFile(const std::string& name) {
    if (name.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

std::string PanelValue(std::string_view formClass, std::string_view panel, std::string_view what) {
    std::string name(formClass);
    name += " - ";
    name += panel;
    name += " - ";
    name += what;
    return name;
}

}  // namespace

std::array<TActionShortCuts, kActionCount> BuiltInShortCuts() {
    std::array<TActionShortCuts, kActionCount> keys{};
    for (int i = 0; i < kActionCount; ++i) {
        keys[static_cast<std::size_t>(i)].primary = Action(i).shortCut;
    }
    return keys;
}

std::int32_t LargeViewItemOfCode(std::int32_t code) {
    static constexpr std::int32_t kItems[] = {0, 1, 0, 0, 2, 3, 4};
    return code >= 0 && code <= 6 ? kItems[code] : -1;
}

std::int32_t LargeViewCodeOfItem(std::int32_t item) {
    static constexpr std::int32_t kCodes[] = {0, 1, 4, 5, 6};
    return item >= 0 && item < kLargeViewTypeItems ? kCodes[item] : -1;
}

std::int32_t ComboItem(std::int32_t value, int count) {
    return value >= 0 && value < count ? value : -1;
}

std::int32_t UpDownPosition(std::int32_t value) {
    return value < kUpDownMin ? kUpDownMin : value > kUpDownMax ? kUpDownMax : value;
}

std::string ColumnWidthName(std::string_view listName, int column) {
    return std::string(listName) + " - Column \xE2\x84\x96" + std::to_string(column);
}

void LoadColumnWidths(const SettingAccess& access, std::string_view listName,
                      std::vector<std::int32_t>& widths) {
    for (std::size_t c = 0; c < widths.size(); ++c) {
        widths[c] = access.ReadSettingInteger(
            s::kHistorySubkey, ColumnWidthName(listName, static_cast<int>(c)), widths[c]);
    }
}

void SaveColumnWidths(const SettingAccess& access, std::string_view listName,
                      const std::vector<std::int32_t>& widths) {
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (widths[c] == kColumnWidthUnstored) continue;
        access.WriteSettingInteger(s::kHistorySubkey,
                                   ColumnWidthName(listName, static_cast<int>(c)), widths[c]);
    }
}

void LoadPanelPlacement(const SettingAccess& access, std::string_view formClass,
                        std::string_view panelName, TPanelPlacement& p) {
    auto name = [&](std::string_view what) { return PanelValue(formClass, panelName, what); };
    auto integer = [&](std::string_view what, std::int32_t current) {
        return access.ReadSettingInteger(s::kPositionsSubkey, name(what), current);
    };
    const std::string dock =
        access.ReadSettingString(s::kPositionsSubkey, name(s::kPanelDock), p.dock);
    if (SameTextAscii(dock, s::kPanelFloating)) {
        p.dock = std::string(s::kPanelFloating);
        p.floatingTop = integer(s::kPanelTop, p.floatingTop);
        p.floatingLeft = integer(s::kPanelLeft, p.floatingLeft);
        p.floatingHeight = integer(s::kPanelHeight, p.floatingHeight);
        p.floatingWidth = integer(s::kPanelWidth, p.floatingWidth);
        return;
    }
    // Only the one dock of the window can hold the panel; any other name changes nothing.
    if (!SameTextAscii(dock, p.dock)) return;
    p.dockPos = integer(s::kPanelDockPos, p.dockPos);
    p.dockRow = integer(s::kPanelDockRow, p.dockRow);
    p.width = integer(s::kPanelWidth, p.width);
    p.height = integer(s::kPanelHeight, p.height);
    p.top = integer(s::kPanelTop, p.top);
    p.left = integer(s::kPanelLeft, p.left);
}

void SavePanelPlacement(const SettingAccess& access, std::string_view formClass,
                        std::string_view panelName, const TPanelPlacement& p) {
    auto write = [&](std::string_view what, std::int32_t value) {
        access.WriteSettingInteger(s::kPositionsSubkey, PanelValue(formClass, panelName, what),
                                   value);
    };
    const bool floating = SameTextAscii(p.dock, s::kPanelFloating);
    access.WriteSettingString(s::kPositionsSubkey, PanelValue(formClass, panelName, s::kPanelDock),
                              floating ? std::string(s::kPanelFloating) : p.dock);
    if (floating) {
        write(s::kPanelTop, p.floatingTop);
        write(s::kPanelLeft, p.floatingLeft);
        write(s::kPanelHeight, p.floatingHeight);
        write(s::kPanelWidth, p.floatingWidth);
        return;
    }
    write(s::kPanelTop, p.top);
    write(s::kPanelLeft, p.left);
    write(s::kPanelHeight, p.height);
    write(s::kPanelWidth, p.width);
    write(s::kPanelDockPos, p.dockPos);
    write(s::kPanelDockRow, p.dockRow);
}

std::vector<TFileInfo> RowsOfLines(const std::vector<std::string>& lines) {
    std::vector<TFileInfo> rows;
    rows.reserve(lines.size());
    for (const std::string& line : lines) rows.push_back(TFileInfo::FromFullName(line));
    return rows;
}

std::vector<std::string> WallpaperListEntries(
    const std::vector<TFileInfo>& rows, const std::function<bool(std::string_view)>& readable) {
    std::vector<std::string> entries;
    entries.reserve(rows.size());
    for (const TFileInfo& row : rows) {
        if (row.Examined && (!row.Exists || (readable && !readable(row.FileName)))) continue;
        entries.push_back(row.FullName());
    }
    return entries;
}

std::string ApplicationsText(const std::vector<TFileInfo>& rows) {
    std::string text;
    for (const TFileInfo& row : rows) {
        std::string name = row.FullName();
        // A stored text ends at its first NUL: such a row (no program's name can hold
        // one) would cut off every row after it.
        if (name.find('\0') != std::string::npos) continue;
        text += name;
        text += "\r\n";
    }
    return text;
}

void LoadSettings(const SettingAccess& a, const TSettingsPlaces& places, TSettingsState& st) {
    Steps step(a);
    // 1. The page and the two window toggles.
    step([&] { st.activePage = a.Read(s::kActivePage); });
    step([&] { st.stayOnTop = a.Read(s::kStayOnTop); });
    step([&] { st.preview = a.Read(s::kPreview); });
    // 2. Main settings.
    step([&] { st.changeType = ComboItem(a.Read(s::kChangeType), kChangeTypeItems); });
    step([&] { st.intervalType = ComboItem(a.Read(s::kIntervalType), kIntervalTypeItems); });
    step([&] { st.intervalValue = UpDownPosition(a.Read(s::kIntervalValue)); });
    step([&] { st.filter = ComboItem(a.Read(s::kFilter), kFilterItems); });
    step([&] { st.backColor = a.Read(s::kBackColor); });
    // 3. Placements.
    step([&] { st.largeViewItem = LargeViewItemOfCode(a.Read(s::kLargeViewType)); });
    step([&] { st.smallViewType = ComboItem(a.Read(s::kSmallViewType), kSmallViewTypeItems); });
    // 4. The engine's global hot keys.
    step([&] { st.showUI = ReadStoredHotKey(a.Read(s::kShowUIShortCut)); });
    step([&] { st.prevWall = ReadStoredHotKey(a.Read(s::kPrevWallShortCut)); });
    step([&] { st.nextWall = ReadStoredHotKey(a.Read(s::kNextWallShortCut)); });
    // 5. Sound and task bar.
    step([&] { st.playSound = a.Read(s::kPlaySound); });
    step([&] {
        st.soundFile = a.Read(s::kSoundFile);
        if (!IsFile(st.soundFile)) st.soundFile.clear();
    });
    step([&] { st.taskBarSize = a.Read(s::kTaskBarSize); });
    // 6. The wallpaper list, the preview panel, the list's columns.
    step([&] {
        if (places.listFolderError) {
            st.wallpaperListUnreadable = true;
            std::rethrow_exception(places.listFolderError);
        }
        try {
            st.wallpapers = RowsOfLines(
                ReadEditorList(ListFilePath(places.listFolder, places.logonName, false)));
        } catch (const std::system_error&) {
            st.wallpaperListUnreadable = true;
            throw;
        }
    });
    step([&] { LoadPanelPlacement(a, kMainClass, kPreviewPanel, st.previewPanel); });
    step([&] { LoadColumnWidths(a, kWallpapers, st.wallpaperColumns); });
    // 9. The untouchable applications.
    step([&] { LoadColumnWidths(a, kApplications, st.applicationColumns); });
    step([&] { st.applications = RowsOfLines(SplitEditorLines(a.Read(s::kApplications))); });
    // 10. Both shortcuts of every action.
    for (int i = 0; i < kActionCount; ++i) {
        auto& keys = st.shortCuts[static_cast<std::size_t>(i)];
        step([&] {
            keys.primary = ShortCutOfStored(a.ReadSettingInteger(
                s::kShortCutsSubkey, PrimaryShortCutName(i), Action(i).shortCut));
        });
        step([&] {
            keys.secondary = ShortCutOfStored(
                a.ReadSettingInteger(s::kShortCutsSubkey, SecondaryShortCutName(i), 0));
        });
    }
    // 11. Page 4.
    step([&] { st.corePriority = ComboItem(a.Read(s::kCorePriority), kPriorityItems); });
    step([&] { st.uiPriority = ComboItem(a.Read(s::kUIPriority), kPriorityItems); });
    step([&] {
        st.trayClickAction = ComboItem(a.Read(s::kTrayClickAction), kTrayClickActionItems);
    });
    step([&] { st.monitorMode = ComboItem(a.Read(s::kMonitorMode), kMonitorModeItems); });
    step([&] { st.changeOnStartup = a.Read(s::kChangeOnStartup); });
    step([&] { st.closeAfterChange = a.Read(s::kCloseAfterChange); });
    step([&] { st.showBaloons = a.Read(s::kShowBaloons); });
    // 12. Start with the session: the entry, not the stored flag, decides.
    step([&] {
        st.autoStartup = places.autoStart &&
                         places.autoStart(platform::AutoStartMode::Query, places.engineCommand);
    });
    // 13. The start-up pause.
    step([&] { st.useTimeOut = a.Read(s::kUseTimeOut); });
    step([&] { st.timeOutValue = UpDownPosition(a.Read(s::kTimeOutValue)); });
    // 14. Statistics columns.
    step([&] { LoadColumnWidths(a, kStatistic, st.statisticColumns); });
    // 15. The preview's modes, whatever page is shown.
    // A scale the popup does not offer leaves the built-in one.
    step([&] {
        const std::int32_t percent = a.Read(s::kPreviewScale);
        if (percent >= kPreviewScaleMin && percent <= kPreviewScaleMax) {
            st.previewScale = percent / 100.0;
        }
    });
    step([&] { st.scaleMode = KnownCode(a.Read(s::kScaleMode), 4, st.scaleMode); });
    step([&] { st.bitmapAlign = KnownCode(a.Read(s::kBitmapAlign), 3, st.bitmapAlign); });
    step([&] { st.stretchFilter = KnownCode(a.Read(s::kStretchFilter), 7, st.stretchFilter); });
    step([&] {
        st.previewBackColor = KnownCode(a.Read(s::kPreviewBackColor), 3, st.previewBackColor);
    });
    // 16. Values added later.
    step([&] { st.matchOrientation = a.Read(s::kMatchOrientation); });
    step.RethrowFirst();
}

void SaveSettings(const SettingAccess& a, const TSettingsPlaces& places, const TSettingsState& st) {
    auto integer = [&](const s::IntegerValue& v, std::int32_t value) {
        a.WriteSettingInteger("", v.name, value);
    };
    auto boolean = [&](const s::BoolValue& v, bool value) {
        a.WriteSettingBool("", v.name, value);
    };
    auto text = [&](const s::StringValue& v, std::string_view value) {
        a.WriteSettingString("", v.name, value);
    };
    // 1.
    integer(s::kActivePage, st.activePage);
    boolean(s::kStayOnTop, st.stayOnTop);
    boolean(s::kPreview, st.preview);
    integer(s::kScaleMode, st.scaleMode);
    integer(s::kBitmapAlign, st.bitmapAlign);
    integer(s::kStretchFilter, st.stretchFilter);
    integer(s::kPreviewBackColor, st.previewBackColor == 0 ? 0 : st.previewBackColor == 1 ? 1 : 2);
    // 2.
    integer(s::kChangeType, st.changeType);
    integer(s::kIntervalType, st.intervalType);
    integer(s::kIntervalValue, st.intervalValue);
    integer(s::kFilter, st.filter);
    integer(s::kBackColor, st.backColor);
    integer(s::kLargeViewType, LargeViewCodeOfItem(st.largeViewItem));
    integer(s::kSmallViewType, st.smallViewType);
    // 3.
    text(s::kShowUIShortCut, HotKeyText(st.showUI.value, st.showUI.win));
    text(s::kPrevWallShortCut, HotKeyText(st.prevWall.value, st.prevWall.win));
    text(s::kNextWallShortCut, HotKeyText(st.nextWall.value, st.nextWall.win));
    boolean(s::kPlaySound, st.playSound);
    text(s::kSoundFile, st.soundFile);
    boolean(s::kTaskBarSize, st.taskBarSize);
    // 4.
    SavePanelPlacement(a, kMainClass, kPreviewPanel, st.previewPanel);
    // 5. A list file that could not be read is not replaced by what little was shown.
    if (!st.wallpaperListUnreadable) {
        SaveWallpaperLists(a, places.listFolder, places.logonName,
                           WallpaperListEntries(st.wallpapers, places.readable),
                           st.changeType == kChangeTypeRandom, places.draw);
    }
    // 6, 7.
    SaveColumnWidths(a, kWallpapers, st.wallpaperColumns);
    text(s::kApplications, ApplicationsText(st.applications));
    SaveColumnWidths(a, kApplications, st.applicationColumns);
    // 8.
    for (int i = 0; i < kActionCount; ++i) {
        const auto& keys = st.shortCuts[static_cast<std::size_t>(i)];
        a.WriteSettingInteger(s::kShortCutsSubkey, PrimaryShortCutName(i), keys.primary);
        a.WriteSettingInteger(s::kShortCutsSubkey, SecondaryShortCutName(i), keys.secondary);
    }
    // 9.
    integer(s::kCorePriority, st.corePriority);
    integer(s::kUIPriority, st.uiPriority);
    integer(s::kTrayClickAction, st.trayClickAction);
    integer(s::kMonitorMode, st.monitorMode);
    boolean(s::kChangeOnStartup, st.changeOnStartup);
    boolean(s::kCloseAfterChange, st.closeAfterChange);
    boolean(s::kShowBaloons, st.showBaloons);
    // 10.
    if (places.autoStart) {
        places.autoStart(
            st.autoStartup ? platform::AutoStartMode::Write : platform::AutoStartMode::Remove,
            places.engineCommand);
    }
    boolean(s::kAutoStartup, st.autoStartup);
    // 11.
    boolean(s::kUseTimeOut, st.useTimeOut);
    integer(s::kTimeOutValue, st.timeOutValue);
    SaveColumnWidths(a, kStatistic, st.statisticColumns);
    integer(s::kPreviewScale, static_cast<std::int32_t>(std::lround(st.previewScale * 100.0)));
    // 12.
    if (!places.firstLanguage.empty() &&
        !a.store().QueryValue(SettingAccess::SettingKeyPath(""), s::kLanguage.name)) {
        text(s::kLanguage, places.firstLanguage);
    }
    // 13. Values added later.
    boolean(s::kMatchOrientation, st.matchOrientation);
}

std::string ReadHistoryFolder(const SettingAccess& access, std::string_view name) {
    return access.ReadSettingString(s::kHistorySubkey, name, "");
}

void WriteHistoryFolder(const SettingAccess& access, std::string_view name,
                        std::string_view folder) {
    access.WriteSettingString(s::kHistorySubkey, name, folder);
}

}  // namespace kestrine::settings
