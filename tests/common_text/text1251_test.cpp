#include "common/text1251.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrine {
namespace {

// Cyrillic bytes written out, so the sources stay ASCII: "Привет" and "ПРИВЕТ".
const std::string kHelloLower = "\xEF\xF0\xE8\xE2\xE5\xF2";
const std::string kHelloUpper = "\xCF\xD0\xC8\xC2\xC5\xD2";

TEST(UpperCase1251, FoldsEveryLowerCaseLetterOfTheCodePageAndNothingElse) {
    // Pairs from an independent Unicode upper-case mapping of the code page.
    const std::pair<int, int> letters[] = {
        {0x83, 0x81}, {0x90, 0x80}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D},
        {0x9E, 0x8E}, {0x9F, 0x8F}, {0xA2, 0xA1}, {0xB3, 0xB2}, {0xB4, 0xA5},
        {0xB8, 0xA8}, {0xBA, 0xAA}, {0xBC, 0xA3}, {0xBE, 0xBD}, {0xBF, 0xAF},
    };
    // `want` starts as the byte itself, so a byte that no rule below touches must come back
    // unchanged.
    for (int b = 0; b < 256; ++b) {
        int want = b;
        if (b >= 'a' && b <= 'z') want = b - 32;
        if (b >= 0xE0) want = b - 32;
        for (auto [lower, upper] : letters) {
            if (b == lower) want = upper;
        }
        EXPECT_EQ(UpperCase1251(static_cast<unsigned char>(b)), want) << "byte 0x" << std::hex << b;
    }
}

TEST(SameText1251, ComparesLengthAndFoldedBytes) {
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        {"Kestrine UI.exe", "KESTRINE ui.EXE", true},
        {kHelloLower, kHelloUpper, true},
        {"\xB8", "\xA8", true},  // yo
        {"abc", "abcd", false},
        {"abc", "abd", false},
        {"\xB5", "\xCC", false},  // micro sign has no upper case in the code page
    };
    for (const auto& c : cases) EXPECT_EQ(SameText1251(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(CompareText1251, OrdersByFoldedBytesWithEmptyAndPrefixRules) {
    // The result is the difference of the first unequal folded bytes, not just a sign: 0xE0 and
    // 0xFF fold to 0xC0 and 0xDF and give -31. An empty string against a filled one is a case of
    // its own and gives -1 or 1.
    struct Case {
        std::string a, b;
        int want;
    } cases[] = {
        {"", "", 0},
        {"", "x", -1},
        {"x", "", 1},
        {"abc", "ABC", 0},
        {"a", "b", 'A' - 'B'},
        {"ab", "abc", -'C'},  // a prefix sorts first: the terminator against 'C'
        {"abc", "ab", 'C'},
        {kHelloLower, kHelloUpper, 0},
        {"\xE0", "\xFF", 0xC0 - 0xDF},
        {std::string("ab\0z", 4), "ab", 0},  // strings end at their first NUL
    };
    for (const auto& c : cases) EXPECT_EQ(CompareText1251(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(PosText1251, FindsFoldedMatchesFromStart) {
    // Positions count from 1, and 0 means not found. In "a%Br%b%BR%" the markers begin at 2 and 7,
    // so a search from 3 finds 7 and one from 8 finds nothing. A start of 0 acts like 1.
    struct Case {
        std::string sub, s;
        int start, want;
    } cases[] = {
        {"%br%", "a%Br%b%BR%", 1, 2},
        {"%br%", "a%Br%b%BR%", 3, 7},
        {"%br%", "a%Br%b%BR%", 8, 0},
        {"", "abc", 1, 0},
        {"a", "", 1, 0},
        {"C", "abc", 0, 3},
        {"abcd", "abc", 1, 0},
        {kHelloUpper, "x" + kHelloLower, 1, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PosText1251(c.sub, c.s, c.start), c.want) << c.sub << " in " << c.s;
    }
}

TEST(Replace, FoldedAndExactNonOverlapping) {
    // Matches are taken from the left, so "aaa" becomes "b" and a remaining "a". An empty `from`
    // changes nothing, and only the folded variant sees the two spellings of the Cyrillic word as
    // equal.
    struct Case {
        std::string s, from, to, folded, exact;
    } cases[] = {
        {"a%Br%b%br%c", "%Br%", "\r\n", "a\r\nb\r\nc", "a\r\nb%br%c"},
        {"aaaa", "aa", "b", "bb", "bb"},
        {"aaa", "aa", "b", "ba", "ba"},
        {"AbAb", "ab", "", "", "AbAb"},
        {"abc", "", "x", "abc", "abc"},
        {kHelloLower, kHelloUpper, "!", "!", kHelloLower},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceText1251(c.s, c.from, c.to), c.folded) << c.s;
        EXPECT_EQ(ReplaceAll(c.s, c.from, c.to), c.exact) << c.s;
    }
}

TEST(NextToken, SkipsLeadingDelimitersAndKeepsTheEndingOne) {
    // The first three rows take one line apart step by step. The delimiter that ended a token
    // stays at the front of the rest, so the caller can still see whether it was "." or "=", and
    // the next call skips it.
    struct Case {
        std::string s, delimiters, token, rest;
    } cases[] = {
        {"Main.OK.Caption=Go", ".=", "Main", ".OK.Caption=Go"},
        {".OK.Caption=Go", ".", "OK", ".Caption=Go"},
        {".Caption=Go", ".=", "Caption", "=Go"},
        {"=Go=On", "=", "Go", "=On"},
        {"...", ".", "", ""},
        {"", ".", "", ""},
        {"word", ".", "word", ""},
    };
    for (const auto& c : cases) {
        // NextToken shortens the string it is given, so it works on a copy.
        std::string s = c.s;
        EXPECT_EQ(NextToken(s, c.delimiters), c.token) << c.s;
        EXPECT_EQ(s, c.rest) << c.s;
    }
}

TEST(Cp1251Utf8, ConvertsKnownTextBothWays) {
    // "Privet, mir! Yo yo No" in Cyrillic, with the numero sign.
    const std::string bytes1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xA8\xB8 \xB9";
    const std::string utf8 =
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80! "
        "\xD0\x81\xD1\x91 \xE2\x84\x96";
    // The length changes with the letter: 0xA8 becomes two bytes in UTF-8, the numero sign 0xB9
    // three.
    EXPECT_EQ(Cp1251ToUtf8(bytes1251), utf8);
    EXPECT_EQ(Utf8ToCp1251(utf8), bytes1251);
}

TEST(Cp1251Utf8, EveryDefinedByteRoundTrips) {
    // The loop starts at 1, so the NUL byte is not part of this check.
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) continue;  // the code page leaves it undefined
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(one)), one) << "byte 0x" << std::hex << b;
    }
}

TEST(Cp1251Utf8, UnrepresentableAndMalformedBecomeQuestionMarks) {
    // A whole unusable sequence gives a single question mark, even the four bytes of the emoji.
    // The text after a stray byte is kept. That literal is written in two pieces because "b" is a
    // hex digit and would otherwise join the escape.
    struct Case {
        std::string utf8, want;
    } cases[] = {
        {"\xE4\xB8\xAD", "?"},      // a CJK character
        {"\xF0\x9F\x98\x80", "?"},  // an emoji
        {"\xC3", "?"},              // truncated sequence
        {"\xC0\xAF", "?"},          // overlong slash
        {"a\xFF"
         "b",
         "a?b"},                // stray byte
        {"\xED\xA0\x80", "?"},  // surrogate half
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1251(c.utf8), c.want);
}

TEST(Cp1251Utf8, MarkedTextRoundTripsEveryScript) {
    const std::string texts[] = {
        "Gr\xC3\xBC\xC3\x9F \xC5\xBC\xC3\xB3\xC5\x82w",  // German and Polish
        "\xE4\xB8\x98\xE4\xB8\x8B",  // a character whose last byte is the mark's, then another
        "\xF0\x9F\x98\x80\xC3\xA4\xE2\x80\x9A",           // emoji, a 2-byte one, then a 1251 quote
        "\xD0\x9E\xD0\xB1\xD0\xBE\xD0\xB8 \xE2\x84\x96",  // Cyrillic: plain 1251
    };
    for (const std::string& text : texts) {
        const std::string marked = Utf8ToCp1251Marked(text);
        EXPECT_EQ(Cp1251ToUtf8(marked), text);
        // The marker found in any letter case, the runs either side untouched.
        std::string twice = marked;
        twice.append("%bR%").append(marked);
        std::string want = marked;
        want.append("|").append(marked);
        EXPECT_EQ(ReplaceText1251(twice, "%Br%", "|"), want);
    }
    EXPECT_EQ(Utf8ToCp1251Marked("\xD0\x9E\xD0\xB1"), "\xCE\xE1");
    EXPECT_EQ(Utf8ToCp1251Marked("a\xC3"), "a\x98\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kestrine
