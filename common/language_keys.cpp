#include "common/language_keys.h"

#include <initializer_list>
#include <string_view>

namespace kestrine {
namespace {

// An initializer_list does not own its names: it points at an array that lives as long as the
// object it was first written into. For kForms, at namespace scope, that is the whole run. A
// FormComponents built inside a function and returned would be left pointing at arrays that are
// gone.
struct FormComponents {
    // Written without a final dot, since BuildKeys puts one between the prefix and the component
    // name.
    std::string_view prefix;
    std::initializer_list<std::string_view> captions;  // components with a Caption line
    std::initializer_list<std::string_view> hints;     // components with a Hint line
};

// The main window's actions, in the fixed order of the action table.
constexpr std::string_view kActions[] = {
    "ActSettingsWall",
    "ActSettingsList",
    "ActSettingsApps",
    "ActSettingsShortCuts",
    "ActSettingsOther",
    "ActStatistic",
    "ActClose",
    "ActNextWall",
    "ActPrevWall",
    "ActStayOnTop",
    "ActLanguages",
    "ActTBXView",
    "ActPreview",
    "ActPreviewOrig",
    "ActPreviewScale",
    "ActPreviewResize",
    "ActPreviewStretch",
    "ActPreviewTopLeft",
    "ActPreviewCenter",
    "ActPreviewTile",
    "ActPreviewFilterNearest",
    "ActPreviewFilterDraft",
    "ActPreviewFilterLinear",
    "ActPreviewFilterCosine",
    "ActPreviewFilterSpline",
    "ActPreviewFilterLanczos",
    "ActPreviewFilterMitchell",
    "ActPreviewBackNormal",
    "ActPreviewBackColor",
    "ActPreviewBackPaint",
    "ActWallsAddFiles",
    "ActWallsAddDir",
    "ActWallsUp",
    "ActWallsDown",
    "ActWallsDelete",
    "ActWallsDeleteNonExists",
    "ActWallsDeleteDuplicates",
    "ActWallsClear",
    "ActAppsAdd",
    "ActAppsUp",
    "ActAppsDown",
    "ActAppsDelete",
    "ActAppsClear",
    "ActHelp",
    "ActHomePage",
    "ActReport",
    "ActAbout",
};

const FormComponents kForms[] = {
    {kPrefixMain,
     {"MenuMain",          "MenuFile",         "MenuView",          "MenuWalls",
      "MenuApps",          "MenuHelp",         "PanelPreview",      "MenuPreviewScale",
      "PageSettingsWall",  "PageSettingsList", "PageSettingsApps",  "PageSettingsShortCuts",
      "PageSettingsOther", "PageStatistic",    "GroupMainSettings", "GroupViewTypes",
      "GroupHotKeys",      "GroupAdditional",  "GroupPerformance",  "GroupOther",
      "TxtChangeType",     "TxtIntervalType",  "TxtFilter",         "TxtBackColor",
      "TxtLargeViewType",  "TxtSmallViewType", "TxtShowUI",         "TxtPrevWall",
      "TxtNextWall",       "TxtCorePriority",  "TxtUIPriority",     "TxtTrayClickAction",
      "WinInShowUI",       "WinInPrevWall",    "WinInNextWall",     "PlaySound",
      "TaskBarSize",       "ChangeOnStartup",  "CloseAfterChange",  "ShowBaloons",
      "AutoStartup",       "UseTimeOut",       "TxtMonitorMode",    "MatchOrientation"},
     {"BrowseSoundFile"}},
    {kPrefixAbout, {"Copyright", "OK"}, {}},
    {kPrefixColor,
     {"PageHSL", "PageSLH", "PageHexa", "PageSystem", "TxtCurrentColor", "TxtHotColor",
      "ScreenColor", "OK", "Cancel"},
     {}},
    {kPrefixException, {"OK", "Feedback"}, {}},
    {kPrefixReport,
     {"Title", "ChoiceOpinion", "TxtOpinion", "ChoiceError", "TxtError", "ChoiceHelp", "TxtHelp",
      "ChoiceIdeas", "TxtIdeas", "ChoiceOther", "TxtOther", "Next", "Cancel"},
     {}},
    {kPrefixSearch,
     {"GroupOptions", "IncludeSubDirs", "IncludeReadOnlyFiles", "IncludeArchiveFiles",
      "IncludeHiddenFiles", "IncludeSystemFiles", "GroupExts", "OK", "Cancel"},
     {}},
    {kPrefixView,
     {"GroupThemes", "FlatMenuStyle", "FlatMenuAuto", "FlatMenuAlways", "FlatMenuNever",
      "EnableXPStyles", "OK", "Cancel"},
     {}},
    {kPrefixLanguages, {"TxtLanguages", "TxtInterpreter", "TxtFeedBack", "OK", "Cancel"}, {}},
};

// A row is copied field by field into a LanguageKey of kind Message, so the order of the fields
// here matters only to the rows of kMessages.
struct Message {
    // The complete key, dots included; nothing is put before or after it. It must not hold "=",
    // because LineKey ends a key at the first one.
    std::string_view name;
    // One of kSettingsKey, kEngineKey, kBothKey and kCtlKey, passed on unchanged.
    unsigned users;
    // How many arguments the text takes: "SearchProgress" has 2, the files found and the folder
    // being read. A row that leaves it out gets -1, which keeps "not stated" distinct from a
    // stated count of zero.
    int arguments = -1;
};

const Message kMessages[] = {
    // Start-up checks of both programs.
    {"ErrorSecondInstance", kBothKey, 1},
    {"ErrorSecondInstanceText", kBothKey},
    {"ErrorAppRename", kBothKey},
    {"ErrorAppRenameText", kBothKey, 2},
    // Duration words; Yes and No for the settings program's lists.
    {"Months", kBothKey},
    {"Days", kBothKey},
    {"Hours", kBothKey},
    {"Minutes", kBothKey},
    {"Seconds", kBothKey},
    {"Yes", kSettingsKey},
    {"No", kSettingsKey},
    {"DlgAbout.Caption", kBothKey},
    // Engine: tray menus, balloons, information window, About box, sound.
    {"Main.NextWall", kEngineKey},
    {"Main.PrevWall", kEngineKey},
    {"Main.StopMusic", kEngineKey},
    {"Main.Info", kEngineKey},
    {"Main.Settings", kEngineKey},
    {"Main.Help", kEngineKey},
    {"Main.About", kEngineKey},
    {"Main.Exit", kEngineKey},
    {"Main.CancelTimeOut", kEngineKey},
    {"TimeOut", kEngineKey, 1},
    {"ChangeWallError", kEngineKey},
    {"EmptyFileList", kEngineKey},
    {"UnableToLoadFileList", kEngineKey},
    {"FileNotExists", kEngineKey, 1},
    {"UnableToLoad", kEngineKey},
    {"LoadCoreError", kEngineKey, 1},
    {"LoadConvToWallError", kEngineKey, 1},
    {"WallChanges", kEngineKey, 1},
    {"WallChangesMonitors", kEngineKey, 1},
    {"MonitorWallpaper", kBothKey, 2},
    {"WallpaperNotShown", kEngineKey, 1},
    {"DesktopUnserved", kEngineKey, 1},
    {"NoScreenSize", kEngineKey, 1},
    {"SetHotKeyError", kEngineKey},
    {"CantSetHotKey", kEngineKey, 1},
    {"HotKeyNotOnKeyboard", kEngineKey, 1},
    {"ChangeAbort", kEngineKey, 1},
    {"CommonInfo", kEngineKey},
    {"Date", kEngineKey},
    {"Time", kEngineKey},
    {"WindowsTime", kEngineKey},
    {"RunTime", kEngineKey},
    {"CommonRunTime", kEngineKey},
    {"CurrentRunTime", kEngineKey},
    {"ExecCount", kEngineKey},
    {"FilesCount", kEngineKey},
    {"ChangesCount", kEngineKey},
    {"RemainedTime", kEngineKey},
    {"AverageChangeTime", kEngineKey},
    {"DlgSplash.Caption", kEngineKey},
    {"DlgSplash.Page1", kEngineKey},
    {"DlgSplash.Page2", kEngineKey},
    {"DlgSplash.PrevWallpaper", kEngineKey},
    {"DlgSplash.NextWallpaper", kEngineKey},
    {"CurrentWall", kEngineKey},
    {"NextWall", kEngineKey},
    {"PrevWall", kEngineKey},
    {"DlgAbout.Copyright", kEngineKey},
    {"DlgAbout.OK", kEngineKey},
    {"LoadBassError.Title", kEngineKey},
    {"LoadBassError.Text", kEngineKey},
    {"InitBassError.Title", kEngineKey},
    {"InitBassError.Text", kEngineKey},
    {"StoreDamaged.Title", kEngineKey},
    {"StoreDamaged.Text", kEngineKey, 1},
    // Command-line texts: kestrinectl's, and the engine's --help.
    {"Ctl.Usage", kCtlKey},
    {"Ctl.TryHelp", kCtlKey},
    {"Ctl.UnknownOption", kCtlKey, 1},
    {"Ctl.TwoCommands", kCtlKey, 1},
    {"Ctl.UnknownCommand", kCtlKey, 1},
    {"Ctl.NoCommand", kCtlKey},
    {"Ctl.StartNotHere", kCtlKey, 1},
    {"Ctl.NotRunning", kCtlKey},
    {"Ctl.NoAnswer", kCtlKey},
    {"Ctl.TimedOut", kCtlKey},
    {"Ctl.NotStarted", kCtlKey},
    {"Ctl.EndedEarly", kCtlKey},
    {"Ctl.CannotStart", kCtlKey, 2},
    {"Ctl.NotChanged", kCtlKey},
    {"Ctl.Guarded", kCtlKey},
    {"Ctl.EmptyList", kCtlKey},
    {"Ctl.StoreBusy", kCtlKey},
    {"Ctl.NoPicture", kCtlKey},
    {"Ctl.NoImageLibrary", kCtlKey},
    {"Ctl.NotConverted", kCtlKey},
    {"Ctl.NoScreen", kCtlKey},
    {"Ctl.NotShown", kCtlKey},
    {"Engine.Help", kCtlKey},
    // Settings program: dialog captions.
    {"DlgColor.Caption", kSettingsKey},
    {"DlgException.Caption", kSettingsKey},
    {"DlgReport.Caption", kSettingsKey},
    {"DlgSearch.Caption", kSettingsKey},
    {"DlgView.Caption", kSettingsKey},
    {"DlgLanguages.Caption", kSettingsKey},
    // Action categories.
    {"Category1", kSettingsKey},
    {"Category2", kSettingsKey},
    {"Category3", kSettingsKey},
    {"Category4", kSettingsKey},
    {"Category5", kSettingsKey},
    {"Category6", kSettingsKey},
    // Combo box items.
    {"ChangeTypeUp", kSettingsKey},
    {"ChangeTypeDown", kSettingsKey},
    {"ChangeTypeRandom", kSettingsKey},
    {"IntervalOnLoad", kSettingsKey},
    {"IntervalMinutes", kSettingsKey},
    {"IntervalSeconds", kSettingsKey},
    {"FilterBox", kSettingsKey},
    {"FilterTriangle", kSettingsKey},
    {"FilterHermite", kSettingsKey},
    {"FilterBell", kSettingsKey},
    {"FilterSpline", kSettingsKey},
    {"FilterLanczos", kSettingsKey},
    {"FilterMitchell", kSettingsKey},
    {"ViewCenter", kSettingsKey},
    {"ViewStretch", kSettingsKey},
    {"ViewTile", kSettingsKey},
    {"ViewSmartTile", kSettingsKey},
    {"ViewScaleWidth", kSettingsKey},
    {"ViewScaleHeight", kSettingsKey},
    {"ViewBestScale", kSettingsKey},
    {"PriorityIdle", kSettingsKey},
    {"PriorityLowest", kSettingsKey},
    {"PriorityLower", kSettingsKey},
    {"PriorityNormal", kSettingsKey},
    {"PriorityHigher", kSettingsKey},
    {"PriorityHigh", kSettingsKey},
    {"TrayClickSettings", kSettingsKey},
    {"TrayClickChangeWall", kSettingsKey},
    {"TrayClickShowInfo", kSettingsKey},
    {"MonitorModePrimary", kSettingsKey},
    {"MonitorModeEach", kSettingsKey},
    {"MonitorModeSpanned", kSettingsKey},
    {"MonitorModeOwn", kSettingsKey},
    // File lists, dialogs and confirmations.
    {"ColumnNumber", kSettingsKey},
    {"ColumnName", kSettingsKey},
    {"ColumnPath", kSettingsKey},
    {"ColumnSize", kSettingsKey},
    {"WallpapersFilter", kSettingsKey, 1},
    {"MusicFilter", kSettingsKey},
    {"AppsFilter", kSettingsKey},
    {"SelectWallsDir", kSettingsKey},
    {"ClearWallpaperListTitle", kSettingsKey},
    {"SureClearWallpaperList", kSettingsKey},
    {"ClearApplicationListTitle", kSettingsKey},
    {"SureClearApplicationList", kSettingsKey},
    // Shortcuts page.
    {"ColumnAction", kSettingsKey},
    {"ColumnFirstShortCut", kSettingsKey},
    {"ColumnSecondShortCut", kSettingsKey},
    {"ShortCutAlreadyAssigned", kSettingsKey, 2},
    // The folder search's progress window: files found, the folder being read.
    {"SearchProgress", kSettingsKey, 2},
    // After the search: how many names were left out for holding a line break.
    {"SearchNamesLeftOut", kSettingsKey, 1},
    // The error dialog's descriptions of store errors: the store's own reason; a
    // value's name, key, the type found and the type wanted (or the data found).
    {"ErrorNothingSaved", kSettingsKey, 1},
    {"ErrorValueType", kSettingsKey, 4},
    {"ErrorValueData", kSettingsKey, 4},
    // Statistics page.
    {"CoreNotRunning", kSettingsKey},
    {"StatCommon", kSettingsKey},
    {"StatDate", kSettingsKey},
    {"StatTime", kSettingsKey},
    {"StatWindowsTime", kSettingsKey},
    {"StatApplication", kSettingsKey},
    {"StatCommonRunTime", kSettingsKey},
    {"StatCurrentRunTime", kSettingsKey},
    {"StatExecCount", kSettingsKey},
    {"StatFilesCount", kSettingsKey},
    {"StatChangesCount", kSettingsKey},
    {"StatAverageChangeTime", kSettingsKey},
    {"StatCurrentWallpaper", kSettingsKey},
    {"StatIdentify", kSettingsKey},
    {"StatComputerName", kSettingsKey},
    {"StatUserName", kSettingsKey},
    {"StatOrganization", kSettingsKey},
    {"StatOwner", kSettingsKey},
    {"StatIPAddress", kSettingsKey},
    {"StatHostName", kSettingsKey},
    {"StatSystem", kSettingsKey},
    {"StatOSBase", kSettingsKey},
    {"StatOS", kSettingsKey},
    {"StatOSType", kSettingsKey},
    {"StatOSVersion", kSettingsKey},
    {"StatSP", kSettingsKey},
    {"StatProcessor", kSettingsKey},
    {"StatManufacturer", kSettingsKey},
    {"StatVendor", kSettingsKey},
    {"StatCpuName", kSettingsKey},
    {"StatProcessorsCount", kSettingsKey},
    {"StatHasInstruction", kSettingsKey},
    {"Stat3DNow", kSettingsKey},
    {"StatMMX", kSettingsKey},
    {"StatExMMX", kSettingsKey},
    {"StatSSE", kSettingsKey},
    {"StatIsFDIVOK", kSettingsKey},
    {"StatIs64Bits", kSettingsKey},
    {"StatFamily", kSettingsKey},
    {"StatModel", kSettingsKey},
    {"StatStepping", kSettingsKey},
    {"StatNormFreq", kSettingsKey},
    {"StatRawFreq", kSettingsKey},
    {"StatScreen", kSettingsKey},
    {"StatScreenSize", kSettingsKey},
    {"StatScreenDepth", kSettingsKey},
    {"StatScreenFrequency", kSettingsKey},
    {"StatScreenGrayscale", kSettingsKey},
    {"StatMemory", kSettingsKey},
    {"StatMemoryLoad", kSettingsKey},
    {"StatTotalPhys", kSettingsKey},
    {"StatAvailPhys", kSettingsKey},
    {"StatTotalPageFile", kSettingsKey},
    {"StatAvailPageFile", kSettingsKey},
    {"StatTotalVirtual", kSettingsKey},
    {"StatAvailVirtual", kSettingsKey},
    {"StatDrives", kSettingsKey},
    {"StatDriveLabel", kSettingsKey},
    {"StatDriveVolumeType", kSettingsKey},
    {"StatDriveVolumeSize", kSettingsKey},
    {"StatDriveFreeSize", kSettingsKey},
    {"StatDriveFileSystem", kSettingsKey},
    {"StatDriveSerialNumber", kSettingsKey},
    {"StatDriveTypeFixed", kSettingsKey},
    {"StatDriveTypeRemovable", kSettingsKey},
    {"StatDriveTypeCdRom", kSettingsKey},
    {"StatDriveTypeNetwork", kSettingsKey},
    {"StatEnvironments", kSettingsKey},
    {"StatSysDirs", kSettingsKey},
    {"StatProcesses", kSettingsKey},
    {"StatColumnName", kSettingsKey},
    {"StatColumnValue", kSettingsKey},
    // Standard folders: "caption|XDG user-dir name|place", place "0" for the user's own.
    {"StdFolderCount", kSettingsKey},
    {"StdFolder1", kSettingsKey},
    {"StdFolder2", kSettingsKey},
    {"StdFolder3", kSettingsKey},
    {"StdFolder4", kSettingsKey},
    {"StdFolder5", kSettingsKey},
    {"StdFolder6", kSettingsKey},
    {"StdFolder7", kSettingsKey},
    {"StdFolder8", kSettingsKey},
    {"StdFolder9", kSettingsKey},
    {"StdFolder10", kSettingsKey},
    {"StdFolder11", kSettingsKey},
    {"StdFolder12", kSettingsKey},
    {"StdFolder13", kSettingsKey},
    {"StdFolder14", kSettingsKey},
    // Error dialog and report.
    {"ErrorHappened", kSettingsKey},
    {"ErrorClass", kSettingsKey},
    {"ErrorDesc", kSettingsKey},
    {"InsertTextHere", kSettingsKey},
    {"DontChangeText", kSettingsKey},
    // Colour dialog: the pickers' pointer hints ("%h", "%s", "%l", "%r", "%g", "%b", "%hex"),
    // the screen picker; the system colours' names are "SystemColor" + row.
    {"ColorHSLFieldHint", kSettingsKey},
    {"ColorHSLBarHint", kSettingsKey},
    {"ColorSLHFieldHint", kSettingsKey},
    {"ColorSLHBarHint", kSettingsKey},
    {"ColorHexaHint", kSettingsKey},
    {"ColorHexaIntensity", kSettingsKey},
    {"ColorScreenHint", kSettingsKey},
    {"ColorScreenUnavailable", kSettingsKey},
    // Hints of the session: no work area told; the line for a desktop without autostart.
    {"WorkAreaWholeMonitor", kSettingsKey},
    {"AutoStartNotRead", kSettingsKey, 2},
    // No word of the application in front; hot keys the desktop binds itself.
    {"ForegroundNotTold", kSettingsKey},
    {"HotKeysDesktopBinds", kSettingsKey},
    {"HotKeyCopyCommand", kSettingsKey},
    {"HotKeyBoundByDesktop", kSettingsKey, 1},
    {"HotKeyNotBoundByDesktop", kSettingsKey},
    {"HotKeysConfigureDesktop", kSettingsKey},
    {"HotKeysDesktopDialogFailed", kSettingsKey},
    // Language dialog columns.
    {"ColumnEngName", kSettingsKey},
    {"ColumnSelfName", kSettingsKey},
    {"ColumnInterpreter", kSettingsKey},
    {"ColumnInterpreterMail", kSettingsKey},
    {"ColumnLanguageFileName", kSettingsKey},
};

std::vector<LanguageKey> BuildKeys() {
    std::vector<LanguageKey> keys;
    for (std::string_view header : {"EnglishName", "SelfName", "TranslateBy", "FeedBack"}) {
        keys.push_back(
            {std::string(header), KeyKind::Header, kSettingsKey, -1, header == "FeedBack"});
    }
    // The user locale the file serves, read by both programs while no language is stored.
    keys.push_back({"Locale", KeyKind::Header, kBothKey, -1});
    for (const auto& message : kMessages) {
        keys.push_back(
            {std::string(message.name), KeyKind::Message, message.users, message.arguments});
    }
    for (int row = 0; row < 30; ++row) {
        keys.push_back({"SystemColor" + std::to_string(row), KeyKind::Message, kSettingsKey, -1});
    }
    auto component = [&keys](std::string_view prefix, std::string_view name,
                             std::string_view property) {
        keys.push_back({std::string(prefix) + "." + std::string(name) + "." + std::string(property),
                        KeyKind::Component, kSettingsKey, -1});
    };
    for (std::string_view action : kActions) {
        component(kPrefixMain, action, "Caption");
        component(kPrefixMain, action, "Hint");
    }
    for (const auto& form : kForms) {
        for (std::string_view name : form.captions) component(form.prefix, name, "Caption");
        for (std::string_view name : form.hints) component(form.prefix, name, "Hint");
    }
    return keys;
}

}  // namespace

// Hands out the same vector on each call, so references to its entries stay good for the rest of
// the run.
const std::vector<LanguageKey>& LanguageKeys() {
    // Built on the first call; the language guarantees that threads calling at the same time wait
    // for that one build. Should it throw, for want of memory, the next call starts it again.
    static const std::vector<LanguageKey> keys = BuildKeys();
    return keys;
}

}  // namespace kestrine
