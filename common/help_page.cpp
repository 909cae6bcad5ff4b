#include "common/help_page.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kestrine {
namespace {

bool LocaleChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '@' || c == '-';
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string PageOf(std::string_view locale) {
    return "index." + std::string(locale) + ".htm";
}

}  // namespace

std::string HelpPageName(std::string_view locale,
                         const std::function<bool(const std::string& name)>& exists) {
    locale = Trimmed(locale);
    if (locale.empty() || !std::all_of(locale.begin(), locale.end(), LocaleChar)) {
        return std::string(kDefaultHelpPage);
    }
    std::string page = PageOf(locale);
    if (exists(page)) return page;
    const std::string_view language = locale.substr(0, locale.find_first_of("_@-"));
    if (!language.empty() && language.size() < locale.size()) {
        page = PageOf(language);
        if (exists(page)) return page;
    }
    return std::string(kDefaultHelpPage);
}

std::string HelpPagePath(const std::string& programFolder, std::string_view locale) {
    const std::string folder = programFolder + std::string(kHelpFolder);
    return folder + HelpPageName(locale, [&folder](const std::string& name) {
               std::error_code ec;
               return std::filesystem::is_regular_file(folder + name, ec);
           });
}

}  // namespace kestrine
