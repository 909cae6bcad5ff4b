#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/core/guard.h"
#include "engine/core/leftovers.h"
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

TEST(Startup, HelpAndVersionOnlyAsTheFirstArgumentExactly) {
    struct Case {
        std::vector<const char*> args;
        InformationRequest want;
    };
    const Case cases[] = {
        {{"kestrine"}, InformationRequest::None},
        {{"kestrine", "--help"}, InformationRequest::Help},
        {{"kestrine", "--version"}, InformationRequest::Version},
        {{"kestrine", "--version", "--help"}, InformationRequest::Version},
        {{"kestrine", "-next", "--help"}, InformationRequest::None},
        {{"kestrine", "--HELP"}, InformationRequest::None},
        {{"kestrine", "-help"}, InformationRequest::None},
        {{"kestrine", "\"--help\""}, InformationRequest::None},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = c.args;
        argv.push_back(nullptr);
        EXPECT_EQ(parseInformationRequest(int(c.args.size()), argv.data()), c.want)
            << (c.args.size() > 1 ? c.args[1] : "");
        if (c.want == InformationRequest::None) {
            EXPECT_EQ(parseStartupRequest(int(c.args.size()), argv.data()),
                      c.args.size() > 1 && std::string(c.args[1]) == "-next"
                          ? StartupRequest::Next
                          : StartupRequest::None);
        }
    }
    EXPECT_EQ(versionText(), "kestrine v2.0\n");
    // The help in the language file's words, each marker a line break; English without.
    TableTexts texts;
    texts.table["Engine.Help"] = "";
    EXPECT_EQ(helpText(texts).rfind("Usage: kestrine [-next | -prev]\n", 0), 0u);
    texts.table["Engine.Help"] = "Aide%Br%  --help\r\n  --version%Br%";
    EXPECT_EQ(helpText(texts), "Aide\n  --help\n  --version\n\n");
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

TEST(Startup, TemporaryBitmapsOfEndedRunsAreRemoved) {
    TempDir dir;
    pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    pid_t alive = fork();
    if (alive == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(alive, 0);
    const std::string e = std::to_string(ended), a = std::to_string(alive);
    const std::string mine = std::to_string(getpid());
    const std::vector<std::string> gone = {"Kestrine.bmp.tmp" + e + "-0",
                                           "Kestrine.bmp.tmp" + e + "-17",
                                           "Kestrine-HDMI-1.bmp.tmp" + e + "-2"};
    const std::vector<std::string> kept = {"Kestrine.bmp",
                                           "Kestrine.bmp.tmp" + a + "-0",
                                           "Kestrine.bmp.tmp" + mine + "-3",
                                           "Kestrine.bmp.tmp" + e,
                                           "Kestrine.bmp.tmp" + e + "-",
                                           "Kestrine.bmp.tmp" + e + "-x",
                                           "Other.bmp.tmp" + e + "-0",
                                           "Kestrine.log",
                                           "Kestrine.bmp.tmp-0"};
    for (const auto& list : {gone, kept})
        for (const std::string& name : list) std::ofstream(dir.path + "/" + name) << "x";
    std::filesystem::create_directory(dir.path + "/Kestrine.bmp.tmp" + e + "-1");

    EXPECT_EQ(removeStaleTemporaries(dir.path + "/Kestrine.bmp"), 3);
    for (const std::string& name : gone)
        EXPECT_FALSE(std::filesystem::exists(dir.path + "/" + name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(dir.path + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path + "/Kestrine.bmp.tmp" + e + "-1"));
    kill(alive, SIGKILL);
    waitpid(alive, nullptr, 0);
    EXPECT_EQ(removeStaleTemporaries(dir.path + "/missing/Kestrine.bmp"), 0);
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
        {"/a\r\n\r\n/b\r\n", "", false},  // an unknown application matches no entry
        {"\r\n", "", false},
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
