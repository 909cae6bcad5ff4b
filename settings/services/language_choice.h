// The language dialog's rows: every language file of the folder with its header lines.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/language_file.h"

namespace kestrine::settings {

// One row per "*.lng" file, in the folder's listing order; a file that cannot be
// read keeps its name and empty texts. Texts are the files' bytes (Windows-1251).
std::vector<LanguageHeader> LanguageRows(const std::filesystem::path& folder);

// The first row whose file name matches (Windows-1251 case folding), or -1.
int LanguageRowOf(const std::vector<LanguageHeader>& rows, std::string_view fileName);

}  // namespace kestrine::settings
