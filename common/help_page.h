#pragma once
// Which page of the user guide (the program folder's Help/) speaks a language: the
// built-in default's is index.htm, each other language's index.<Locale>.htm, named by
// the Locale= header line of its language file.

#include <functional>
#include <string>
#include <string_view>

namespace kestrine {

inline constexpr std::string_view kHelpFolder = "Help/";
inline constexpr std::string_view kDefaultHelpPage = "index.htm";

// The page's name within Help/ for a language file's Locale value ("pt_BR"): the page of
// that locale, else of its language alone ("pt"), else index.htm. `exists` tells whether
// Help/ holds a file of a name. A value that is empty or holds anything but letters, '_',
// '@' and '-' names no page, so no value reaches outside Help/.
std::string HelpPageName(std::string_view locale,
                         const std::function<bool(const std::string& name)>& exists);

// programFolder + "Help/" + the page of `locale` among the files there. The default page
// is named even when it is missing: the desktop's opener reports that.
std::string HelpPagePath(const std::string& programFolder, std::string_view locale);

}  // namespace kestrine
