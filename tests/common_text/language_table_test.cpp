#include "common/language_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

LanguageTable Table(std::string_view bytes) {
    LanguageTable table;
    table.LoadBytes(bytes);
    return table;
}

TEST(LanguageText, FirstMatchingKeyWithEveryLineBreakReplaced) {
    const auto table = Table(
        "EnglishName=Test\n"
        "Same=first\r"
        "same=second\r\n"
        "Breaks=a%Br%b%br%c%BR%d\r\n"
        "Equals=x=y=z\r\n"
        "  //Spaced=not a comment\r\n"
        "//Hidden=comment\r\n"
        "Empty=\r\n"
        "\xCA\xEB\xFE\xF7=cyrillic\r\n"
        "DlgAbout.OK.Caption=Fine=Good\r\n");
    struct Case {
        std::string key, fallback, want;
    } cases[] = {
        {"Same", "", "first"},
        {"SAME", "", "first"},
        {"Breaks", "", "a\r\nb\r\nc\r\nd"},
        {"Equals", "", "x=y=z"},
        {"  //Spaced", "", "not a comment"},
        {"//Hidden", "", ""},
        {"Empty", "fallback", "fallback"},
        {"Missing", "fallback", "fallback"},
        {"Missing", "", ""},
        {"\xEA\xEB\xFE\xF7", "", "cyrillic"},  // folded per the code page
        {"DlgAbout.OK.Caption", "", "Fine=Good"},
    };
    for (const auto& c : cases) EXPECT_EQ(table.LanguageText(c.key, c.fallback), c.want) << c.key;
}

TEST(ParseComponentLine, SplitsPrefixComponentPropertyAndValue) {
    struct Case {
        std::string line, prefix;
        bool matches;
        ComponentText want;
    } cases[] = {
        {"DlgAbout.OK.Caption=Fine", "DlgAbout", true, {"OK", "Caption", "Fine"}},
        {"dlgabout.ok.caption=Fine", "DLGABOUT", true, {"ok", "caption", "Fine"}},
        {"DlgAbout.OK.Caption", "DlgAbout", true, {"OK", "Caption", ""}},  // no "=": empty text
        {"DlgAbout.OK.Caption=a=b", "DlgAbout", true, {"OK", "Caption", "a"}},
        {"DlgAbout.OK.Caption=one%br%two", "DlgAbout", true, {"OK", "Caption", "one\r\ntwo"}},
        {"DlgAbout.OK.Font.Name=Arial", "DlgAbout", true, {"OK", "Font", ".Name"}},
        {"DlgAbout.OK=Fine", "DlgAbout", true, {"OK=Fine", "", ""}},  // an engine message line
        {"DlgAbout.Caption=About", "DlgAbout", true, {"Caption=About", "", ""}},
        {"DlgColor.OK.Caption=Fine", "DlgAbout", false, {}},
        {"DlgAboutX.OK.Caption=Fine", "DlgAbout", false, {}},
        {"Main.ActClose.Hint=Close the window",
         "Main",
         true,
         {"ActClose", "Hint", "Close the window"}},
    };
    for (const auto& c : cases) {
        const auto got = ParseComponentLine(c.line, c.prefix);
        ASSERT_EQ(got.has_value(), c.matches) << c.line;
        if (got) {
            EXPECT_EQ(*got, c.want) << c.line;
        }
    }
}

TEST(ComponentTexts, KeepsFileOrderSoTheLastLineWins) {
    const auto table = Table(
        "Main.OK.Caption=first\r\n"
        "DlgAbout.OK.Caption=other form\r\n"
        "Main.OK.Caption=second\r\n");
    const std::vector<ComponentText> want = {{"OK", "Caption", "first"},
                                             {"OK", "Caption", "second"}};
    EXPECT_EQ(table.ComponentTexts("main"), want);
    EXPECT_EQ(table.LanguageText("Main.OK.Caption"), "first");  // messages: the first line wins
}

TEST(LanguageTableLoad, UnreadableFileKeepsTheTable) {
    testing::TempFolder folder;
    LanguageTable table;
    EXPECT_FALSE(table.Load(folder.path() / "Missing.lng"));
    EXPECT_FALSE(table.Load(folder.path() / ""));  // an empty "Language" value names the folder
    EXPECT_TRUE(table.Lines().empty());
    ASSERT_TRUE(table.Load(folder.Write("T.lng", "\xEF\xBB\xBFKey=1\r\nOther=2\r\n")));
    EXPECT_EQ(table.LanguageText("Key"), "");  // the byte-order mark is part of the first key
    EXPECT_EQ(table.LanguageText("Other"), "2");
    EXPECT_FALSE(table.Load(folder.path() / "Missing.lng"));
    EXPECT_EQ(table.LanguageText("Other"), "2");
}

}  // namespace
}  // namespace kestrine
