// Stand-in copy of the settings program skeleton's file until it lands on main.
#include "settings/services/format_exts.h"

#include <algorithm>
#include <utility>

#include "common/text1251.h"
#include "rastrel.h"

namespace kestrine::settings {
namespace {

// Takes the stored entry on the left and the bare text on the right, the argument order
// std::lower_bound uses.
bool Less(const TFormatExt& a, std::string_view b) {
    return CompareText1251(a.extension, b) < 0;
}

}  // namespace

// Keeps the entries sorted while inserting, which the binary search in Find depends on. An
// extension equal to an earlier one is skipped, so the first spelling stays.
TFormatExts::TFormatExts(const std::vector<std::string>& extensions) {
    for (const std::string& extension : extensions) {
        auto at = std::lower_bound(entries_.begin(), entries_.end(), extension, Less);
        if (at != entries_.end() && CompareText1251(at->extension, extension) == 0) continue;
        entries_.insert(at, TFormatExt{extension, -1});
    }
}

TFormatExts TFormatExts::FromLibrary() {
    std::vector<std::string> extensions;
    const std::int32_t count = GetFormatCount();
    for (std::int32_t i = 0; i < count; ++i) {
        char extension[260] = {};
        // A format whose query fails is left out instead of adding an empty extension.
        if (GetFormatInfo(i, extension, nullptr)) extensions.emplace_back(extension);
    }
    return TFormatExts(extensions);
}

TFormatExt* TFormatExts::Find(std::string_view extension) {
    // The cast is valid because this overload runs on a non-const object. Callers may change
    // iconIndex through the pointer, but changing the extension would break the sort order.
    return const_cast<TFormatExt*>(std::as_const(*this).Find(extension));
}

const TFormatExt* TFormatExts::Find(std::string_view extension) const {
    if (extension.empty()) return nullptr;
    auto at = std::lower_bound(entries_.begin(), entries_.end(), extension, Less);
    if (at == entries_.end() || CompareText1251(at->extension, extension) != 0) return nullptr;
    return &*at;
}

bool TFormatExts::Reads(std::string_view fileName) const {
    return Find(ExtensionOf(fileName)) != nullptr;
}

// "a.tar.gz" gives ".gz". The result is a view into the argument and must not outlive it.
std::string_view ExtensionOf(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : fileName.substr(dot);
}

}  // namespace kestrine::settings
