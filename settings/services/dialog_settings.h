// Values that dialogs read when they open and write when they are confirmed: the folder
// search options ("SearchOptions") and the interface theme ("View").
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "common/setting_access.h"

namespace kestrine::settings {

struct TSearchOptions {
    std::string searchExts;  // one "1" (taken) or "0" a format, in the library's order
    bool includeSubDirs = true;
    bool includeReadOnlyFiles = true;
    bool includeArchiveFiles = true;
    bool includeHiddenFiles = false;
    bool includeSystemFiles = false;
};
// "SearchExts" defaults to one "1" for each of formatCount formats.
TSearchOptions ReadSearchOptions(const SettingAccess& access, int formatCount);
void WriteSearchOptions(const SettingAccess& access, const TSearchOptions& options);

struct TViewSettings {
    bool enableXPStyles = true;
    std::int32_t flatMenuStyles = 0;  // 0 automatic, 1 always flat, 2 never flat
    std::string currentTheme;         // empty at start-up: the fallback theme
};
TViewSettings ReadViewSettings(const SettingAccess& access);
// The same, a value that cannot be read keeping its default; the first error is kept.
TViewSettings ReadViewSettings(const SettingAccess& access, std::exception_ptr& firstError);
void WriteViewSettings(const SettingAccess& access, const TViewSettings& settings);

}  // namespace kestrine::settings
