#include "settings/services/language_choice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../common_store/test_support.h"

namespace kestrine::settings {
namespace {

TEST(LanguageChoice, RowsFromTheHeaderLines) {
    testing::TempFolder folder;
    folder.Write("English.lng",
                 "EnglishName=English\r\nSelfName=English\r\nTranslateBy=Ann\r\n"
                 "FeedBack=ann@lang.test\r\n");
    folder.Write("Other.LNG", "// no header\r\nMain.OK.Caption=OK\r\n");
    folder.Write("Copy.lng", "englishname=English\nSelfName=Engl=ish\n");
    folder.Write("notes.txt", "EnglishName=Not a language\r\n");
    auto rows = LanguageRows(folder.path());
    ASSERT_EQ(rows.size(), 3u);
    std::sort(rows.begin(), rows.end(), [](const LanguageHeader& a, const LanguageHeader& b) {
        return a.fileName < b.fileName;
    });
    EXPECT_EQ(rows[0].fileName, "Copy.lng");
    EXPECT_EQ(rows[0].englishName, "English");  // two files of one name both appear
    EXPECT_EQ(rows[0].selfName, "Engl=ish");
    EXPECT_EQ(rows[1].fileName, "English.lng");
    EXPECT_EQ(rows[1].translateBy, "Ann");
    EXPECT_EQ(rows[1].feedBack, "ann@lang.test");
    EXPECT_EQ(rows[2].fileName, "Other.LNG");
    EXPECT_EQ(rows[2].englishName, "");
    EXPECT_EQ(LanguageRowOf(rows, "other.lng"), 2);
    EXPECT_EQ(LanguageRowOf(rows, "Russian.lng"), -1);
    EXPECT_EQ(LanguageRowOf(rows, ""), -1);
}

}  // namespace
}  // namespace kestrine::settings
