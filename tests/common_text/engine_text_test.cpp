/*
 * Pins down how engine texts are filled in and looked up. Tables are mostly loaded from literal
 * bytes, so line ends and code-page letters are exact, and the expected strings show what each
 * lookup returns. FillTemplate is tested alone first, then together with a lookup through
 * EngineTextFormat. A missing key or an unreadable file shows up as an empty text.
 */
#include "common/engine_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

using Args = std::vector<std::string>;

// Arguments are text even for %d: "7" under %05d is padded to 00007. %c takes the first character,
// so "xyz" gives x and an empty argument gives nothing.
TEST(FillTemplate, PrintfRulesWithTextArguments) {
    struct Case {
        std::string pattern;
        Args args;
        std::string want;
    } cases[] = {
        {"File %s not found", {"\"a.jpg\""}, "File \"a.jpg\" not found"},
        {"%s and %s", {"one", "two"}, "one and two"},
        {"100%%", {}, "100%"},
        {"[%5s][%-5s][%.2s]", {"ab", "cd", "xyz"}, "[   ab][cd   ][xy]"},
        {"%d items, %05d", {"12", "7"}, "12 items, 00007"},
        {"%s|%s|%s", {"only"}, "only||"},  // missing arguments give nothing
        {"tail %", {}, "tail "},
        {"%c%c", {"xyz", ""}, "x"},
        {"a%Br%b", {}, "aBrb"},  // an undoubled marker is consumed
        {"a%%Br%%b", {}, "a%Br%b"},
        {"%ls %hs", {"w", "n"}, "w n"},
    };
    for (const auto& c : cases) EXPECT_EQ(FillTemplate(c.pattern, c.args), c.want) << c.pattern;
}

TEST(FillTemplate, StopsAtTheLimit) {
    const std::string big(2000, 'x');
    // The 2000 characters have to reach the limit for the sizes to be equal, so kEngineTextLimit
    // must not be above 2000.
    EXPECT_EQ(FillTemplate("%s", Args{big}, kEngineTextLimit).size(), kEngineTextLimit);
    // The full result would be "ab", four spaces and "c". The limit of 4 cuts inside the padding,
    // which leaves two spaces.
    EXPECT_EQ(FillTemplate("ab%5s", Args{"c"}, 4), "ab  ");
    EXPECT_EQ(FillTemplate(big, {}, 10), std::string(10, 'x'));
    EXPECT_EQ(FillTemplate("%2000s", Args{"y"}).size(), 2000u);
}

EngineTextTable Table(std::string_view bytes) {
    EngineTextTable table;
    table.LoadBytes(bytes);
    return table;
}

TEST(EngineText, LooksUpTheFirstLineOfTheKeyAsciiFolded) {
    const auto table = Table(
        "// comment=ignored\r\n"
        "Main.NextWall=Next\r\n"
        "main.nextwall=Second\r\n"
        "Key = Spaced\r\n"
        "Two=one%Br%two%Br%three\r\n"
        "Mixed=a%br%b\r\n"
        "\xCA\xEB\xFE\xF7=cyrillic\r"
        "Empty=\r\n"
        "Pattern=%s and %%Br%% then %Br%\r\n");
    // "Empty" follows a line ended by a lone carriage return, so finding "cyrillic" without the
    // next line attached shows that this ends a line as well.
    struct Case {
        std::string key, want;
    } cases[] = {
        {"Main.NextWall", "Next"},
        {"MAIN.NEXTWALL", "Next"},
        {"Main.Next", ""},  // a prefix of a key is not the key
        {"Key", ""},        // the key is everything before "="
        {"Key ", " Spaced"},
        {"Two", "one\r\ntwo%Br%three"},
        {"Mixed", "a%br%b"},       // only the exact marker
        {"\xEA\xEB\xFE\xF7", ""},  // Cyrillic letters are not folded here
        {"\xCA\xEB\xFE\xF7", "cyrillic"},
        {"Empty", ""},
        {"Missing", ""},
        {"// comment", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(table.EngineText(c.key), c.want) << c.key;
    // One line break comes out: the marker between doubled signs becomes it, while the undoubled
    // marker loses its percent signs and leaves Br.
    EXPECT_EQ(table.EngineTextFormat("Pattern", Args{"x"}), "x and \r\n then Br");
    EXPECT_EQ(table.EngineTextFormat("Missing", Args{"x"}), "");
}

TEST(EngineText, LoneLineFeedsDoNotEndLines) {
    const auto table = Table("First=1\nSecond=2\n");
    // The whole input is one line, so "Second=2" is part of the value of First and cannot be found
    // as a key.
    EXPECT_EQ(table.EngineText("First"), "1\nSecond=2\n");
    EXPECT_EQ(table.EngineText("Second"), "");
}

TEST(EngineText, MissingFileLeavesAnEmptyTable) {
    testing::TempFolder folder;
    // The table starts with a line so that the empty result below proves that a failed Load clears
    // it.
    EngineTextTable table(std::vector<std::string>{"A=1"});
    EXPECT_FALSE(table.Load(folder.path() / "Missing.lng"));
    EXPECT_TRUE(table.Lines().empty());
    EXPECT_FALSE(table.Load(folder.path()));  // a folder is not a file
    // The last line has no line end and must still be found.
    ASSERT_TRUE(table.Load(folder.Write("A.lng", "A=1\r\nB=2")));
    EXPECT_EQ(table.EngineText("B"), "2");
}

}  // namespace
}  // namespace kestrine
