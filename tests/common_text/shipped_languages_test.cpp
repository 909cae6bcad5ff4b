// The shipped language files against the key list: every key defined, patterns
// with the placeholders their callers fill, and files both loaders read alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/engine_text.h"
#include "common/language_file.h"
#include "common/language_keys.h"
#include "common/language_table.h"
#include "common/text1251.h"
#include "languages/default_language.h"
#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

// The build passes the folder in as a macro, so the tests do not depend on the working directory.
const std::filesystem::path kFolder = KESTRINE_LANGUAGES_DIR;

// A file that cannot be read comes back as an empty string, the same as an empty file. Callers
// that need content have to check for it, as SetUp does.
std::string FileBytes(const std::string& name) {
    auto bytes = ReadFileBytes(kFolder / name);
    return bytes ? *bytes : std::string();
}

// Matches do not overlap: the search goes on behind the last one, so "aaaa" holds "aa" twice.
// `what` must not be empty, or the position would never move on.
int Count(std::string_view text, std::string_view what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// "%s" placeholders of a pattern once "%%" is taken out; -2 when another "%" is left over.
int Placeholders(std::string_view pattern) {
    // Taking "%%" out first keeps an escaped percent sign from pairing with a following "s": "%%s"
    // becomes "s" and counts 0, while "%%%s" becomes "%s" and counts 1.
    const std::string stripped = ReplaceAll(pattern, "%%", "");
    const int n = Count(stripped, "%s");
    // For "50% of %s" one "%s" is counted, but "50% of " still holds a "%", so the result is -2.
    // That can equal no expected count, since callers compare only with counts from 0 up.
    return ReplaceAll(stripped, "%s", "").find('%') == std::string::npos ? n : -2;
}

// Runs each test once per language file. SetUp feeds the same bytes to the settings table and the
// engine table, and raw_ keeps the values as the lines hold them, before either table's lookup.
class ShippedLanguage : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        bytes_ = FileBytes(GetParam());
        ASSERT_FALSE(bytes_.empty()) << GetParam();
        settings_.LoadBytes(bytes_);
        engine_.LoadBytes(bytes_);
        for (const auto& line : settings_.Lines()) {
            if (const auto key = LineKey(line)) {
                // Keys are folded to upper case, so Raw finds them in whatever case they are asked
                // for. try_emplace keeps the first of two equal keys; the test for known keys
                // reports the second.
                raw_.try_emplace(UpperCase1251(*key), LineValue(line));
            }
        }
    }

    // A missing key and an empty value both give an empty string; a test that must tell them apart
    // looks into raw_ itself.
    std::string Raw(const std::string& key) const {
        const auto it = raw_.find(UpperCase1251(key));
        return it == raw_.end() ? std::string() : it->second;
    }

    std::string bytes_;
    LanguageTable settings_;
    EngineTextTable engine_;
    std::map<std::string, std::string> raw_;
};

TEST_P(ShippedLanguage, LinesEndWithCrLfAndBothLoadersAgree) {
    EXPECT_FALSE(bytes_.starts_with("\xEF\xBB\xBF"));
    // Equal counts mean that no CR and no LF stands alone. "a\r\nb\n" has two LF but one CR LF, so
    // the next check would fail.
    EXPECT_EQ(Count(bytes_, "\r"), Count(bytes_, "\r\n"));
    EXPECT_EQ(Count(bytes_, "\n"), Count(bytes_, "\r\n"));
    EXPECT_EQ(settings_.Lines(), engine_.Lines());
}

TEST_P(ShippedLanguage, DefinesEveryKeyOfTheList) {
    for (const auto& key : LanguageKeys()) {
        SCOPED_TRACE(key.name);
        if (key.kind == KeyKind::Component) {
            // "Main.OK.Caption" splits into prefix "Main", component "OK" and property "Caption".
            // A component key needs both dots, because substr throws when asked to start beyond
            // the end.
            const std::string prefix = key.name.substr(0, key.name.find('.'));
            const std::string_view rest = std::string_view(key.name).substr(prefix.size() + 1);
            const std::string component(rest.substr(0, rest.find('.')));
            const std::string property(rest.substr(component.size() + 1));
            const auto texts = settings_.ComponentTexts(prefix);
            const auto found =
                std::find_if(texts.begin(), texts.end(), [&](const ComponentText& t) {
                    return SameText1251(t.component, component) &&
                           SameText1251(t.property, property);
                });
            // ASSERT, because the next line dereferences the iterator.
            ASSERT_NE(found, texts.end());
            EXPECT_FALSE(found->value.empty());
            // A component value ends at its next "=", so none may hold one.
            EXPECT_EQ(Raw(key.name).find('='), std::string::npos);
            continue;
        }
        // The lookup functions give an empty text for a missing key too, so only raw_ can show
        // that the key is there with nothing behind its "=".
        if (key.mayBeEmpty) {
            EXPECT_TRUE(raw_.contains(UpperCase1251(key.name)));
            continue;
        }
        // `users` is a set of bits: a key shared by the programs is checked through both tables.
        // Keys of kestrinectl are looked up in the engine's table.
        if (key.users & kSettingsKey) {
            EXPECT_FALSE(settings_.LanguageText(key.name).empty());
        }
        if (key.users & (kEngineKey | kCtlKey)) {
            EXPECT_FALSE(engine_.EngineText(key.name).empty());
        }
    }
}

TEST_P(ShippedLanguage, PatternsHoldThePlaceholdersTheirCallersFill) {
    for (const auto& key : LanguageKeys()) {
        SCOPED_TRACE(key.name);
        const std::string raw = Raw(key.name);
        // A negative `arguments` marks a text that is not a pattern. An engine pattern may not
        // hold "%Br%" at all: its percent signs would be left over and give -2.
        if (key.arguments >= 0) {
            // The engine fills before it replaces the marker, the settings program after.
            if (key.users & kEngineKey) {
                EXPECT_EQ(Placeholders(raw), key.arguments);
            }
            if (key.users & (kSettingsKey | kCtlKey)) {
                EXPECT_EQ(Placeholders(ReplaceLineBreaks(raw)), key.arguments);
            }
        } else if (key.users & (kEngineKey | kCtlKey)) {
            // The engine replaces only the first marker, kestrinectl every one;
            // both only as written exactly.
            if (key.users & kEngineKey) {
                EXPECT_LE(Count(raw, "%Br%"), 1);
            }
            // The folded count includes "%br%" and "%BR%", the exact one does not, so a marker in
            // another case makes the two differ.
            EXPECT_EQ(Count(UpperCase1251(raw), "%BR%"), Count(raw, "%Br%"));
        }
    }
}

TEST_P(ShippedLanguage, HoldsOnlyKnownKeysEachOnce) {
    std::map<std::string, int> known;
    // Counters start at 0 for the listed keys, and the loop below raises them. A key met again,
    // even in another case, reaches 2.
    for (const auto& key : LanguageKeys()) known[UpperCase1251(key.name)] = 0;
    for (const auto& line : settings_.Lines()) {
        const auto key = LineKey(line);
        ASSERT_TRUE(key) << "line without \"=\": " << line;
        const auto it = known.find(UpperCase1251(*key));
        ASSERT_NE(it, known.end()) << "unknown key " << *key;
        EXPECT_EQ(++it->second, 1) << "key defined twice: " << *key;
    }
}

TEST_P(ShippedLanguage, ListsStandardFoldersItCounts) {
    // std::stoi throws when the text does not start with a number, which fails the test as well.
    const int count = std::stoi(settings_.LanguageText("StdFolderCount"));
    for (int k = 1; k <= count; ++k) {
        std::string entry = settings_.LanguageText("StdFolder" + std::to_string(k));
        // Two "|" part an entry into three fields.
        EXPECT_EQ(Count(entry, "|"), 2) << entry;
    }
    // The entry after the last counted one must be missing, so a folder added without raising the
    // count is noticed.
    EXPECT_EQ(settings_.LanguageText("StdFolder" + std::to_string(count + 1)), "");
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguage, ::testing::Values("Russian.lng", "English.lng"));

TEST(ShippedLanguages, RussianIsWindows1251AndEnglishIsAscii) {
    const std::string russian = FileBytes("Russian.lng");
    EXPECT_EQ(russian.find('\x98'), std::string::npos);  // undefined in the code page
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(russian)), russian);
    EXPECT_NE(russian.find("\xD1\xEB\xE5\xE4\xF3\xFE\xF9\xE8\xE5 \xEE\xE1\xEE\xE8"),
              std::string::npos);  // the tray's "next wallpaper" item, in Cyrillic
    const std::string english = FileBytes("English.lng");
    // char may be signed, and then a byte such as 0xD1 would be negative and pass as below 0x80;
    // the cast prevents that.
    EXPECT_TRUE(std::all_of(english.begin(), english.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST(ShippedLanguages, TheProgramsCarryRussianAsTheirDefault) {
    const auto embedded = DefaultLanguageBytes();
    const std::string russian = FileBytes("Russian.lng");
    // The built-in copy must match the shipped file byte for byte, so a changed Russian.lng has to
    // reach the programs as well.
    ASSERT_EQ(std::string(embedded.begin(), embedded.end()), russian);

    testing::TempFolder folder;
    // The folder has to start without language files, so the one loaded below can only come from
    // unpacking.
    ASSERT_EQ(CountLanguageFiles(folder.path()), 0);
    ASSERT_TRUE(UnpackDefaultLanguage(folder.path(), embedded));
    EngineTextTable table;
    ASSERT_TRUE(table.Load(folder.path() / "Russian.lng"));
    EXPECT_EQ(table.EngineText("Main.Exit"), "\xC2\xFB\xF5\xEE\xE4");
}

}  // namespace
}  // namespace kestrine
