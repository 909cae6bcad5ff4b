// Where the file and folder choosers open.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrine::settings {

struct ChooserStart {
    std::string folder;
    bool remembered = false;  // the folder the chooser was last left in
};

// The folder remembered under "History" while it still is a folder; else the user's
// pictures folder when there is one; else the home folder. Never the program's working
// folder, which means nothing to the user.
ChooserStart ChooseStartFolder(std::string_view remembered,
                               const std::optional<std::string>& pictures, const std::string& home,
                               const std::function<bool(const std::string&)>& isFolder);

}  // namespace kestrine::settings
