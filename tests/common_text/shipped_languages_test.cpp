// The shipped language files against the key list and English.lng: every key defined
// in English's order, patterns with the placeholders their callers fill, no two items of
// one menu or dialog on the same accelerator, and files both loaders read alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/engine_text.h"
#include "common/language_file.h"
#include "common/language_keys.h"
#include "common/language_table.h"
#include "common/text1251.h"
#include "engine/core/language_texts.h"
#include "engine/core/tray_menus.h"
#include "languages/default_language.h"
#include "settings/services/action_table.h"
#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

const std::filesystem::path kFolder = KESTRINE_LANGUAGES_DIR;

// An unreadable file gives the same empty string as an empty one; SetUp turns that into a failure.
std::string FileBytes(const std::string& name) {
    auto bytes = ReadFileBytes(kFolder / name);
    return bytes ? *bytes : std::string();
}

// Counts matches that do not overlap, as the search resumes behind the whole match. `what` must
// not be empty: the position would then never advance and the loop would not end.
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
    // "%%" has to go first. In "%%s" it leaves "s" and no placeholder, while a direct search would
    // count the "%s" in it.
    const std::string stripped = ReplaceAll(pattern, "%%", "");
    const int n = Count(stripped, "%s");
    // -2 cannot equal an expected count, because callers compare only with counts of zero or more.
    // "%d" is one text that gives it.
    return ReplaceAll(stripped, "%s", "").find('%') == std::string::npos ? n : -2;
}

// Every language file the build ships, in name order.
std::vector<std::string> ShippedFiles() {
    auto names = ListLanguageFiles(kFolder);
    // Sorting keeps the order of the test instances independent of the order in which the folder
    // is listed.
    std::sort(names.begin(), names.end());
    return names;
}

// The file's message keys, in file order, folded.
std::vector<std::string> KeysInOrder(const LanguageTable& table) {
    std::vector<std::string> keys;
    for (const auto& line : table.Lines()) {
        if (const auto key = LineKey(line)) keys.push_back(UpperCase1251(*key));
    }
    return keys;
}

// What a translation must keep of a text: its line-break markers and, in a pattern, its
// printf conversions and "%%" in order; elsewhere the named fields ("%hex") in any order.
std::vector<std::string> KeptMarks(std::string_view text, bool ofPattern) {
    std::vector<std::string> found;
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
        // The marker is tried before the field scan and stored in one spelling, so its letter case
        // makes no difference here. The scan alone would read "%Br%Next" as the fields "%Br" and
        // "%Next", and a translated word after the marker would look like a changed field.
        if (SameText1251(text.substr(i, kLineBreakMarker.size()), kLineBreakMarker)) {
            found.emplace_back(kLineBreakMarker);
            i += kLineBreakMarker.size();
            continue;
        }
        // In a pattern the scan passes flags, width and precision, so "%-5.2s" stops at "s", which
        // the step after the loop adds. For "%%" it stops at once and the second "%" is added the
        // same way.
        const std::string_view fieldChars =
            ofPattern ? "-+ #0123456789." : "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::size_t end = i + 1;
        while (end < text.size() && fieldChars.find(text[end]) != std::string_view::npos) ++end;
        if (ofPattern && end < text.size()) ++end;  // the conversion letter, or "%"
        // Outside patterns a "%" with no letter behind it, as in "50% off", is plain text and
        // leaves no mark.
        if (end > i + 1) found.emplace_back(text.substr(i, end - i));
        i = end;
    }
    // Conversions take their arguments by position, so their order matters; named fields may move
    // with the grammar. Line-break markers are sorted in with the fields, so outside patterns only
    // their number is compared, not their place.
    if (!ofPattern) std::sort(found.begin(), found.end());
    return found;
}

// The folded character after each single "&" of a caption.
std::vector<std::string> Accelerators(std::string_view text) {
    std::vector<std::string> found;
    // UTF-8 makes the character bounds visible, so an accelerator outside the code page can be
    // taken whole.
    const std::string shown = Cp1251ToUtf8(text);
    // The bound leaves out an "&" at the very end, which has no character to mark.
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        if (shown[i] != '&') continue;
        // "&&" shows a plain ampersand. Skipping both keeps "&&x" from marking "x".
        if (shown[i + 1] == '&') {
            ++i;
            continue;
        }
        // Continuation bytes have the form 10xxxxxx, which the mask tests. For C3 A4 the length
        // becomes 2, for E4 B8 8B it becomes 3.
        std::size_t length = 1;
        while (i + 1 + length < shown.size() &&
               (static_cast<unsigned char>(shown[i + 1 + length]) & 0xC0) == 0x80) {
            ++length;
        }
        const std::string one = shown.substr(i + 1, length);
        const std::string in1251 = Utf8ToCp1251Marked(one);
        // Only characters of the code page are folded: D0 96 and D0 B6, the two cases of one
        // Cyrillic letter, both give C6. Others stay UTF-8 with their case kept, so a small and a
        // capital a-umlaut count as different accelerators.
        found.push_back(in1251.starts_with(kForeignMark) ? one : UpperCase1251(in1251));
    }
    return found;
}

// Each group of captions the user sees together: the tray's two menus, the window's
// menu bar and each of its menus, the window's own controls and each dialog.
std::map<std::string, std::vector<std::string>> MenuGroups(const LanguageTable& table) {
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto& item : engine::TrayMenuItems()) {
        // Items without a caption key have no text that could hold an accelerator.
        if (item.captionKey) groups["tray menu"].push_back(item.captionKey);
    }
    for (const auto& item : engine::PauseMenuItems()) {
        if (item.captionKey) groups["pause menu"].push_back(item.captionKey);
    }
    // Menu captions share the "Main." prefix with the window's own controls. Remembering them here
    // keeps the pass over the file's lines from adding them again to the group "MAIN", where items
    // of separate menus would seem to clash.
    std::map<std::string, bool> inMenus;
    for (const auto& menu : settings::MainMenuLayout()) {
        const std::string menuKey = "Main." + std::string(menu.name) + ".Caption";
        groups["menu bar"].push_back(menuKey);
        inMenus[UpperCase1251(menuKey)] = true;
        for (const int index : menu.items) {
            // A negative entry stands for no action, so it must not be used as an index.
            if (index < 0) continue;
            const std::string key =
                "Main." + std::string(settings::Action(index).name) + ".Caption";
            groups["menu " + std::string(menu.name)].push_back(key);
            inMenus[UpperCase1251(key)] = true;
        }
    }
    for (const auto& line : table.Lines()) {
        const auto key = LineKey(line);
        // Only keys of three parts ending in ".Caption" pass: "DlgAbout.OK.Caption" joins the
        // group "DLGABOUT", while "Main.Exit" has one dot and is left to the tray groups.
        if (!key || Count(*key, ".") != 2 ||
            !SameText1251(key->substr(key->rfind('.')), ".Caption") ||
            inMenus.contains(UpperCase1251(*key))) {
            continue;
        }
        groups[UpperCase1251(key->substr(0, key->find('.')))].emplace_back(*key);
    }
    return groups;
}

// "group: X in KEY and KEY" for every accelerator taken twice within one group.
std::vector<std::string> DuplicateAccelerators(const LanguageTable& table) {
    std::vector<std::string> clashes;
    for (const auto& [group, keys] : MenuGroups(table)) {
        // Starts empty for each group, so the same letter in two dialogs is no clash.
        std::map<std::string, std::string> taken;
        for (const auto& key : keys) {
            for (const auto& letter : Accelerators(table.LanguageText(key))) {
                // The first key keeps the letter, since try_emplace does not overwrite. A third
                // key with that letter is therefore reported against the first, not the second.
                const auto [at, fresh] = taken.try_emplace(letter, key);
                if (!fresh) {
                    std::string clash = group;
                    clash.append(": ").append(letter).append(" in ").append(at->second);
                    clashes.push_back(clash.append(" and ").append(key));
                }
            }
        }
    }
    return clashes;
}

// Loads one shipped file into both programs' tables from the same bytes, so differences between
// the tables come from the loaders. raw_ holds the values as they stand in the lines, for checks
// on markers and placeholders that must see the text before it is processed.
class ShippedLanguage : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        bytes_ = FileBytes(GetParam());
        // A fatal failure in SetUp keeps the test body from running, so no test works on empty
        // tables.
        ASSERT_FALSE(bytes_.empty()) << GetParam();
        settings_.LoadBytes(bytes_);
        engine_.LoadBytes(bytes_);
        for (const auto& line : settings_.Lines()) {
            if (const auto key = LineKey(line)) {
                // With a key defined twice the first value stays; HoldsOnlyKnownKeysEachOnce
                // reports the second.
                raw_.try_emplace(UpperCase1251(*key), LineValue(line));
            }
        }
    }

    // A missing key and an empty value both give an empty string. Where the difference matters,
    // ask raw_.contains instead.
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
    // The two first files stay 1251 as users' copies of them are; the others are UTF-8,
    // which must decode without a replacement character.
    const bool legacy = GetParam() == "Russian.lng" || GetParam() == "English.lng";
    EXPECT_EQ(bytes_.starts_with(kUtf8ByteOrderMark), !legacy);
    if (!legacy) {
        EXPECT_EQ(Cp1251ToUtf8(LanguageFileText(bytes_)).find("\xEF\xBF\xBD"), std::string::npos);
    }
    // Equal counts here and in the next check rule out a lone CR or LF: "a\r\nb\n" has two LF but
    // only one CRLF.
    EXPECT_EQ(Count(bytes_, "\r"), Count(bytes_, "\r\n"));
    EXPECT_EQ(Count(bytes_, "\n"), Count(bytes_, "\r\n"));
    EXPECT_EQ(settings_.Lines(), engine_.Lines());
}

TEST_P(ShippedLanguage, DefinesEveryKeyOfTheList) {
    for (const auto& key : LanguageKeys()) {
        SCOPED_TRACE(key.name);
        if (key.kind == KeyKind::Component) {
            // "DlgAbout.OK.Caption" splits into "DlgAbout", "OK" and "Caption". A key listed as
            // Component needs both dots; with fewer, a substr below would start past the end and
            // throw.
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
            // Must be fatal, as the next line dereferences the iterator. It also ends the test, so
            // later keys go unchecked until this one is found.
            ASSERT_NE(found, texts.end());
            EXPECT_FALSE(found->value.empty());
            // A component value ends at its next "=", so none may hold one.
            EXPECT_EQ(Raw(key.name).find('='), std::string::npos);
            continue;
        }
        if (key.mayBeEmpty) {
            // An empty text looks the same as a missing key when read through the tables, so only
            // the presence of the line is tested.
            EXPECT_TRUE(raw_.contains(UpperCase1251(key.name)));
            continue;
        }
        // users is a set of bits: a key shared by several programs is looked up through both
        // tables.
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
        if (key.arguments >= 0) {
            // The engine fills before it replaces the marker, the settings program after.
            if (key.users & kEngineKey) {
                // Counted on the raw text, so a line-break marker makes an engine pattern fail:
                // "%s%Br%x" leaves a "%" over and gives -2.
                EXPECT_EQ(Placeholders(raw), key.arguments);
            }
            if (key.users & (kSettingsKey | kCtlKey)) {
                // The order matters for "%s%Br%%s". With the marker replaced first, two
                // placeholders remain; on the raw text the "%%" in the middle would be removed and
                // the result would be -2.
                EXPECT_EQ(Placeholders(ReplaceLineBreaks(raw)), key.arguments);
            }
        } else if (key.users & (kEngineKey | kCtlKey)) {
            // The engine replaces only the first marker, kestrinectl every one;
            // both only as written exactly.
            if (key.users & kEngineKey) {
                EXPECT_LE(Count(raw, "%Br%"), 1);
            }
            // The left side counts the marker in any letter case, the right side only the exact
            // spelling, so a "%br%" makes them differ.
            EXPECT_EQ(Count(UpperCase1251(raw), "%BR%"), Count(raw, "%Br%"));
        }
    }
}

TEST_P(ShippedLanguage, HoldsOnlyKnownKeysEachOnce) {
    std::map<std::string, int> known;
    // Serves as both the set of allowed keys and a counter of their definitions. Names are folded,
    // so two spellings that differ only in case count as a duplicate.
    for (const auto& key : LanguageKeys()) known[UpperCase1251(key.name)] = 0;
    for (const auto& line : settings_.Lines()) {
        const auto key = LineKey(line);
        ASSERT_TRUE(key) << "line without \"=\": " << line;
        const auto it = known.find(UpperCase1251(*key));
        ASSERT_NE(it, known.end()) << "unknown key " << *key;
        EXPECT_EQ(++it->second, 1) << "key defined twice: " << *key;
    }
}

TEST_P(ShippedLanguage, HasEnglishKeysInOrderWithTheirPlaceholdersAndBreaks) {
    LanguageTable english;
    english.LoadBytes(FileBytes("English.lng"));
    const auto keys = KeysInOrder(settings_);
    const auto want = KeysInOrder(english);
    EXPECT_EQ(keys, want);
    std::map<std::string, bool> patterns;
    for (const auto& key : LanguageKeys()) patterns[UpperCase1251(key.name)] = key.arguments >= 0;
    for (const auto& line : english.Lines()) {
        const auto key = LineKey(line);
        if (!key) continue;
        SCOPED_TRACE(std::string(*key));
        // A key that is not in the list gets false here and is compared as plain text.
        const bool ofPattern = patterns[UpperCase1251(*key)];
        // A key missing from the translation reads as empty, so it also fails here if the English
        // text has marks to keep.
        EXPECT_EQ(KeptMarks(Raw(std::string(*key)), ofPattern),
                  KeptMarks(LineValue(line), ofPattern));
    }
}

TEST_P(ShippedLanguage, NoTwoItemsOfOneMenuShareAnAccelerator) {
    const auto groups = MenuGroups(settings_);
    // Without these groups the check below would pass with nothing compared. Dialog names are
    // folded by MenuGroups, hence the capitals.
    ASSERT_TRUE(groups.contains("tray menu"));
    ASSERT_TRUE(groups.contains("menu MenuWalls"));
    ASSERT_TRUE(groups.contains("DLGABOUT"));
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // clashes.
    EXPECT_EQ(DuplicateAccelerators(settings_), std::vector<std::string>{});
}

// The tray menu as the engine shows it: each caption the file's own text, decoded by hand.
TEST_P(ShippedLanguage, TheTrayShowsTheFilesOwnWords) {
    const bool utf8 = bytes_.starts_with(kUtf8ByteOrderMark);
    const engine::LanguageTexts texts(engine_);
    for (const auto& item : engine::TrayMenuItems()) {
        if (!item.captionKey) continue;
        SCOPED_TRACE(item.captionKey);
        // The leading line break ties the match to the start of a line, so a key that merely ends
        // in this name is not taken. It also means that a tray caption cannot be the file's first
        // line.
        const std::string start = std::string("\r\n") + item.captionKey + "=";
        const std::size_t at = bytes_.find(start);
        ASSERT_NE(at, std::string::npos);
        const std::size_t begin = at + start.size();
        // If no line break follows, the length is larger than what remains and substr stops at the
        // end of the file.
        const std::string value = bytes_.substr(begin, bytes_.find("\r\n", begin) - begin);
        EXPECT_EQ(engine::ItemCaption(item, texts), utf8 ? value : Cp1251ToUtf8(value));
    }
}

TEST_P(ShippedLanguage, ListsStandardFoldersItCounts) {
    // stoi throws when the value does not start with a number, which fails the test too.
    const int count = std::stoi(settings_.LanguageText("StdFolderCount"));
    for (int k = 1; k <= count; ++k) {
        std::string entry = settings_.LanguageText("StdFolder" + std::to_string(k));
        EXPECT_EQ(Count(entry, "|"), 2) << entry;
    }
    // The entry after the last must be absent; otherwise the count is too low and a folder would
    // be left out.
    EXPECT_EQ(settings_.LanguageText("StdFolder" + std::to_string(count + 1)), "");
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguage, ::testing::ValuesIn(ShippedFiles()),
                         [](const auto& file) {
                             std::string name = file.param.substr(0, file.param.find('.'));
                             // Test names may hold only letters, digits and underscores. The
                             // parameter is unsigned because isalnum is undefined for negative
                             // char values.
                             std::erase_if(name, [](unsigned char c) { return !std::isalnum(c); });
                             return name;
                         });

// The tests above run only over files that are found, so a language that went missing would simply
// drop out of them.
TEST(ShippedLanguages, AreAllThere) {
    const auto files = ShippedFiles();
    for (const char* name : {"Russian.lng", "English.lng", "German.lng", "French.lng",
                             "Spanish.lng", "PortugueseBrazil.lng"}) {
        EXPECT_TRUE(std::ranges::find(files, name) != files.end()) << name;
    }
}

TEST(ShippedLanguages, DuplicateAcceleratorsAreFoundInUtf8And1251) {
    LanguageTable table;
    // Some literals are split after a hex escape because "c" is a hex digit: "\xA4chstes" in one
    // piece would read it as part of the escape.
    table.LoadBytes(
        "\xEF\xBB\xBF"
        "Main.NextWall=&N\xC3\xA4"
        "chstes\r\n"
        "Main.PrevWall=&n\xC3\xA4"
        "chstes\r\n"
        "Main.Info=&\xC3\xA4 &&x\r\n"
        "Main.Help=&\xC3\xA4\r\n"
        "Main.About=&\xD0\x96\r\n"
        "Main.Exit=&\xD0\xB6\r\n"
        "Main.ActNextWall.Caption=&Next\r\n"
        "Main.ActSettingsWall.Caption=&Next\r\n"
        "DlgAbout.OK.Caption=&\xE4\xB8\x8B\r\n"
        "DlgAbout.Copyright.Caption=&\xE4\xB8\x8B\r\n"
        "DlgColor.OK.Caption=&\xE4\xB8\x8B\r\n");
    // The two "&Next" captions fall into different groups and are not reported, nor is
    // DlgColor.OK, whose letter is taken only in another dialog. "DLGABOUT" comes first because
    // the map sorts capitals before small letters.
    const std::vector<std::string> want = {
        "DLGABOUT: \xE4\xB8\x8B in DlgAbout.OK.Caption and DlgAbout.Copyright.Caption",
        "tray menu: N in Main.NextWall and Main.PrevWall",
        "tray menu: \xC3\xA4 in Main.Info and Main.Help",
        "tray menu: \xC6 in Main.About and Main.Exit",
    };
    EXPECT_EQ(DuplicateAccelerators(table), want);
}

TEST(ShippedLanguages, RussianIsWindows1251AndEnglishIsAscii) {
    const std::string russian = FileBytes("Russian.lng");
    EXPECT_EQ(russian.find('\x98'), std::string::npos);  // undefined in the code page
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(russian)), russian);
    EXPECT_NE(russian.find("\xD1\xEB\xE5\xE4\xF3\xFE\xF9\xE8\xE5 \xEE\xE1\xEE\xE8"),
              std::string::npos);  // the tray's "next wallpaper" item, in Cyrillic
    const std::string english = FileBytes("English.lng");
    // Bytes below 0x80 mean the same in 1251 and UTF-8, so this file reads alike under either.
    EXPECT_TRUE(std::all_of(english.begin(), english.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST(ShippedLanguages, TheProgramsCarryRussianAsTheirDefault) {
    const auto embedded = DefaultLanguageBytes();
    const std::string russian = FileBytes("Russian.lng");
    // Compared byte for byte, so an edit to Russian.lng that does not reach the embedded copy
    // fails here.
    ASSERT_EQ(std::string(embedded.begin(), embedded.end()), russian);

    testing::TempFolder folder;
    // The folder must start without language files, so that the one loaded below can only be the
    // unpacked one.
    ASSERT_EQ(CountLanguageFiles(folder.path()), 0);
    ASSERT_TRUE(UnpackDefaultLanguage(folder.path(), embedded));
    EngineTextTable table;
    ASSERT_TRUE(table.Load(folder.path() / "Russian.lng"));
    // The engine's table hands out 1251 bytes, here the Russian word for "Exit", not UTF-8.
    EXPECT_EQ(table.EngineText("Main.Exit"), "\xC2\xFB\xF5\xEE\xE4");
}

}  // namespace
}  // namespace kestrine
