// The application guard: no change while a listed application is in front,
// and one line in the change-abort log for each change it stops.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/ports.h"

namespace kestrine::engine {

// Lines end at CR or CR LF; a lone LF stays inside its line; a final line
// end adds no entry.
std::vector<std::string> splitLines(const std::string& text);

// The entry of `applications` equal byte for byte to `foreground`, if any;
// an empty `foreground` (not known) matches nothing, not even an empty entry.
std::optional<std::string> guardedEntry(const std::string& applications,
                                        const std::string& foreground);

std::string abortLogLine(const Texts& texts, const std::string& date, const std::string& time,
                         const std::string& applicationPath);

// Appends `line` to the log by rewriting it whole: a reader sees the old or
// the new file, never a half-written one. False when it could not be written.
bool appendLogLine(const std::string& logPath, const std::string& line);

}  // namespace kestrine::engine
