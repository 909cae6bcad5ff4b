// The program-wide settings accessors and program folder, set once at start-up (or by a
// test) and used by every window and dialog.
#pragma once

#include <string>

#include "common/setting_access.h"

namespace kestrine::settings {

// Not owned; it must outlive every window.
void SetProgramSettings(const SettingAccess* access);
// Throws std::logic_error before SetProgramSettings.
const SettingAccess& ProgramSettings();

void SetProgramFolder(std::string folder);
// The folder of the running program, with a trailing "/".
const std::string& ProgramFolder();

}  // namespace kestrine::settings
