#include "settings/services/chooser_start.h"

namespace kestrine::settings {

ChooserStart ChooseStartFolder(std::string_view remembered,
                               const std::optional<std::string>& pictures, const std::string& home,
                               const std::function<bool(const std::string&)>& isFolder) {
    if (const std::string folder(remembered); !folder.empty() && isFolder(folder)) {
        return {folder, true};
    }
    if (pictures && !pictures->empty() && isFolder(*pictures)) return {*pictures, false};
    return {home, false};
}

}  // namespace kestrine::settings
