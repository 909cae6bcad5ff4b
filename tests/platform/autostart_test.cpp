#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/atomic_file.h"
#include "platform/desktop_entry.h"
#include "test_support.h"

namespace kestrine::platform {
namespace {

namespace fs = std::filesystem;

bool ValidatorPasses(const std::string& path, std::string& output) {
    std::string command = "desktop-file-validate '" + path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    return pipe && pclose(pipe) == 0;
}

bool HaveValidator() {
    return std::system("command -v desktop-file-validate >/dev/null") == 0;
}

TEST(AutoStart, RoundTripOfCommands) {
    testing::IsolatedHome home;
    const std::string commands[] = {
        "/opt/kestrine/lib/kestrine/kestrine",
        "/home/user/My Programs/kestrine",
        "/p/quote\"dollar$tick`back\\slash/kestrine",
        "/p/100%/kestrine",
        "/p/t\tab;&|<>~*?#()'/kestrine",
        "/p/\xc3\xbcnicode/kestrine",
    };
    for (const std::string& command : commands) {
        EXPECT_FALSE(AutoStartEntry(AutoStartMode::Query, command)) << command;
        ASSERT_TRUE(AutoStartEntry(AutoStartMode::Write, command)) << command;
        EXPECT_TRUE(AutoStartEntry(AutoStartMode::Query, command)) << command;
        std::string upper = command;
        upper[1] = static_cast<char>(std::toupper(upper[1]));
        EXPECT_FALSE(AutoStartEntry(AutoStartMode::Query, upper)) << "letter case counts";
        EXPECT_FALSE(AutoStartEntry(AutoStartMode::Query, command + " -next")) << command;
        if (HaveValidator()) {
            std::string output;
            EXPECT_TRUE(ValidatorPasses(AutoStartEntryPath(), output)) << command << "\n" << output;
        }
        EXPECT_TRUE(AutoStartEntry(AutoStartMode::Remove, command));
        EXPECT_FALSE(fs::exists(AutoStartEntryPath()));
        EXPECT_FALSE(AutoStartEntry(AutoStartMode::Query, command));
    }
    EXPECT_EQ(AutoStartEntryPath(), home.Root() + "/config/autostart/kestrine.desktop");
    EXPECT_TRUE(AutoStartEntry(AutoStartMode::Remove, "")) << "removing no entry is no failure";
}

TEST(AutoStart, CommandsAnEntryCannotHoldAreNotWritten) {
    testing::IsolatedHome home;
    AutoStartEntry(AutoStartMode::Write, "/opt/kestrine/kestrine");
    for (const std::string& command :
         {std::string("/p/a=b/kestrine"), std::string("/p/line\nbreak/kestrine"),
          std::string("/p/cr\rx"), std::string("/p/nul\0x", 8), std::string()}) {
        EXPECT_FALSE(AutoStartEntry(AutoStartMode::Write, command));
    }
    EXPECT_TRUE(AutoStartEntry(AutoStartMode::Query, "/opt/kestrine/kestrine"))
        << "a refused write leaves the entry as it was";
}

TEST(AutoStart, QueryOfEntriesWrittenByOthers) {
    testing::IsolatedHome home;
    const std::string command = "/opt/k/kestrine";
    struct Case {
        const char* name;
        std::string text;
        bool want;
    };
    const Case cases[] = {
        {"plain", "[Desktop Entry]\nType=Application\nName=K\nExec=/opt/k/kestrine\n", true},
        {"quoted", "[Desktop Entry]\nExec=\"/opt/k/kestrine\"\n", true},
        {"spaces around =", "[Desktop Entry]\nExec = /opt/k/kestrine\n", true},
        {"CR LF lines", "[Desktop Entry]\r\nExec=/opt/k/kestrine\r\n", true},
        {"comment and other group first",
         "# made by hand\n[Other]\nExec=/x\n[Desktop Entry]\nExec=/opt/k/kestrine\n", true},
        {"with an argument", "[Desktop Entry]\nExec=/opt/k/kestrine -next\n", false},
        {"hidden", "[Desktop Entry]\nExec=/opt/k/kestrine\nHidden=true\n", false},
        {"switched off", "[Desktop Entry]\nExec=/opt/k/kestrine\nX-GNOME-Autostart-enabled=false\n",
         false},
        {"only in another group", "[Desktop Action x]\nExec=/opt/k/kestrine\n", false},
        {"no Exec", "[Desktop Entry]\nName=K\n", false},
        {"unclosed quote", "[Desktop Entry]\nExec=\"/opt/k/kestrine\n", false},
        {"other program", "[Desktop Entry]\nExec=/opt/k/kestrine-ui\n", false},
        {"empty file", "", false},
    };
    for (const Case& c : cases) {
        WriteFileAtomically(AutoStartEntryPath(), c.text);
        EXPECT_EQ(AutoStartEntry(AutoStartMode::Query, command), c.want) << c.name;
    }
}

TEST(AutoStart, RemoveLeavesAnotherInstallationsEntry) {
    testing::IsolatedHome home;
    const fs::path engine = fs::path(home.Root()) / "k" / "kestrine";
    fs::create_directories(engine.parent_path());
    std::ofstream(engine).put('x');
    fs::create_symlink(engine, fs::path(home.Root()) / "link");
    struct Case {
        const char* name;
        std::string exec;
        bool removed;
    };
    const Case cases[] = {
        {"another installation", "/opt/other/kestrine", false},
        {"another program", engine.string() + "-ui", false},
        {"ours", engine.string(), true},
        {"ours with an argument", engine.string() + " -next", true},
        {"ours through a link", home.Root() + "/link", true},
    };
    for (const Case& c : cases) {
        WriteFileAtomically(AutoStartEntryPath(), "[Desktop Entry]\nExec=" + c.exec + "\n");
        EXPECT_TRUE(AutoStartEntry(AutoStartMode::Remove, engine.string())) << c.name;
        EXPECT_EQ(fs::exists(AutoStartEntryPath()), !c.removed) << c.name;
    }
}

TEST(AutoStart, ExecValuesAreQuotedAndParsedByTheEntryRules) {
    struct Case {
        std::string program;
        std::string exec;
    };
    const Case cases[] = {
        {"/usr/bin/kestrine", "/usr/bin/kestrine"},
        {"/a b/k", "\"/a b/k\""},
        {"/a\"b/k", "\"/a\\\\\"b/k\""},
        {"/a\\b/k", "\"/a\\\\\\\\b/k\""},
        {"/a$b`c/k", "\"/a\\\\$b\\\\`c/k\""},
        {"/100%/k", "/100%%/k"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExecValueForProgram(c.program), c.exec) << c.program;
        EXPECT_EQ(ParseExecValue(c.exec), std::vector<std::string>{c.program}) << c.exec;
    }
    EXPECT_EQ(ParseExecValue("prog \"two words\" %% \\s"),
              (std::vector<std::string>{"prog", "two words", "%"}));
}

}  // namespace
}  // namespace kestrine::platform
