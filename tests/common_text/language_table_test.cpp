#include "common/language_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/engine_text.h"
#include "common/language_file.h"
#include "common/text1251.h"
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
    EXPECT_EQ(table.LanguageText("Key"), "1");  // the byte order mark only marks UTF-8
    EXPECT_EQ(table.LanguageText("Other"), "2");
    EXPECT_FALSE(table.Load(folder.path() / "Missing.lng"));
    EXPECT_EQ(table.LanguageText("Other"), "2");
}

// What the user sees of a text, whichever loader read the file: both programs show
// language texts through the 1251 display boundary.
TEST(LanguageFileEncoding, MarkedUtf8FileShowsItsOwnScriptAndOthersStay1251) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string file;   // bytes after "Text="
        std::string shown;  // UTF-8
    } cases[] = {
        {"German",
         bom + "N\xC3\xA4"
               "chstes Hintergrundbild \xC3\x9F\xC3\x9C",
         "N\xC3\xA4"
         "chstes Hintergrundbild \xC3\x9F\xC3\x9C"},
        {"Polish", bom + "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85",
         "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85"},
        {"Chinese and an emoji", bom + "\xE4\xB8\x8B\xE4\xB8\x80\xE5\xBC\xA0 \xF0\x9F\x98\x80",
         "\xE4\xB8\x8B\xE4\xB8\x80\xE5\xBC\xA0 \xF0\x9F\x98\x80"},
        {"Ukrainian", bom + "\xD0\x86\xD1\x97\xD1\x94\xD2\x91", "\xD0\x86\xD1\x97\xD1\x94\xD2\x91"},
        {"1251", "\xD1\xEB\xE5\xE4\xF3\xFE\xF9\xE8\xE5 \xB9",
         "\xD0\xA1\xD0\xBB\xD0\xB5\xD0\xB4\xD1\x83\xD1\x8E\xD1\x89\xD0\xB8\xD0\xB5 \xE2\x84\x96"},
        {"UTF-8 bytes without the mark stay 1251", "N\xC3\xA4", "N\xD0\x93\xC2\xA4"},
        {"1251 with the undefined byte", "a\x98z", "a\xEF\xBF\xBDz"},
        {"damaged UTF-8", bom + "a\xC3 b\xFF\xE4\xB8 c\xC3",
         "a\xEF\xBF\xBD b\xEF\xBF\xBD\xEF\xBF\xBD c\xEF\xBF\xBD"},
        {"the undefined byte's code point", bom + "\xC2\x98x", "\xC2\x98x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The mark, when there is one, opens the file.
        const bool marked = c.file.starts_with(bom);
        const std::string bytes =
            (marked ? bom : "") + "Text=" + c.file.substr(marked ? bom.size() : 0) + "%Br%2\r\n";
        const auto table = Table(bytes);
        EXPECT_EQ(Cp1251ToUtf8(table.LanguageText("Text")), c.shown + "\r\n2");
        EngineTextTable engine;
        engine.LoadBytes(bytes);
        EXPECT_EQ(Cp1251ToUtf8(engine.EngineText("Text")), c.shown + "\r\n2");
        EXPECT_EQ(engine.Lines(), table.Lines());
    }
    // A 1251 file's bytes reach the tables as they are.
    const std::string russian = "Text=\xD1\xEB\xE5\xE4\r\n";
    EXPECT_EQ(Table(russian).Lines(), std::vector<std::string>{"Text=\xD1\xEB\xE5\xE4"});
}

TEST(LanguageFileEncoding, HeaderOfAUtf8FileShowsInItsScript) {
    testing::TempFolder folder;
    const auto file = folder.Write("Chinese.lng",
                                   "\xEF\xBB\xBF"
                                   "EnglishName=Chinese (Simplified)\r\n"
                                   "SelfName=\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87\r\n"
                                   "Locale=zh_CN\r\n");
    const auto header = ReadLanguageHeader(file);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->englishName, "Chinese (Simplified)");
    EXPECT_EQ(Cp1251ToUtf8(header->selfName), "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(header->locale, "zh_CN");
}

}  // namespace
}  // namespace kestrine
