// Replacing a file so that a reader, or the user after a crash, sees either the old
// or the new whole file: a temporary file in the same folder, flushed, then renamed.
#pragma once

#include <filesystem>
#include <string_view>

namespace kestrine {

// Throws std::system_error naming the file when any step fails; the old file is then
// untouched and no temporary file is left behind. A new file gets mode 0666 less the
// umask; a replaced one keeps its mode.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kestrine
