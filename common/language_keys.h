#pragma once
// Every key a complete language file defines, in one list: the header lines, the
// message keys both programs look up and the component lines of the settings
// program's forms. The shipped files are checked against it.

#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

// Form prefixes of the settings program: the first part of component lines and of
// the ".Caption" key of each dialog.
inline constexpr std::string_view kPrefixMain = "Main";
inline constexpr std::string_view kPrefixAbout = "DlgAbout";
inline constexpr std::string_view kPrefixColor = "DlgColor";
inline constexpr std::string_view kPrefixException = "DlgException";
inline constexpr std::string_view kPrefixReport = "DlgReport";
inline constexpr std::string_view kPrefixSearch = "DlgSearch";
inline constexpr std::string_view kPrefixView = "DlgView";
inline constexpr std::string_view kPrefixLanguages = "DlgLanguages";

enum class KeyKind {
    Header,     // read by the language dialog
    Message,    // looked up by key
    Component,  // prefix.component.property, applied to a form
};

enum KeyUser : unsigned {
    kEngineKey = 1,
    kSettingsKey = 2,
    kBothKey = kEngineKey | kSettingsKey,
    // Command-line texts: the engine's lookup, but every "%Br%" is a line break.
    kCtlKey = 4,
};

struct LanguageKey {
    std::string name;
    KeyKind kind;
    unsigned users;
    int arguments;  // "%s" placeholders of a pattern; -1 for a plain text
    // A line the file must hold but whose value may be empty (a translator's address).
    bool mayBeEmpty = false;
};

const std::vector<LanguageKey>& LanguageKeys();

}  // namespace kestrine
