// The engine's auto-start entry "Kestrine": $XDG_CONFIG_HOME/autostart/kestrine.desktop.
#pragma once

#include <string>

namespace kestrine::platform {

enum class AutoStartMode { Query = 0, Write = 1, Remove = 2 };

// Query: true when the entry exists, is neither hidden nor switched off, and its Exec= command is
// exactly `command` (letter case counts). Write: makes the entry start
// `command` (a program path, run without a shell). Remove: deletes the entry when it
// starts `command` (or the same file by another path); another installation's is left.
// Write and Remove answer whether they succeeded; a command that a desktop
// entry cannot hold (it contains "=", a line break or a NUL) is not written.
bool AutoStartEntry(AutoStartMode mode, const std::string& command);

// Path of the entry in the current environment (its folder created).
std::string AutoStartEntryPath();

}  // namespace kestrine::platform
