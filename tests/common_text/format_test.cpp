/*
 * Fixes the exact text of durations, file sizes and a few small string helpers. Each table pairs
 * an input with its expected string and concentrates on the values around a unit boundary, where
 * strict and non-strict comparisons give different results.
 */
#include "common/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kestrine {
namespace {

// Bracketed labels make it plain in the expected texts where a label was inserted.
const DurationLabels kLabels{"[Months]", "[Days]", "[Hours]", "[Minutes]", "[Seconds]"};

// A unit is used only when the remaining time is greater than it, so exactly one hour gives 60
// minutes. For 90'061'500 ms, taking off a day leaves 3'661'500, an hour leaves 61'500, a minute
// leaves 1'500, and that gives one second. A month counts as 30 days, and two digits are the
// minimum width, not the maximum.
TEST(FormatDuration, LargestStrictlyExceededUnitFirst) {
    struct Case {
        std::int64_t ms;
        std::string want;
    } cases[] = {
        {5'400'000, "01 [Hours] 30 [Minutes] "},
        {3'600'000, "60 [Minutes] "},
        {7'200'000, "02 [Hours] "},
        {90'061'500, "01 [Days] 01 [Hours] 01 [Minutes] 01 [Seconds] "},
        {1'500, "01 [Seconds] "},
        {0, ""},
        {1'000, ""},
        {-5, ""},
        {1'001, "01 [Seconds] "},
        {2'592'000'001, "01 [Months] "},
        {86'400'000, "24 [Hours] "},
        {61'000, "01 [Minutes] "},  // a rest of exactly one second adds nothing
        {62'000, "01 [Minutes] 02 [Seconds] "},
        {60'000, "60 [Seconds] "},
        {90'062'000, "01 [Days] 01 [Hours] 01 [Minutes] 02 [Seconds] "},
        {45'000, "45 [Seconds] "},
        {500, ""},
        {400LL * 2'592'000'000 + 1'001, "400 [Months] 01 [Seconds] "},
        {INT64_MIN, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDuration(c.ms, kLabels), c.want) << c.ms;
        EXPECT_EQ(DurationText(c.ms, kLabels), c.want) << c.ms;
    }
}

// Whole kilobytes round up, so 1'025 bytes are 2 KB. In the decimal form the unit is chosen before
// rounding: 1'048'575 bytes are just below a megabyte and print as 1024.00 KB. Zero has no
// decimals in either form, and negative sizes give an empty text.
TEST(FileSizeText, WholeKilobytesAndDecimalUnits) {
    struct Case {
        bool whole;
        std::int64_t size;
        std::string want;
    } cases[] = {
        {true, 1, "1 KB"},
        {true, 1'024, "1 KB"},
        {true, 1'025, "2 KB"},
        {true, 1'048'576, "1,024 KB"},
        {true, 0, "0 KB"},
        {true, -1, ""},
        {true, 5'000'000'000'000, "4,882,812,500 KB"},
        {false, 1'048'575, "1024.00 KB"},
        {false, 1'048'576, "1.00 MB"},
        {false, 1'073'741'823, "1024.00 MB"},
        {false, 1'073'741'824, "1.00 GB"},
        {false, 1'536, "1.50 KB"},
        {false, 0, "0 KB"},
        {false, -1, ""},
        {false, -2'000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSizeText(c.whole, c.size), c.want) << c.whole << " " << c.size;
    }
    // The first separator groups thousands and the second marks the decimals.
    EXPECT_EQ(FileSizeText(true, 1'048'576, {' ', ','}), "1 024 KB");
    EXPECT_EQ(FileSizeText(false, 1'536, {' ', ','}), "1,50 KB");
}

TEST(SmallHelpers, ZeroPadSplitAtTrailingSeparatorYesNo) {
    EXPECT_EQ(ZeroPad(7, 2), "07");
    EXPECT_EQ(ZeroPad(123, 2), "123");
    EXPECT_EQ(ZeroPad(0, 3), "000");
    EXPECT_EQ(ZeroPad(5, 0), "5");

    struct Split {
        std::string s;
        char ch;
        std::string head, rest;
    } splits[] = {
        {"Desktop|DESKTOP|0", '|', "Desktop", "DESKTOP|0"},
        {"|x", '|', "", "x"},
        {"x|", '|', "x", ""},
        {"no bar", '|', "no bar", ""},
        {"", '|', "", ""},
    };
    for (const auto& c : splits) {
        // SplitAt changes its argument: it returns the head and leaves the rest behind, without
        // the separator. Each case therefore works on a copy. Without a separator the whole text
        // is the head and the rest is empty.
        std::string s = c.s;
        EXPECT_EQ(SplitAt(s, c.ch), c.head) << c.s;
        EXPECT_EQ(s, c.rest) << c.s;
    }

    // An empty path stays empty, since adding "/" would turn it into the root folder.
    EXPECT_EQ(WithTrailingBackslash(""), "");
    EXPECT_EQ(WithTrailingBackslash("/home/u"), "/home/u/");
    EXPECT_EQ(WithTrailingBackslash("/home/u/"), "/home/u/");
    EXPECT_EQ(WithTrailingBackslash("/"), "/");

    EXPECT_EQ(YesNoText(true, "Yes", "No"), "Yes");
    EXPECT_EQ(YesNoText(false, "Yes", "No"), "No");
}

}  // namespace
}  // namespace kestrine
