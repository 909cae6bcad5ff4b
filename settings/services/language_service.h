// The settings program's translation service: one language table for the whole run,
// filled once at start-up from the file the store names, looked up by key.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/language_table.h"
#include "common/setting_access.h"
#include "common/user_locale.h"

namespace kestrine::settings {

// Fixes the language folder (programFolder + "Languages/") and, when it holds no
// language file, writes the built-in one. False when there is none and it could not be
// written: the program cannot go on.
bool InitLanguageService(const std::string& programFolder,
                         std::span<const unsigned char> defaultLanguage);
const std::filesystem::path& LanguageFolder();

// Fills the table from the folder's file of that name; false (table unchanged) when it
// cannot be read. A name is a file of the folder, never a path elsewhere.
bool LoadLanguageFile(std::string_view fileName);

// "Language" as stored; while it is not, the file of the language folder that serves
// `locales`, else the built-in default's name. Throws as the accessor does for a value of
// the wrong type.
std::string ChosenLanguage(const SettingAccess& access, std::span<const LocaleName> locales);

const LanguageTable& Languages();
// For tests and the start-up guard: replaces the table.
void SetLanguages(LanguageTable table);

// The translated text (Windows-1251 bytes) of a message key, or defaultText.
std::string LanguageText(std::string_view key, std::string_view defaultText = {});
// The text of a pattern key filled printf-style with text arguments.
std::string LanguageFormat(std::string_view key, std::span<const std::string> args);

}  // namespace kestrine::settings
