#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "engine/core/guard.h"
#include "engine/core/startup.h"
#include "tests/engine/rig.h"

namespace kestrine::engine::test {
namespace {

TEST(Startup, FileNameCheck) {
    struct Case {
        const char* name;
        bool want;
    };
    const Case cases[] = {{"kestrine", true},   {"KESTRINE", true},        {"Kestrine", true},
                          {"kestrine2", false}, {"kestrine.exe", false},   {"kestrin", false},
                          {"", false},          {"kestr\xC4\xB1ne", false}};
    for (const Case& c : cases) EXPECT_EQ(isEngineFileName(c.name), c.want) << c.name;
    EXPECT_EQ(fileNameOf("/opt/k/lib/kestrine/Kestrine2"), "Kestrine2");
    EXPECT_EQ(fileNameOf("kestrine"), "kestrine");
}

TEST(Startup, CommandLine) {
    struct Case {
        std::vector<const char*> args;
        StartupRequest want;
    };
    const Case cases[] = {
        {{"kestrine"}, StartupRequest::None},
        {{"kestrine", "-next"}, StartupRequest::Next},
        {{"kestrine", "-NeXt"}, StartupRequest::Next},
        {{"kestrine", "\"-prev\""}, StartupRequest::Previous},
        {{"kestrine", "-PREV"}, StartupRequest::Previous},
        {{"kestrine", "/next"}, StartupRequest::None},
        {{"kestrine", "-next", "-prev"}, StartupRequest::Next},
        {{"kestrine", "-other", "-next"}, StartupRequest::None},
        {{"kestrine", "\"-next"}, StartupRequest::None},
        {{"kestrine", ""}, StartupRequest::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseStartupRequest(int(c.args.size()), c.args.data()), c.want)
            << (c.args.size() > 1 ? c.args[1] : "(none)");
}

TEST(Startup, MessageTexts) {
    TableTexts texts;
    texts.table["ErrorSecondInstance"] = "Already running: %s";
    texts.table["ErrorAppRenameText"] = "Expected %s, found %s";
    MessageText second = secondInstanceMessage(texts);
    EXPECT_EQ(second.caption, "Already running: \"Kestrine\"");
    EXPECT_EQ(second.text, "<ErrorSecondInstanceText>");
    MessageText renamed = renamedMessage(texts, "kestrine2");
    EXPECT_EQ(renamed.caption, "<ErrorAppRename>");
    EXPECT_EQ(renamed.text, "Expected \"kestrine\", found \"kestrine2\"");
    EXPECT_EQ(unpackFailedMessage().caption, "Fatal Error");
    EXPECT_EQ(unpackFailedMessage().text, "Unable to unpack translation modules");
}

TEST(Guard, SplitsApplicationsAndComparesExactly) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(splitLines("a\r\nb\r\n"), (Lines{"a", "b"}));
    EXPECT_EQ(splitLines("a\rb"), (Lines{"a", "b"}));
    EXPECT_EQ(splitLines("a\nb\r\n"), (Lines{"a\nb"}));
    EXPECT_EQ(splitLines("a\r\n\r\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(splitLines(""), Lines{});

    struct Case {
        const char* applications;
        const char* foreground;
        bool want;
    };
    const Case cases[] = {
        {"/usr/bin/game\r\n", "/usr/bin/game", true},
        {"/usr/bin/Game\r\n", "/usr/bin/game", false},
        {"/usr/bin/game \r\n", "/usr/bin/game", false},
        {"/a\r\n\r\n/b\r\n", "", true},  // an empty entry matches an unknown application
        {"/a\r\n/b\r\n", "", false},
        {"", "", false},
        {"/usr/bin/game\n/x\r\n", "/usr/bin/game", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(guardedEntry(c.applications, c.foreground).has_value(), c.want)
            << c.applications << " vs " << c.foreground;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Guard, LogGrowsByWholeLinesAndSurvivesAFailedWrite) {
    TempDir dir;
    std::string log = dir.path + "/Kestrine.log";
    ASSERT_TRUE(appendLogLine(log, "first"));
    ASSERT_TRUE(appendLogLine(log, "second"));
    EXPECT_EQ(readAll(log), "first\r\nsecond\r\n");

    {
        std::ofstream old(log, std::ios::binary | std::ios::trunc);
        old << "older\nline without CR";  // kept, and given its line end
    }
    ASSERT_TRUE(appendLogLine(log, "third"));
    EXPECT_EQ(readAll(log), "older\nline without CR\r\nthird\r\n");

    if (geteuid() != 0) {
        chmod(dir.path.c_str(), 0500);
        EXPECT_FALSE(appendLogLine(log, "lost"));
        chmod(dir.path.c_str(), 0700);
        EXPECT_EQ(readAll(log), "older\nline without CR\r\nthird\r\n");
    }
    std::string missing = dir.path + "/no/such/folder/Kestrine.log";
    EXPECT_FALSE(appendLogLine(missing, "lost"));
}

}  // namespace
}  // namespace kestrine::engine::test
