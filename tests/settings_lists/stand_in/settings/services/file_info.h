// Stand-in copy of the settings program skeleton's file until it lands on main.
// One row of the wallpaper and application lists. Texts are the file system's bytes.
#pragma once

#include <cstdint>
#include <string>

namespace kestrine::settings {

struct TFileInfo {
    bool Examined = false;  // set at the row's first examination (when it is first painted)
    bool Exists = false;    // whether the file existed at that examination
    std::string FileName;   // without folder
    std::string Path;       // the folder, always ending with "/" unless empty
    // After examination: -2 file missing, -1 type the image library does not read (or
    // no icon), >= 0 index into the shared system icon list.
    std::int32_t ImageIndex = 0;
    std::int64_t Size = -1;  // bytes; -1 while not measured

    std::string FullName() const { return Path + FileName; }

    // A row for a full file name: the folder up to its last "/" (kept), then the name.
    static TFileInfo FromFullName(const std::string& fullName);

    bool operator==(const TFileInfo&) const = default;
};

inline TFileInfo TFileInfo::FromFullName(const std::string& fullName) {
    TFileInfo row;
    const std::size_t slash = fullName.rfind('/');
    if (slash == std::string::npos) {
        row.FileName = fullName;
    } else {
        row.Path = fullName.substr(0, slash + 1);
        row.FileName = fullName.substr(slash + 1);
    }
    return row;
}

}  // namespace kestrine::settings
