/*
 * Turns the locale environment variables into an ordered list of wanted languages and picks the
 * language file that serves them best. UserLocales collects the names through ParseLocaleName, and
 * MatchLanguageFile runs the same parser over each file's declared locale, so both sides are
 * compared in one normal form. FirstStartLanguage ties this to a folder and falls back to
 * kDefaultLanguageFile when nothing matches.
 */
#include "common/user_locale.h"

#include <algorithm>
#include <cstdlib>

#include "common/text1251.h"

namespace kestrine {
namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An empty string fails, although std::all_of alone would accept it.
bool AllOf(std::string_view s, bool (*test)(char)) {
    return !s.empty() && std::all_of(s.begin(), s.end(), test);
}

std::string Cased(std::string_view s, bool upper) {
    std::string out(s);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<LocaleName> ParseLocaleName(std::string_view text) {
    text = Trimmed(text);
    // The codeset goes before the split, because the "-" in "de.UTF-8" would otherwise count as a
    // separator. It also reduces "C.UTF-8" to "C" for the next test.
    text = text.substr(0, text.find_first_of(".@"));
    if (SameTextAscii(text, "C") || SameTextAscii(text, "POSIX")) return std::nullopt;
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t cut = text.find_first_of("_-");
        // Runs at least once, so parts.front() exists even for empty text, which the length check
        // then rejects.
        parts.push_back(text.substr(0, cut));
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 1);
    }
    const std::string_view language = parts.front();
    if (language.size() < 2 || language.size() > 3 || !AllOf(language, IsAsciiLetter)) {
        return std::nullopt;
    }
    LocaleName name{Cased(language, false), {}};
    // A script between them ("zh-Hant-TW") is not a region.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        // Two letters or three digits make a region, and the first such part wins: "zh-Hant-TW"
        // skips "Hant" and takes TW, "es-419" gives 419.
        const bool letters = part.size() == 2 && AllOf(part, IsAsciiLetter);
        const bool digits =
            part.size() == 3 && AllOf(part, [](char c) { return c >= '0' && c <= '9'; });
        if (letters || digits) {
            name.region = Cased(part, true);
            break;
        }
    }
    return name;
}

std::vector<LocaleName> UserLocales(const LocaleVariables& lookup) {
    std::vector<LocaleName> locales;
    auto add = [&](std::string_view text) {
        std::optional<LocaleName> name = ParseLocaleName(text);
        // Duplicates keep their earliest place. LANGUAGE "de:en" with LANG "de_DE.UTF-8" gives
        // {de}, {en}, {de, DE}, as a differing region makes a separate entry.
        if (name && std::find(locales.begin(), locales.end(), *name) == locales.end()) {
            locales.push_back(std::move(*name));
        }
    };
    if (const char* list = lookup("LANGUAGE")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            add(rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(variable);
        if (value && *value) {
            add(value);
            // Stops at the first non-empty variable even if it names no language: LC_ALL=C hides
            // LANG=de_DE.
            break;
        }
    }
    return locales;
}

std::vector<LocaleName> UserLocales() {
    return UserLocales([](const char* name) -> const char* { return std::getenv(name); });
}

std::string MatchLanguageFile(std::span<const LocaleName> wanted,
                              std::span<const LanguageHeader> files) {
    // The order of wanted outranks the quality of the match: a file for another region of the
    // first language beats an exact match for the second.
    for (const LocaleName& want : wanted) {
        const LanguageHeader* best = nullptr;
        int bestRank = 3;  // 0 language and region, 1 language alone, 2 another region
        for (const LanguageHeader& file : files) {
            const std::optional<LocaleName> serves = ParseLocaleName(file.locale);
            if (!serves || serves->language != want.language) continue;
            // For {pt, BR}, a pt_BR file ranks 0, pt 1 and pt_PT 2. A wanted locale without a
            // region ranks a file without one 0.
            const int rank = serves->region == want.region ? 0 : serves->region.empty() ? 1 : 2;
            // Strictly less, so the earlier of two equally ranked files stays.
            if (rank < bestRank) {
                best = &file;
                bestRank = rank;
            }
        }
        if (best) return best->fileName;
    }
    return {};
}

std::string FirstStartLanguage(const std::filesystem::path& folder,
                               std::span<const LocaleName> wanted) {
    if (wanted.empty()) return std::string(kDefaultLanguageFile);
    std::vector<std::string> names = ListLanguageFiles(folder);
    // Equal ranks are settled by position in the list, so sorting makes the choice repeatable.
    std::sort(names.begin(), names.end());
    std::vector<LanguageHeader> headers;
    for (const std::string& name : names) {
        // Files that yield no header are left out of the matching.
        if (std::optional<LanguageHeader> header = ReadLanguageHeader(folder / name)) {
            headers.push_back(std::move(*header));
        }
    }
    std::string match = MatchLanguageFile(wanted, headers);
    return match.empty() ? std::string(kDefaultLanguageFile) : match;
}

}  // namespace kestrine
