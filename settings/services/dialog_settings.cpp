#include "settings/services/dialog_settings.h"

#include "common/settings_schema.h"

namespace kestrine::settings {
namespace {
constexpr std::string_view kSearch = schema::kSearchOptionsSubkey;
constexpr std::string_view kView = schema::kViewSubkey;
}  // namespace

TSearchOptions ReadSearchOptions(const SettingAccess& a, int formatCount) {
    TSearchOptions o;
    o.searchExts = a.ReadSettingString(
        kSearch, "SearchExts",
        std::string(static_cast<std::size_t>(formatCount > 0 ? formatCount : 0), '1'));
    o.includeSubDirs = a.ReadSettingBool(kSearch, "IncludeSubDirs", o.includeSubDirs);
    o.includeReadOnlyFiles =
        a.ReadSettingBool(kSearch, "IncludeReadOnlyFiles", o.includeReadOnlyFiles);
    o.includeArchiveFiles =
        a.ReadSettingBool(kSearch, "IncludeArchiveFiles", o.includeArchiveFiles);
    o.includeHiddenFiles = a.ReadSettingBool(kSearch, "IncludeHiddenFiles", o.includeHiddenFiles);
    o.includeSystemFiles = a.ReadSettingBool(kSearch, "IncludeSystemFiles", o.includeSystemFiles);
    return o;
}

void WriteSearchOptions(const SettingAccess& a, const TSearchOptions& o) {
    a.WriteSettingString(kSearch, "SearchExts", o.searchExts);
    a.WriteSettingBool(kSearch, "IncludeSubDirs", o.includeSubDirs);
    a.WriteSettingBool(kSearch, "IncludeReadOnlyFiles", o.includeReadOnlyFiles);
    a.WriteSettingBool(kSearch, "IncludeArchiveFiles", o.includeArchiveFiles);
    a.WriteSettingBool(kSearch, "IncludeHiddenFiles", o.includeHiddenFiles);
    a.WriteSettingBool(kSearch, "IncludeSystemFiles", o.includeSystemFiles);
}

TViewSettings ReadViewSettings(const SettingAccess& a) {
    TViewSettings v;
    v.enableXPStyles = a.ReadSettingBool(kView, "EnableXPStyles", v.enableXPStyles);
    v.flatMenuStyles = a.ReadSettingInteger(kView, "FlatMenuStyles", v.flatMenuStyles);
    v.currentTheme = a.ReadSettingString(kView, "CurrentTheme", v.currentTheme);
    return v;
}

TViewSettings ReadViewSettings(const SettingAccess& a, std::exception_ptr& firstError) {
    TViewSettings v;
    bool storeFailed = false;
    auto keep = [&](auto&& read) {
        // After the store itself failed, every further read would wait for it again.
        if (storeFailed) return;
        try {
            read();
        } catch (const WrongTypeError&) {
            if (!firstError) firstError = std::current_exception();
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
            storeFailed = true;
        }
    };
    keep([&] { v.enableXPStyles = a.ReadSettingBool(kView, "EnableXPStyles", v.enableXPStyles); });
    keep([&] {
        v.flatMenuStyles = a.ReadSettingInteger(kView, "FlatMenuStyles", v.flatMenuStyles);
    });
    keep([&] { v.currentTheme = a.ReadSettingString(kView, "CurrentTheme", v.currentTheme); });
    return v;
}

void WriteViewSettings(const SettingAccess& a, const TViewSettings& v) {
    a.WriteSettingBool(kView, "EnableXPStyles", v.enableXPStyles);
    a.WriteSettingInteger(kView, "FlatMenuStyles", v.flatMenuStyles);
    a.WriteSettingString(kView, "CurrentTheme", v.currentTheme);
}

}  // namespace kestrine::settings
