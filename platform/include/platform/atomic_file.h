// Whole-file replacement that a crash cannot tear.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

namespace kestrine::platform {

// Replaces the file at `path` with `bytes` so that any reader, before or after a
// crash, sees either the old or the new whole file: a temporary file in the same
// folder is written, flushed to disk and renamed over `path`. An existing file
// keeps its permissions; a new one gets `mode` less the umask. On failure the
// old file is untouched, no temporary file is left, and PlatformError is thrown.
void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0644);

}  // namespace kestrine::platform
