/*
 * Checks, stage by stage, how a user's locale settings become the name of a language file. A
 * single name is parsed first, then environment variables are turned into an ordered list of
 * wishes, the list is matched against file headers, and last a folder on disk is searched. The
 * environment is handed in as a lookup function, so the tests leave that of the process alone.
 */
#include "common/user_locale.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

using testing::TempFolder;
using Locales = std::vector<LocaleName>;

// An empty region leaves the bar at the end, so "fr" prints as "fr|" and can't be confused with a
// refused name, "none".
std::string Shown(const std::optional<LocaleName>& name) {
    return name ? name->language + "|" + name->region : "none";
}

// A space follows the last name too, which is why expected lists end in one, as in "fr| de| en|US
// ".
std::string Shown(const Locales& names) {
    std::string out;
    for (const LocaleName& n : names) out += Shown(n) + " ";
    return out;
}

TEST(ParseLocaleName, PosixAndHeaderForms) {
    // Codeset and modifier are dropped, case is normalised and a script in the middle is skipped:
    // "zh-Hant-TW" gives zh and TW.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8@euro", "de|DE"},
        {"pt_BR", "pt|BR"},
        {"pt-br", "pt|BR"},
        {"EN_us", "en|US"},
        {"fr", "fr|"},
        {" ru ", "ru|"},
        {"sr_RS@latin", "sr|RS"},
        {"ca@valencia", "ca|"},
        {"zh-Hant-TW", "zh|TW"},
        {"es_419", "es|419"},
        {"C", "none"},
        {"POSIX", "none"},
        {"C.UTF-8", "none"},
        {"c.utf8", "none"},
        {"", "none"},
        {".UTF-8", "none"},
        {"e", "none"},
        {"english", "none"},
        {"12_34", "none"},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(Shown(ParseLocaleName(text)), want) << '"' << text << '"';
    }
}

TEST(UserLocales, LanguageListThenTheVariableThatDecides) {
    using Env = std::map<std::string, std::string>;
    // Empty entries and C in LANGUAGE are skipped. The first non-empty one of LC_ALL, LC_MESSAGES
    // and LANG then adds its locale unless it is already listed.
    const std::pair<Env, const char*> cases[] = {
        {{}, ""},
        {{{"LANG", "en_US.UTF-8"}}, "en|US "},
        {{{"LANGUAGE", "fr:de"}, {"LANG", "en_US.UTF-8"}}, "fr| de| en|US "},
        {{{"LANGUAGE", "::fr_CA:C:"}, {"LANG", "C.UTF-8"}}, "fr|CA "},
        {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", "ru_RU.UTF-8"}, {"LANG", "en_US"}},
         "ru|RU "},
        // LC_ALL set to C decides for LANG too.
        {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, ""},
        {{{"LC_ALL", "pt_BR"}, {"LC_MESSAGES", "ru_RU"}}, "pt|BR "},
        {{{"LANGUAGE", "de_DE:de"}, {"LANG", "de_DE.UTF-8"}}, "de|DE de| "},
    };
    for (const auto& [variables, want] : cases) {
        // Named again: clang 14 cannot capture a structured binding in a lambda.
        const Env& env = variables;
        // An unset variable gives null, as with getenv, and a set but empty one gives "". The
        // pointer stays valid because the map outlives the call.
        const Locales got = UserLocales([&env](const char* name) -> const char* {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
        std::string shownEnv;
        for (const auto& [k, v] : env) shownEnv.append(k).append("=").append(v).append(" ");
        EXPECT_EQ(Shown(got), want) << shownEnv;
    }
}

TEST(MatchLanguageFile, RegionThenLanguageAloneThenAnotherRegion) {
    auto file = [](const char* name, const char* locale) {
        LanguageHeader header;
        header.fileName = name;
        header.locale = locale;
        return header;
    };
    // Order counts here: Brazil stands before Portugal, so a wish for pt_AO ends at Brazil.
    const std::vector<LanguageHeader> files = {
        file("None.lng", ""),         file("Bad.lng", "C"),        file("British.lng", "en_GB"),
        file("English.lng", "en"),    file("Brazil.lng", "pt-BR"), file("Portugal.lng", "pt_PT"),
        file("Austria.lng", "de_AT"),
    };
    struct Case {
        Locales wanted;
        const char* want;
    } cases[] = {
        {{{"en", "GB"}}, "British.lng"},
        {{{"en", "US"}}, "English.lng"},
        {{{"en", ""}}, "English.lng"},
        {{{"pt", "BR"}}, "Brazil.lng"},
        {{{"pt", "AO"}}, "Brazil.lng"},  // no region of its own: the first of the language
        {{{"de", ""}}, "Austria.lng"},
        {{{"fr", ""}, {"en", "GB"}}, "British.lng"},
        {{{"fr", "FR"}}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchLanguageFile(c.wanted, files), c.want) << Shown(c.wanted);
    }
}

TEST(FirstStartLanguage, TheHeaderDecidesNotTheFileName) {
    const Locales english = {{"en", "US"}};
    EXPECT_EQ(FirstStartLanguage(KESTRINE_LANGUAGES_DIR, english), "English.lng");
    EXPECT_EQ(FirstStartLanguage(KESTRINE_LANGUAGES_DIR, Locales{{"ru", "RU"}}), "Russian.lng");
    EXPECT_EQ(FirstStartLanguage(KESTRINE_LANGUAGES_DIR, Locales{{"fr", "FR"}}), "French.lng");
    EXPECT_EQ(FirstStartLanguage(KESTRINE_LANGUAGES_DIR, Locales{{"pt", "BR"}}),
              "PortugueseBrazil.lng");
    // A language without a file and an empty list both end at the Russian file.
    EXPECT_EQ(FirstStartLanguage(KESTRINE_LANGUAGES_DIR, Locales{{"ja", "JP"}}), "Russian.lng");
    EXPECT_EQ(FirstStartLanguage(KESTRINE_LANGUAGES_DIR, Locales{}), "Russian.lng");

    TempFolder folder;
    // This file states no Locale, so its name wins it nothing.
    folder.Write("English.lng", "EnglishName=English\r\n");
    folder.Write("Mine.lng", "EnglishName=Mine\r\nLocale=en\r\n");
    folder.Write("Yours.lng", "Locale=en\r\n");
    EXPECT_EQ(FirstStartLanguage(folder.path(), english), "Mine.lng");
    // A name comes back even for a missing folder, so it doesn't prove that the file exists.
    EXPECT_EQ(FirstStartLanguage(folder.path() / "missing", english), "Russian.lng");
}

}  // namespace
}  // namespace kestrine
