#include "common/language_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/engine_text.h"
#include "common/language_table.h"
#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

using Lines = std::vector<std::string>;
using testing::TempFolder;

TEST(SplitLines, LineEndsOfBothPrograms) {
    struct Case {
        std::string text;
        Lines settings, engine;
    } cases[] = {
        {"", {}, {}},
        {"a", {"a"}, {"a"}},
        {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
        {"a\rb", {"a", "b"}, {"a", "b"}},
        {"a\nb\n", {"a", "b"}, {"a\nb\n"}},  // the engine keeps a lone LF inside the line
        {"a\r\n\r\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}, {"a\n", "b"}},
        {"\r\n", {""}, {""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitLines(c.text, LineEnds::CrLfCrOrLf), c.settings) << c.text;
        EXPECT_EQ(SplitLines(c.text, LineEnds::CrLfOrCr), c.engine) << c.text;
    }
}

TEST(KeepLanguageLines, DropsCommentsAndShortLinesOnly) {
    const Lines in = {"// comment", "//",     "",  "x",    "ab",  "  // not a comment",
                      "; kept",     "# kept", "/", "/x=1", "//a", "//b",
                      "k=v"};
    const Lines want = {"ab", "  // not a comment", "; kept", "# kept", "/x=1", "k=v"};
    EXPECT_EQ(KeepLanguageLines(in), want);
}

TEST(LineKeyAndValue, SplitAtTheFirstEqualsSignWithoutTrimming) {
    struct Case {
        std::string line;
        bool hasKey;
        std::string key, value;
    } cases[] = {
        {"Key=Value", true, "Key", "Value"}, {"Key = Value", true, "Key ", " Value"},
        {"A=b=c", true, "A", "b=c"},         {"=v", true, "", "v"},
        {"NoEquals", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto key = LineKey(c.line);
        ASSERT_EQ(key.has_value(), c.hasKey) << c.line;
        if (key) {
            EXPECT_EQ(*key, c.key) << c.line;
        }
        EXPECT_EQ(LineValue(c.line), c.value) << c.line;
    }
}

TEST(LanguageFolder, CountsOnlyPlainLngFiles) {
    TempFolder folder;
    folder.Write("Russian.lng", "x");
    folder.Write("English.LNG", "x");
    folder.Write("notes.txt", "x");
    folder.Write(".lng", "x");
    folder.Write("Old.lng.bak", "x");
    std::filesystem::create_directory(folder.path() / "Sub.lng");
    std::filesystem::create_directory(folder.path() / "nested");
    folder.Write("nested/Deep.lng", "x");

    auto names = ListLanguageFiles(folder.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"English.LNG", "Russian.lng"}));
    EXPECT_EQ(CountLanguageFiles(folder.path()), 2);
    EXPECT_EQ(CountLanguageFiles(folder.path() / "missing"), 0);
}

TEST(UnpackDefaultLanguage, WritesTheBytesOrFailsCleanly) {
    const std::vector<unsigned char> bytes = {'A', '=', 0xC0, '\r', '\n'};
    {
        TempFolder folder;
        ASSERT_TRUE(UnpackDefaultLanguage(folder.path(), bytes));
        EXPECT_EQ(ReadFileBytes(folder.path() / "Russian.lng"), std::string("A=\xC0\r\n"));
        EXPECT_EQ(CountLanguageFiles(folder.path()), 1);  // no temporary file left behind
    }
    {
        TempFolder folder;
        EXPECT_FALSE(UnpackDefaultLanguage(folder.path(), {}));
        EXPECT_FALSE(UnpackDefaultLanguage(folder.path() / "missing", bytes));
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
        EXPECT_EQ(CountLanguageFiles(folder.path()), 0);
    }
    if (geteuid() != 0) {  // root writes through any mode
        TempFolder folder;
        chmod(folder.path().c_str(), 0500);
        EXPECT_FALSE(UnpackDefaultLanguage(folder.path(), bytes));
        chmod(folder.path().c_str(), 0700);
    }
}

TEST(EnsureLanguageFile, UnpacksOnlyIntoAFolderWithoutLanguageFiles) {
    const std::vector<unsigned char> bytes = {'A', '=', '1'};
    TempFolder program;
    const auto folder = LanguageFolder(program.path());
    EXPECT_EQ(folder, program.path() / "Languages");
    EXPECT_FALSE(EnsureLanguageFile(folder, bytes));  // no folder to write into
    std::filesystem::create_directory(folder);
    program.Write("Languages/English.lng", "B=2");
    EXPECT_TRUE(EnsureLanguageFile(folder, bytes));
    EXPECT_FALSE(std::filesystem::exists(folder / "Russian.lng"));
    std::filesystem::remove(folder / "English.lng");
    EXPECT_FALSE(EnsureLanguageFile(folder, {}));  // a build without the built-in file
    EXPECT_TRUE(EnsureLanguageFile(folder, bytes));
    EXPECT_EQ(ReadFileBytes(folder / "Russian.lng"), std::string("A=1"));
}

// A sparse or damaged file of gigabytes is not read into memory: the programs would
// end on the allocation. Every reader of language files treats it as unreadable.
TEST(ReadFileBytes, AFileFarBiggerThanAnyLanguageFileIsNotRead) {
    TempFolder folder;
    const auto huge = folder.Write("Huge.lng", "A=1\r\n");
    std::filesystem::resize_file(huge, std::uintmax_t{8} << 30);
    EXPECT_EQ(ReadFileBytes(huge), std::nullopt);
    LanguageTable settings;
    EXPECT_FALSE(settings.Load(huge));
    EngineTextTable engine(std::vector<std::string>{"A=2"});
    EXPECT_FALSE(engine.Load(huge));
    EXPECT_EQ(engine.EngineText("A"), "");
    EXPECT_EQ(ReadLanguageHeader(huge), std::nullopt);

    std::filesystem::resize_file(huge, kMaxLanguageFileBytes);  // the largest that is read
    EXPECT_EQ(ReadFileBytes(huge).value_or("").size(), kMaxLanguageFileBytes);
}

TEST(ReadLanguageHeader, TakesTheFirstMatchingLineAnywhereInTheFile) {
    TempFolder folder;
    const auto file = folder.Write("Test.lng",
                                   "// header\r\n"
                                   "Some=Thing\r\n"
                                   "englishname=Test%Br%Language\r\n"
                                   "EnglishName=Second\r\n"
                                   "SelfName=Self=Name\n"
                                   "FeedBack=someone@example.org");
    const auto header = ReadLanguageHeader(file);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->fileName, "Test.lng");
    EXPECT_EQ(header->englishName, "Test%Br%Language");
    EXPECT_EQ(header->selfName, "Self=Name");
    EXPECT_EQ(header->translateBy, "");
    EXPECT_EQ(header->feedBack, "someone@example.org");

    const auto bom = ReadLanguageHeader(folder.Write("Bom.lng",
                                                     "\xEF\xBB\xBF"
                                                     "EnglishName=X\r\n"));
    ASSERT_TRUE(bom);
    EXPECT_EQ(bom->englishName, "X");  // the byte order mark only marks UTF-8
    EXPECT_FALSE(ReadLanguageHeader(folder.path() / "Missing.lng"));
}

}  // namespace
}  // namespace kestrine
