#pragma once
// The user's language as the POSIX locale variables name it, and the language file
// whose header ("Locale=") serves it: what both programs speak while the store holds
// no "Language".

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/language_file.h"

namespace kestrine {

struct LocaleName {
    std::string language;  // lower case, "pt"
    std::string region;    // upper case, "BR"; empty when none is named

    bool operator==(const LocaleName&) const = default;
};

// "de_DE.UTF-8@euro" -> {de, DE}, "pt-br" -> {pt, BR}, "fr" -> {fr}. Nullopt for "C",
// "POSIX" (with any codeset), an empty text and anything that names no language.
std::optional<LocaleName> ParseLocaleName(std::string_view text);

// The locales whose messages the user asked for, in the order they count: each entry of
// LANGUAGE's colon list, then the first of LC_ALL, LC_MESSAGES, LANG that is set, as that
// one alone decides the messages' locale. Empty values and entries are skipped.
using LocaleVariables = std::function<const char*(const char* name)>;
std::vector<LocaleName> UserLocales(const LocaleVariables& lookup);
// The same from this process's environment.
std::vector<LocaleName> UserLocales();

// The file serving the first wanted locale that any file serves: by language and region,
// else by a file naming the language alone, else by one naming the language with another
// region. Among equals the first in `files` wins. Empty when none serves any.
std::string MatchLanguageFile(std::span<const LocaleName> wanted,
                              std::span<const LanguageHeader> files);

// The file of `folder` to take while "Language" is not stored: the match of the folder's
// language files (by file name order, so the pick does not depend on the listing), else
// the built-in default's name.
std::string FirstStartLanguage(const std::filesystem::path& folder,
                               std::span<const LocaleName> wanted);

}  // namespace kestrine
