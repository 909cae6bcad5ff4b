// The Exec= value of desktop entries: one command line, quoted and escaped as
// desktop entries require.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrine::platform {

// Exec value that runs `program` with no arguments; empty when the program path
// cannot be represented ("=", CR, LF or NUL in it).
std::optional<std::string> ExecValueForProgram(const std::string& program);

// The arguments of an Exec value (string escapes undone, then quoting, then
// "%%"); empty on a malformed value such as an unclosed quote.
std::optional<std::vector<std::string>> ParseExecValue(const std::string& value);

// The value of `key` in the "[Desktop Entry]" group of a desktop entry's text,
// with the string escapes left in; empty when absent.
std::optional<std::string> DesktopEntryValue(const std::string& text, const std::string& key);

}  // namespace kestrine::platform
