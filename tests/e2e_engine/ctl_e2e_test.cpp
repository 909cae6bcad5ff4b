// kestrinectl as a desktop shortcut or a script runs it: the real program
// against the real engine on a private X server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/settings_schema.h"
#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Ran {
    // Stays -1 when the program didn't end in time, a value that no expected exit code matches.
    int code = -1;
    std::string out, err;
};

// The destructor body runs before the members go, so the close request is sent while the sandbox
// and the X server still exist. The sandbox, declared last, goes before the server.
struct CtlE2E : ::testing::Test {
    // An engine kestrinectl started is no child of the test; it is asked to end.
    ~CtlE2E() override { box.send(protocol::WM_CLOSE); }
    // Output is read after the wait, so a program that ended in time has written all of it.
    Ran ctl(const std::vector<std::string>& args) {
        std::vector<std::string> argv{box.ctl()};
        argv.insert(argv.end(), args.begin(), args.end());
        Process p(argv, box.root + "/ctl");
        Ran r;
        r.code = p.wait(60s).value_or(-1);
        r.out = p.output();
        r.err = p.errors();
        return r;
    }
    testing::XvfbSession x{"640x480x24"};
    Sandbox box;
};

TEST_F(CtlE2E, UsageVersionAndNoEngine) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* out;  // the start of standard output
        const char* err;  // a part of standard error
    };
    // Code 0 means the text was printed, 2 that the command line was refused, and 1 that the
    // command was fine but found no engine. An empty string in a row matches whatever was written,
    // so that stream is not checked there.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: kestrinectl COMMAND [--start]\n", ""},
        {{"next", "-h"}, 0, "Usage: kestrinectl", ""},
        {{"--version"}, 0, "kestrinectl v2.0\n", ""},
        {{}, 2, "", "kestrinectl: no command given\n"},
        {{"sideways"}, 2, "", "unknown command \"sideways\""},
        {{"next", "previous"}, 2, "", "one command at a time"},
        {{"next", "--fast"}, 2, "", "unknown option \"--fast\""},
        {{"uptime", "--start"}, 2, "", "--start goes with next and previous only"},
        {{"uptime"}, 1, "", "kestrinectl: Kestrine is not running\n"},
        {{"quit"}, 1, "", "Kestrine is not running"},
        {{"next"}, 1, "", "Kestrine is not running"},
    };
    for (const Case& c : cases) {
        std::string what = c.args.empty() ? "(nothing)" : c.args[0];
        Ran r = ctl(c.args);
        EXPECT_EQ(r.code, c.code) << what << ": " << r.err;
        // With position 0, rfind can match at the start and nowhere else, which makes this a test
        // for a prefix.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << what << ": " << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << what << ": " << r.err;
    }
    EXPECT_FALSE(box.integer("ExecCount").has_value()) << "nothing started an engine";

    // In the engine's language: the Russian file's words, for kestrinectl and the engine.
    box.setString("Language", "Russian.lng");
    // Each run is a new process, so it reads the language stored just before.
    Ran russian = ctl({"uptime"});
    EXPECT_EQ(russian.err,
              "kestrinectl: Kestrine \xd0\xbd\xd0\xb5 \xd0\xb7\xd0\xb0\xd0\xbf\xd1\x83"
              "\xd1\x89\xd0\xb5\xd0\xbd\n");  // "не запущен"
    Process help(box.engineCommand({"--help"}), box.root + "/engine");
    EXPECT_EQ(help.wait(10s), 0);
    EXPECT_EQ(help.output().rfind("\xd0\x98\xd1\x81\xd0\xbf", 0), 0u) << help.output();  // "Исп"

    // Nothing stored: the file of the user's locale, else the built-in Russian one.
    RegistryStore(box.storeFile).DeleteValue(schema::kRootKey, schema::kLanguage.name);
    // C.UTF-8 names no language and therefore gets the same Russian text as ru_RU.
    const std::pair<const char*, const char*> locales[] = {
        {"en_GB.UTF-8", "Usage: kestrine"},
        {"C.UTF-8", "\xd0\x98\xd1\x81\xd0\xbf"},
        {"ru_RU.UTF-8", "\xd0\x98\xd1\x81\xd0\xbf"},
    };
    for (const auto& [locale, helpStart] : locales) {
        setenv("LANG", locale, 1);
        // The expected help starts with 'U' for "Usage" in English and with byte 0xD0 in Russian,
        // so one byte tells the rows apart.
        const bool english = helpStart[0] == 'U';
        // Compared with a flag so that the check works both ways: in the Russian rows the English
        // message must not appear.
        EXPECT_EQ(ctl({"uptime"}).err == "kestrinectl: Kestrine is not running\n", english)
            << locale;
        Process localHelp(box.engineCommand({"--help"}), box.root + "/engine");
        EXPECT_EQ(localHelp.wait(10s), 0);
        EXPECT_EQ(localHelp.output().rfind(helpStart, 0), 0u)
            << locale << ": " << localHelp.output();
    }
    EXPECT_FALSE(box.string("Language").has_value()) << "only the settings program stores it";
}

TEST_F(CtlE2E, EveryCommandReachesTheEngine) {
    // The list position starts before the second picture: the first change shows pictures[1], the
    // next pictures[2], and "previous" goes back to pictures[1].
    auto pictures =
        box.makePictures({"64x64:xc:red:png", "64x64:xc:lime:png", "64x64:xc:blue:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    // A stand-in settings program that says it was started.
    const std::string marker = box.root + "/settings-started";
    {
        std::ofstream ui(box.programFolder + "kestrine-ui");
        ui << "#!/bin/sh\ntouch '" << marker << "'\n";
    }
    // The stream was closed by the block above, so the script is complete. A newly written file
    // has no execute permission, hence this call.
    fs::permissions(box.programFolder + "kestrine-ui", fs::perms::owner_all);

    // No engine: --start starts one for the change.
    Ran started = ctl({"next", "--start"});
    EXPECT_EQ(started.code, 0) << started.err;
    ASSERT_TRUE(box.waitForEngine(20s));
    // Polled, because the change made by a freshly started engine may still be under way when
    // kestrinectl returns.
    EXPECT_TRUE(eventually([&] { return box.string("Current") == pictures[1]; }));
    EXPECT_EQ(box.integer("ExecCount"), 1);

    // Answered once the change is over.
    EXPECT_EQ(ctl({"next"}).code, 0);
    EXPECT_EQ(box.string("Current"), pictures[2]);
    EXPECT_EQ(ctl({"previous", "--start"}).code, 0) << "a running engine takes it as it is";
    EXPECT_EQ(box.string("Current"), pictures[1]);
    // Still 1, so --start did not launch another engine beside the running one.
    EXPECT_EQ(box.integer("ExecCount"), 1);

    Ran uptime = ctl({"uptime"});
    EXPECT_EQ(uptime.code, 0) << uptime.err;
    // The output ends like "(1234 ms)": the last parenthesis marks the number, and stol stops at
    // the space after 1234.
    std::size_t open = uptime.out.rfind('(');
    ASSERT_NE(open, std::string::npos) << uptime.out;
    EXPECT_EQ(uptime.out.substr(uptime.out.size() - 5), " ms)\n") << uptime.out;
    long ms = std::stol(uptime.out.substr(open + 1));
    EXPECT_GT(ms, 0);
    EXPECT_LT(ms, 120000);

    EXPECT_EQ(ctl({"reload"}).code, 0);
    EXPECT_EQ(ctl({"settings"}).code, 0);
    EXPECT_TRUE(eventually([&] { return fs::exists(marker); }));
    EXPECT_EQ(ctl({"quit"}).code, 0);
    // The quit request can be answered before the engine is gone. Waiting until the endpoint is
    // dead ensures that the run time below has been stored.
    EXPECT_TRUE(eventually([&] {
        return box.send(protocol::WM_ENGINE_UPTIME).status == platform::SendStatus::NotRunning;
    }));
    EXPECT_TRUE(box.string("WorkTime").has_value());
    EXPECT_EQ(ctl({"uptime"}).code, 1);
}

// A shortcut pressed twice while the engine comes up: one engine, both changes,
// and no second engine saying that one runs.
TEST_F(CtlE2E, TwoStartsAtOnceMakeOneEngineThatTakesBoth) {
    // Three pictures tell the outcomes apart: one lost change would leave pictures[1], two give
    // pictures[2], and a third would wrap to pictures[0].
    auto pictures =
        box.makePictures({"64x64:xc:red:png", "64x64:xc:lime:png", "64x64:xc:blue:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    std::vector<std::string> argv{box.ctl(), "next", "--start"};
    // Both run at the same time, so each needs its own output prefix.
    Process first(argv, box.root + "/ctl1");
    Process second(argv, box.root + "/ctl2");
    EXPECT_EQ(first.wait(60s), 0) << first.errors();
    EXPECT_EQ(second.wait(60s), 0) << second.errors();
    ASSERT_TRUE(box.waitForEngine(20s));
    EXPECT_TRUE(eventually([&] { return box.string("Current") == pictures[2]; }, 10s))
        << box.string("Current").value_or("(none)");
    EXPECT_EQ(box.integer("ExecCount"), 1);
    // Either of the two may have lost the race, so the messages of both are searched.
    const std::string said = first.errors() + second.errors();
    EXPECT_EQ(said.find("already running"), std::string::npos) << said;
}

// An engine started for one change that then ends ("CloseAfterChange") took it.
TEST_F(CtlE2E, StartedEngineThatClosesAfterTheChangeTookIt) {
    auto pictures = box.makePictures({"64x64:xc:red:png", "64x64:xc:lime:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    // The engine may be gone before kestrinectl can ask it anything more, and the exit code must
    // still be 0.
    box.setInteger("CloseAfterChange", 1);
    Ran started = ctl({"next", "--start"});
    EXPECT_EQ(started.code, 0) << started.err;
    // The run time is stored when the engine ends, so once it is there the picture checked next is
    // final.
    EXPECT_TRUE(eventually([&] { return box.string("WorkTime").has_value(); }, 20s));
    EXPECT_EQ(box.string("Current"), pictures[1]);
}

TEST_F(CtlE2E, EngineHelpAndVersionPrintAndStartNothing) {
    // Both options must end the program by themselves, with nothing on standard error.
    for (const char* arg : {"--help", "--version"}) {
        Process engine(box.engineCommand({arg}), box.root + "/engine");
        EXPECT_EQ(engine.wait(10s), 0) << arg;
        EXPECT_FALSE(engine.output().empty()) << arg;
        EXPECT_EQ(engine.errors(), "") << arg;
    }
    Process version(box.engineCommand({"--version"}), box.root + "/engine");
    version.wait(10s);
    EXPECT_EQ(version.output(), "kestrine v2.0\n");
    EXPECT_FALSE(box.integer("ExecCount").has_value()) << "no engine started";
    EXPECT_FALSE(fs::exists(box.root + "/run/kestrine/Kestrine"));
}

}  // namespace
}  // namespace kestrine::e2e
