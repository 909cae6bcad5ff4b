// The engine as a user runs it: a real process on a private X server, with
// the real store, list files, image library and root window.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/settings_schema.h"
#include "platform/foreground_app.h"
#include "tests/common_store/test_support.h"
#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Built from the same constants that the pixel checks use, so the screen and the expected picture
// can't drift apart. The last part is the colour depth.
std::string screenSize() {
    return std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
}

// The desktop shows exactly what the image library makes of `picture`.
::testing::AssertionResult desktopShows(const Sandbox& box, const std::string& picture) {
    // The reference goes to a file of its own, so making it leaves the bitmap written by the
    // engine untouched. Each call overwrites the one before.
    auto want = referenceConversion(picture, box.root + "/reference.bmp");
    if (!want) return ::testing::AssertionFailure() << "rastrel convert failed for " << picture;
    std::vector<uint32_t> have = rootPixels();
    // Sizes are compared before pixels, because the loop below walks both pictures with one flat
    // index. A reference of another shape would otherwise be compared with its rows shifted.
    if (want->width != uint32_t(kScreenWidth) || want->height != uint32_t(kScreenHeight))
        return ::testing::AssertionFailure()
               << "reference is " << want->width << "x" << want->height;
    if (have.size() != want->rows.size())
        return ::testing::AssertionFailure()
               << "root has " << have.size() << " pixels, want " << want->rows.size();
    // Pixels lie row by row, so the remainder is the column and the quotient the row. On a screen
    // 640 wide, index 1285 is pixel 5,2. The first difference ends the search.
    for (std::size_t i = 0; i < have.size(); ++i)
        if (have[i] != want->rows[i])
            return ::testing::AssertionFailure()
                   << "pixel " << i % kScreenWidth << "," << i / kScreenWidth << ": have "
                   << std::hex << have[i] << ", want " << want->rows[i];
    return ::testing::AssertionSuccess();
}

// Looks for the conversion function by name without calling it. RTLD_NOW makes the load fail here
// if a symbol can't be resolved, and tests that need real pictures are then skipped.
bool libraryConverts() {
    void* lib = dlopen(KESTRINE_PROGRAM_DIR "/librastrel.so", RTLD_NOW | RTLD_LOCAL);
    bool ok = lib && dlsym(lib, "ConvertToWallpaperEx");
    if (lib) dlclose(lib);
    return ok;
}

// Every test gets a fresh X server and sandbox. The server is declared first, so it is destroyed
// last and outlives the sandbox.
struct EngineE2E : ::testing::Test {
    testing::XvfbSession x{screenSize()};
    Sandbox box;
};

TEST_F(EngineE2E, CommandsOverTheEndpoint) {
    if (!libraryConverts()) GTEST_SKIP() << "the image library cannot convert yet";
    auto pictures = box.makePictures({"800x600:gradient:red-blue:jpg", "300x200:plasma:fractal:png",
                                      "1024x300:pattern:checkerboard:bmp"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    box.setInteger("IntervalValue", 60);
    // A total from earlier runs, so that the end of the test can tell adding to it from replacing
    // it.
    box.setString("WorkTime", "1000");
    // Taken before the process exists, so the time measured from here is an upper limit for any
    // run time the engine reports.
    auto started = std::chrono::steady_clock::now();
    Process engine(box.engineCommand({"-next"}), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();

    // A change asked for on the command line sends no answer to the test, so its result is polled
    // for. The values after it are read at once and rely on being stored by the time "Current" is.
    EXPECT_TRUE(eventually([&] { return box.string("Current") == pictures[1]; }))
        << engine.errors();
    EXPECT_EQ(box.integer("Index"), 1);
    EXPECT_EQ(box.integer("ExecCount"), 1);
    EXPECT_EQ(box.integer("ChangesCount"), 1);
    EXPECT_TRUE(desktopShows(box, pictures[1]));
    auto wallpaper = box.desktopValue("Wallpaper");
    ASSERT_TRUE(wallpaper);
    EXPECT_EQ(wallpaper->text, box.dataFolder + "Kestrine.bmp");
    EXPECT_EQ(box.desktopValue("TileWallpaper")->dword, 0);

    // Answered when the change is over: the store already holds its results.
    auto next = box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL);
    ASSERT_EQ(next.status, platform::SendStatus::Answered);
    EXPECT_EQ(next.answer, 0);
    EXPECT_EQ(box.string("Current"), pictures[2]);
    EXPECT_TRUE(desktopShows(box, pictures[2]));
    // With three pictures the position goes 1, 2, 0 and then back to 2, so both directions cross
    // the end of the list. The step back counts as a change too, which makes four.
    box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL);
    EXPECT_EQ(box.string("Current"), pictures[0]) << "the list wraps";
    EXPECT_TRUE(desktopShows(box, pictures[0]));
    box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_PREV_WALL);
    EXPECT_EQ(box.string("Current"), pictures[2]);
    EXPECT_EQ(box.integer("ChangesCount"), 4);

    // The answer is 0 for an unknown command as for a successful change, so the unchanged count is
    // what shows that nothing ran.
    EXPECT_EQ(box.send(protocol::WM_ENGINE_COMMAND, 0).answer, 0);
    EXPECT_EQ(box.integer("ChangesCount"), 4) << "an unknown command does nothing";

    auto uptime = box.send(protocol::WM_ENGINE_UPTIME);
    ASSERT_EQ(uptime.status, platform::SendStatus::Answered);
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count();
    // The engine started after the test's clock did, so its uptime in milliseconds can't exceed
    // the elapsed time.
    EXPECT_GT(uptime.answer, 0);
    EXPECT_LE(uptime.answer, elapsed);

    EXPECT_EQ(box.send(protocol::WM_ENGINE_RELOAD).answer, 0);
    EXPECT_TRUE(engine.running());

    // The answer to the close request doesn't mean that the process has ended, hence the separate
    // wait before the store is read.
    EXPECT_EQ(box.send(protocol::WM_CLOSE).status, platform::SendStatus::Answered);
    EXPECT_EQ(engine.wait(10s), 0);
    auto total = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started)
                     .count();
    int64_t workTime = std::stoll(box.string("WorkTime").value_or("0"));
    // The stored total must hold the old 1000 plus a run at least as long as the uptime reported
    // earlier. An uptime of 2500 needs 3500 or more, and the limit below allows no more than the
    // test's own clock measured.
    EXPECT_GT(workTime, 1000 + uptime.answer - 1);
    EXPECT_LE(workTime, 1000 + total);
    EXPECT_EQ(box.send(protocol::WM_ENGINE_UPTIME).status, platform::SendStatus::NotRunning);
}

TEST_F(EngineE2E, EndOfSessionCountsTheRunTimeOnce) {
    box.makePictures({"64x64:xc:red:png"});
    box.setInteger("ChangeOnStartup", 0);
    // What a run killed in the middle of a change left behind goes at the next start.
    pid_t ended = fork();
    // _exit leaves the child without running the exit handlers or flushing the buffers it
    // inherited from the test program.
    if (ended == 0) _exit(0);
    // Until it is reaped, the ended child keeps its process number as a zombie. After this the
    // number in the file name belongs to no running process, as it would after a kill.
    waitpid(ended, nullptr, 0);
    const std::string leftover = box.dataFolder + "Kestrine.bmp.tmp" + std::to_string(ended) + "-0";
    std::ofstream(leftover) << "half a bitmap";
    Process engine(box.engineCommand(), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    // Not polled: the cleaning up has to be finished by the time the engine answers.
    EXPECT_FALSE(fs::exists(leftover));
    // These 300 ms are the least run time that the check below accepts.
    usleep(300000);
    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0);
    // Nothing was stored beforehand, so the value is the time of this run alone.
    int64_t workTime = std::stoll(box.string("WorkTime").value_or("0"));
    EXPECT_GE(workTime, 300);
    EXPECT_LT(workTime, 20000);
}

// However the engine ends short of a kill -9, its run time is added to
// "WorkTime" once: signals that end processes, and the X server going away.
TEST_F(EngineE2E, RunTimeCountsOnEveryEndShortOfAKill) {
    box.makePictures({"64x64:xc:red:png"});
    box.setInteger("ChangeOnStartup", 0);
    struct Case {
        const char* what;
        int signal;  // 0: the X server ends
        int exitCode;
    };
    // Ending on a signal is an orderly exit with code 0, while losing the X server ends with code
    // 1.
    const Case cases[] = {
        {"X server gone", 0, 1},
        {"SIGQUIT", SIGQUIT, 0},
        {"SIGUSR1", SIGUSR1, 0},
        {"SIGHUP", SIGHUP, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One case stops its server, so each has its own and the fixture's stays up.
        testing::XvfbSession own{screenSize()};
        // The sandbox is shared by the cases, so the total is set back to 1000 for each of them.
        box.setString("WorkTime", "1000");
        auto started = std::chrono::steady_clock::now();
        Process engine(box.engineCommand(), box.root + "/engine");
        ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
        usleep(300000);
        if (c.signal == 0) {
            own.stop();
        } else {
            engine.signal(c.signal);
        }
        EXPECT_EQ(engine.wait(10s), c.exitCode) << engine.errors();
        auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count();
        int64_t workTime = std::stoll(box.string("WorkTime").value_or("0"));
        // A run of 400 ms gives 1400. Counted twice it would be 1800, above the upper limit as
        // long as starting and ending the process takes less time than the run itself. The lower
        // limit catches a run that was not counted.
        EXPECT_GE(workTime, 1000 + 300) << engine.errors();
        EXPECT_LE(workTime, 1000 + ran) << "counted once";
        if (c.signal == 0) {
            EXPECT_NE(engine.errors().find("X11 connection broke"), std::string::npos)
                << engine.errors();
        }
    }
}

// Started by a launcher whose log has gone away: writing what it tells the user
// to standard error, a pipe without a reader, does not end it.
TEST_F(EngineE2E, StandardErrorWithoutAReaderDoesNotEndIt) {
    box.makePictures({"64x64:xc:red:png", "64x64:xc:lime:png"});
    box.setInteger("ChangeOnStartup", 0);
    // $0 is the engine's path. Its standard error goes into the pipe, and "true" ends at once
    // without reading. The order of the redirections matters: the other way round, standard error
    // would follow standard output to /dev/null and the pipe would never be written to.
    Process shell({"sh", "-c", "\"$0\" 2>&1 >/dev/null | true", box.engine()}, box.root + "/sh");
    ASSERT_TRUE(box.waitForEngine(20s));
    // Every balloon is written to standard error as well.
    EXPECT_EQ(box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL).status,
              platform::SendStatus::Answered);
    // Gives an engine hit by the broken pipe time to die, so that the request after this can't
    // reach it in its last moments.
    usleep(300000);
    EXPECT_EQ(box.send(protocol::WM_ENGINE_UPTIME).status, platform::SendStatus::Answered)
        << "the engine ended";
    EXPECT_EQ(box.integer("Index"), 1);
    box.send(protocol::WM_CLOSE);
    // The shell waits for the whole pipeline, so its end shows that the engine has ended. The 0 is
    // the exit code of "true", not the engine's.
    EXPECT_EQ(shell.wait(10s), 0);
}

TEST_F(EngineE2E, CloseAfterChangeWithNext) {
    if (!libraryConverts()) GTEST_SKIP() << "the image library cannot convert yet";
    auto pictures =
        box.makePictures({"64x64:xc:red:png", "64x64:xc:lime:png", "64x64:xc:blue:png"});
    // ChangeOnStartup is left unset here, unlike in most tests, so the engine also makes its
    // start-up change.
    box.setInteger("ChangeType", 0);
    box.setInteger("CloseAfterChange", 1);
    // The option is matched without regard to case. The engine ends by itself, so the test waits
    // for its exit and not for its endpoint, which may be gone already.
    Process engine(box.engineCommand({"-NEXT"}), box.root + "/engine");
    ASSERT_EQ(engine.wait(30s), 0) << engine.errors();
    // The start-up change and the requested one both run before the close is handled.
    EXPECT_EQ(box.integer("ChangesCount"), 2);
    // One step for the start-up change and one for the request. Had the close come between them,
    // the position would be 1.
    EXPECT_EQ(box.integer("Index"), 2);
    EXPECT_EQ(box.string("Current"), pictures[2]);
    EXPECT_TRUE(desktopShows(box, pictures[2]));
    EXPECT_TRUE(box.string("WorkTime").has_value());
}

TEST_F(EngineE2E, SecondInstanceAndRenamedCopyLeaveTheFirstAlone) {
    box.makePictures({"64x64:xc:red:png", "64x64:xc:blue:png"});
    box.setInteger("ChangeOnStartup", 0);
    Process first(box.engineCommand(), box.root + "/first");
    ASSERT_TRUE(box.waitForEngine(20s)) << first.errors();
    fs::copy_file(box.engine(), box.programFolder + "kestrine2");

    // Another start, under the right name or not, is a second instance first.
    for (const std::string& program : {box.engine(), box.programFolder + "kestrine2"}) {
        Process second({program, "-next"}, box.root + "/second");
        // The message box waits for the user; the test answers it.
        std::string caption = "\"Kestrine\" is already running";
        // The second program ends with code 0 once its message has been answered: finding another
        // engine is not treated as an error.
        EXPECT_EQ(answerMessageBox(second, caption), 0) << program;
        EXPECT_NE(second.errors().find(caption), std::string::npos) << second.errors();
    }
    EXPECT_TRUE(first.running());
    EXPECT_EQ(box.integer("ExecCount"), 1);
    EXPECT_FALSE(box.integer("ChangesCount").has_value()) << "the second's -next never ran";
    EXPECT_EQ(box.send(protocol::WM_ENGINE_UPTIME).status, platform::SendStatus::Answered);
    box.send(protocol::WM_CLOSE);
    // The first engine must be gone before the renamed copy starts, or the copy would report a
    // running instance and never reach the check of its name.
    ASSERT_EQ(first.wait(10s), 0);

    // Alone, the renamed copy is refused for its name.
    Process renamed({box.programFolder + "kestrine2"}, box.root + "/renamed");
    std::string caption = "Wrong program file name";
    EXPECT_EQ(answerMessageBox(renamed, caption), 0);
    EXPECT_NE(renamed.errors().find("named \"kestrine\", but it is named \"kestrine2\""),
              std::string::npos)
        << renamed.errors();
    // Still the one start of the first engine, so the copy was refused before its start was
    // counted.
    EXPECT_EQ(box.integer("ExecCount"), 1);
}

TEST_F(EngineE2E, GuardedApplicationInFrontSkipsTheChange) {
    if (!libraryConverts()) GTEST_SKIP() << "the image library cannot convert yet";
    auto pictures = box.makePictures({"64x64:xc:red:png", "64x64:xc:blue:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    // The path is resolved because the foreground lookup is expected, a few lines down, to report
    // exactly this spelling.
    std::string guard = fs::canonical(GUARD_WINDOW).string();
    // The guarded program stands second in the list, so a match on the first entry alone would not
    // be enough.
    box.setString("Applications", "/usr/bin/other\r\n" + guard + "\r\n");
    Process window({guard}, box.root + "/window");
    // The window has to be in front before the engine starts, since the change requested with
    // -next runs right away.
    ASSERT_TRUE(eventually([&] { return window.output() == "ready\n"; })) << window.errors();
    EXPECT_EQ(platform::makeForegroundApplication()->path(), guard);

    Process engine(box.engineCommand({"-next"}), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    ASSERT_TRUE(eventually([&] { return box.integer("ChangesCount") == 1; }));
    // A skipped change moves the position on and is counted, but "Current" is not stored because
    // no picture was shown.
    EXPECT_FALSE(box.string("Current").has_value());
    EXPECT_EQ(box.integer("Index"), 1);
    std::string log = box.readFile(box.dataFolder + "Kestrine.log");
    std::string tail = " - Wallpaper change skipped: \"" + guard + "\" is in front\r\n";
    ASSERT_GE(log.size(), tail.size()) << log;
    // The start of the log line is not compared, just its end.
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    // The first line break is also the last two bytes, so there is exactly one line.
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << "one line";

    window.signal(SIGKILL);
    // Waiting makes sure that the window's process is gone before the next change looks for the
    // application in front.
    window.wait(5s);
    box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL);
    // The skipped change had used up position 1, so with two pictures this one wraps to
    // pictures[0].
    EXPECT_EQ(box.string("Current"), pictures[0]) << "with the window gone the change happens";
    EXPECT_EQ(box.readFile(box.dataFolder + "Kestrine.log"), log);
    box.send(protocol::WM_CLOSE);
    EXPECT_EQ(engine.wait(10s), 0);
}

TEST_F(EngineE2E, DesktopNamedButNotRunningFallsBackToTheRootWindow) {
    if (!libraryConverts()) GTEST_SKIP() << "the image library cannot convert yet";
    auto pictures = box.makePictures({"64x64:xc:red:png", "64x64:xc:blue:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    box.setString("Current", "/before.png");
    // KDE named, a session bus, but no Plasma shell on it.
    Process bus(privateBusCommand(box.root), box.root + "/bus");
    // The bus prints its address as the first line. Waiting for the line break keeps a
    // half-written address from being used.
    ASSERT_TRUE(eventually([&] { return bus.output().find('\n') != std::string::npos; }));
    // The engine takes its environment when it is started, so these variables are set just before
    // that and put back right after. The backend variable is removed for the start, because it
    // would choose the root window outright and the fallback would not be tested.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.output().substr(0, bus.output().find('\n')).c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    unsetenv("KESTRINE_WALLPAPER_BACKEND");
    Process engine(box.engineCommand({"-next"}), box.root + "/engine");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_CURRENT_DESKTOP");
    setenv("KESTRINE_WALLPAPER_BACKEND", "x11", 1);
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    ASSERT_TRUE(eventually([&] { return box.integer("ChangesCount") == 1; })) << engine.errors();
    EXPECT_EQ(box.string("Current"), pictures[1]);
    EXPECT_TRUE(desktopShows(box, pictures[1]));
    EXPECT_NE(engine.errors().find("the plasma desktop did not take the wallpaper; it is shown on "
                                   "the X11 root window instead"),
              std::string::npos)
        << engine.errors();
    box.send(protocol::WM_CLOSE);
    EXPECT_EQ(engine.wait(10s), 0);
    // The bus ends after the engine, which therefore never loses its connection during the test.
    bus.signal(SIGTERM);
}

// Another program holds the store for 5 s while the user asks for changes: the
// engine stays responsive, the change happens, and once the store is free
// nothing of it is missing.
TEST_F(EngineE2E, StoreHeldByAnotherProgramForFiveSeconds) {
    if (!libraryConverts()) GTEST_SKIP() << "the image library cannot convert yet";
    auto pictures = box.makePictures(
        {"64x64:xc:red:png", "64x64:xc:lime:png", "64x64:xc:blue:png", "64x64:xc:white:png"});
    // A store made by hand with the sqlite3 tool keeps its rollback journal.
    const std::string values = "INSERT INTO vals VALUES ('" + std::string(schema::kRootKey) +
                               "', 'Count', 4, 4), ('" + std::string(schema::kRootKey) +
                               "', 'ChangeType', 4, 0), ('" + std::string(schema::kRootKey) +
                               "', 'ChangeOnStartup', 4, 0), ('" + std::string(schema::kRootKey) +
                               "', 'Language', 1, 'English.lng');";
    // Removing the sandbox's store also drops the settings written so far, so the rows built above
    // put the needed ones back. The list file is not part of the store and stays.
    fs::remove(box.storeFile);
    ASSERT_EQ(runToEnd({"sqlite3", box.storeFile,
                        "CREATE TABLE keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);"
                        "CREATE TABLE vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL "
                        "COLLATE NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name));"
                        "INSERT INTO keys VALUES ('" +
                            std::string(schema::kRootKey) + "');" + values}),
              0);
    Process engine(box.engineCommand(), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    std::string mode;
    runToEnd({"sqlite3", box.storeFile, "PRAGMA journal_mode"}, &mode);
    // The journal mode is kept in the file, so a separate sqlite3 process can read what the engine
    // set.
    EXPECT_EQ(mode, "wal\n") << "the engine's first write switched the store to WAL";

    struct Hold {
        const char* what;
        const char* sql;
    };
    // In WAL mode BEGIN EXCLUSIVE keeps out other writers while reading goes on. With the
    // exclusive locking mode readers are shut out as well, so the engine can't even look up its
    // settings.
    const Hold holds[] = {
        {"writers held", "BEGIN EXCLUSIVE; UPDATE vals SET data = data WHERE name = 'Count'"},
        {"readers held too",
         "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
         "UPDATE vals SET data = data WHERE name = 'Count'"},
    };
    int changes = 0;
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.what);
        // Taken before the store is opened by the holder, so the five seconds include the time
        // needed to get the lock.
        auto held = std::chrono::steady_clock::now();
        testing::StoreHolder holder(box.storeFile, hold.sql);
        ASSERT_EQ(holder.Error(), "");
        bool released = false;
        // The release needs a thread of its own because the requests below block until they are
        // answered. It sets the flag, which is read after the join and so needs no lock.
        std::thread letGo([&] {
            std::this_thread::sleep_until(held + 5s);
            released = holder.Release();
        });
        auto asked = std::chrono::steady_clock::now();
        auto next = box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL);
        auto answered = std::chrono::steady_clock::now();
        auto uptime = box.send(protocol::WM_ENGINE_UPTIME);
        auto uptimeAnswered = std::chrono::steady_clock::now();
        // The assertions come after the join on purpose. A failing one returns from the test, and
        // destroying a thread that can still be joined would end the whole test program.
        letGo.join();
        ASSERT_TRUE(released);
        ASSERT_EQ(next.status, platform::SendStatus::Answered);
        ASSERT_EQ(uptime.status, platform::SendStatus::Answered);
        double changeMs = std::chrono::duration<double, std::milli>(answered - asked).count();
        double uptimeMs =
            std::chrono::duration<double, std::milli>(uptimeAnswered - answered).count();
        std::printf("%s for 5 s: change answered after %.0f ms, the next request after %.0f ms\n",
                    hold.what, changeMs, uptimeMs);
        // Both limits are far below five seconds, so an engine that waited for the store to be
        // released would fail here.
        EXPECT_LT(changeMs, 2000.0);
        EXPECT_LT(uptimeMs, 1000.0);
        ++changes;
        // The first round shows pictures[1] and the second pictures[2]. The screen is checked
        // apart from the store, whose values may arrive later.
        EXPECT_TRUE(desktopShows(box, pictures[std::size_t(changes)])) << "the change happened";
        // Written at the next chance, each value once.
        EXPECT_TRUE(eventually([&] { return box.integer("ChangesCount") == changes; }, 5s))
            << engine.errors();
        EXPECT_EQ(box.integer("Index"), changes);
        EXPECT_EQ(box.string("Current"), pictures[std::size_t(changes)]);
    }
    // Settings that can't be read for a while must not be taken for an empty wallpaper list.
    EXPECT_EQ(engine.errors().find("empty"), std::string::npos) << engine.errors();
    box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL);
    EXPECT_EQ(box.string("Current"), pictures[3]) << "the position went on, no picture twice";
    box.send(protocol::WM_CLOSE);
    EXPECT_EQ(engine.wait(10s), 0);
    EXPECT_EQ(box.integer("ChangesCount"), 3);
    EXPECT_EQ(box.integer("ExecCount"), 1);
}

// A store whose page holding one value is broken, while the settings the engine
// needs lie on sound pages: it starts, changes, and never writes to the file.
TEST_F(EngineE2E, DamagedStoreIsReadButNeverWritten) {
    if (!libraryConverts()) GTEST_SKIP() << "the image library cannot convert yet";
    auto pictures = box.makePictures({"64x64:xc:red:png", "64x64:xc:blue:png"});
    const std::string key(schema::kRootKey);
    // The second argument holds both type and value, so row("Count", "4, 2") gives the name Count
    // with type 4 and value 2.
    auto row = [&](const std::string& name, const std::string& data) {
        return "('" + key + "', '" + name + "', " + data + ")";
    };
    fs::remove(box.storeFile);
    // The rows are stored in the order of insertion. Sixty fillers of 300 bytes are about 18000
    // bytes, more than four pages of 4096, and stand on each side of the marked value. This keeps
    // it off the pages that hold the settings.
    ASSERT_EQ(
        runToEnd({"sqlite3", box.storeFile,
                  "CREATE TABLE keys(path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);"
                  "CREATE TABLE vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL "
                  "COLLATE NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY(path, name));"
                  "INSERT INTO keys VALUES ('" +
                      key + "'); INSERT INTO vals VALUES " + row("Language", "1, 'English.lng'") +
                      "," + row("Count", "4, 2") + "," + row("ChangeType", "4, 0") + "," +
                      row("ChangeOnStartup", "4, 0") + "," + row("ExecCount", "4, 7") +
                      "; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                      "60) INSERT INTO vals SELECT '" +
                      key + "', 'Filler' || i, 1, printf('%.300c', 'f') FROM n;" +
                      "INSERT INTO vals VALUES " +
                      row("Notes", "1, 'MARKER' || printf('%.300c', 'd')") +
                      "; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                      "60) INSERT INTO vals SELECT '" +
                      key + "', 'More' || i, 1, printf('%.300c', 'm') FROM n;"}),
        0);
    std::string bytes = box.readFile(box.storeFile);
    std::size_t at = bytes.find("MARKER");
    ASSERT_NE(at, std::string::npos);
    // Integer division rounds down to the start of the page: a marker at 25000 gives 6 * 4096 =
    // 24576. This holds for pages of 4096 bytes. The first byte of a b-tree page tells its kind.
    bytes[at / 4096 * 4096] = '\x42';  // that page is no b-tree page any more
    std::ofstream(box.storeFile, std::ios::binary | std::ios::trunc) << bytes;

    Process engine(box.engineCommand(), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    auto next = box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL);
    EXPECT_EQ(next.status, platform::SendStatus::Answered);
    EXPECT_TRUE(desktopShows(box, pictures[1])) << "the settings on sound pages are read";
    box.send(protocol::WM_CLOSE);
    EXPECT_EQ(engine.wait(10s), 0);
    // The copy in memory includes the damage, so equality means that not one byte changed, not
    // even the count of starts. Comparing inside EXPECT_TRUE keeps the binary data out of the
    // failure message.
    EXPECT_TRUE(box.readFile(box.storeFile) == bytes) << "the damaged file was written";
    // Switching the journal mode would already have been a write.
    EXPECT_FALSE(fs::exists(box.storeFile + "-wal"));

    const std::string errors = engine.errors();
    // Counts the places where the text occurs, moving on by one character after each.
    auto count = [&](const std::string& what) {
        int n = 0;
        for (auto p = errors.find(what); p != std::string::npos; p = errors.find(what, p + 1)) ++n;
        return n;
    };
    // Start, change and close all involve the store, yet the damage is reported to the user a
    // single time.
    EXPECT_EQ(count("malformed"), 1) << errors;
    EXPECT_EQ(count("Kestrine - Settings store damaged: The settings store \"" + box.storeFile +
                    "\" is damaged."),
              1)
        << errors;
}

TEST_F(EngineE2E, ImageLibraryRemovedThenRestored) {
    if (!libraryConverts()) GTEST_SKIP() << "the image library cannot convert yet";
    auto pictures = box.makePictures({"64x64:xc:red:png", "64x64:xc:blue:png"});
    box.setInteger("ChangeType", 0);
    // No change may run before the library is moved away, so that the first request is the first
    // time it is needed.
    box.setInteger("ChangeOnStartup", 0);
    Process engine(box.engineCommand(), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();

    const std::string library = box.programFolder + "librastrel.so";
    // The engine is already running at this point, so the failure below shows that it loads the
    // library for a change and not at its start.
    fs::rename(library, library + ".away");
    box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL);
    EXPECT_FALSE(box.string("Current").has_value());
    EXPECT_FALSE(box.integer("ChangesCount").has_value()) << "a failed change is not counted";
    EXPECT_NE(engine.errors().find(
                  "Kestrine - Loading failed: The library librastrel.so could not be loaded."),
              std::string::npos)
        << engine.errors();

    fs::rename(library + ".away", library);
    box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL);
    // The failed change had still moved the position to 1, so this one wraps to pictures[0].
    EXPECT_EQ(box.string("Current"), pictures[0]);
    EXPECT_TRUE(desktopShows(box, pictures[0]));
    box.send(protocol::WM_CLOSE);
    EXPECT_EQ(engine.wait(10s), 0);
}

}  // namespace
}  // namespace kestrine::e2e

namespace kestrine::e2e {
namespace {

TEST_F(EngineE2E, ShowSettingsStartsTheSettingsProgramFromTheProgramFolder) {
    box.setInteger("ChangeOnStartup", 0);
    // A stand-in settings program that says it was started, with which arguments.
    const std::string marker = box.root + "/settings-started";
    const std::string ui = box.programFolder + "kestrine-ui";
    {
        // The inner block closes the script before it is run, since Linux refuses to execute a
        // file that is open for writing.
        std::ofstream script(ui);
        script << "#!/bin/sh\necho \"$#\" > '" << marker << "'\n";
    }
    fs::permissions(ui, fs::perms::owner_all);
    Process engine(box.engineCommand(), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    EXPECT_EQ(box.send(protocol::WM_ENGINE_COMMAND, protocol::CMD_SHOW_UI).answer, 0);
    // The shell creates the marker before echo writes to it, so the test waits for the content and
    // not just for the file. The 0 is the number of arguments.
    EXPECT_TRUE(eventually([&] { return box.readFile(marker) == "0\n"; }))
        << "started, no arguments";
    box.send(protocol::WM_CLOSE);
    EXPECT_EQ(engine.wait(10s), 0);
}

}  // namespace
}  // namespace kestrine::e2e

namespace kestrine::e2e {
namespace {

TEST_F(EngineE2E, LanguageFolderWithoutFilesGetsTheBuiltInOne) {
    box.setInteger("ChangeOnStartup", 0);
    box.setString("Language", "Russian.lng");
    const std::string languages = box.programFolder + "Languages";
    // The folder is made again empty, so it is the missing files that the engine has to notice,
    // not a missing folder.
    fs::remove_all(languages);
    fs::create_directory(languages);
    Process engine(box.engineCommand(), box.root + "/engine");
    ASSERT_TRUE(box.waitForEngine(20s)) << engine.errors();
    EXPECT_TRUE(fs::is_regular_file(languages + "/Russian.lng"));
    // The text built into the engine must be as long as the file delivered with the program. The
    // contents are not compared.
    EXPECT_EQ(fs::file_size(languages + "/Russian.lng"),
              fs::file_size(std::string(KESTRINE_PROGRAM_DIR) + "/Languages/Russian.lng"));
    box.send(protocol::WM_CLOSE);
    EXPECT_EQ(engine.wait(10s), 0);
    EXPECT_EQ(box.integer("ExecCount"), 1);
}

TEST_F(EngineE2E, NoWayToUnpackTheTextsIsFatal) {
    const std::string languages = box.programFolder + "Languages";
    fs::remove_all(languages);
    // A plain file in the folder's place stops the unpacking even for root, whom missing write
    // permission would not hold back.
    std::ofstream(languages) << "a file where the folder should be";
    Process engine(box.engineCommand({"-next"}), box.root + "/engine");
    // Any exit code will do: what counts is that the message box was answered and the program
    // ended.
    EXPECT_NE(answerMessageBox(engine, "Fatal Error"), std::nullopt);
    EXPECT_NE(engine.errors().find("Fatal Error: Unable to unpack translation modules"),
              std::string::npos)
        << engine.errors();
    EXPECT_FALSE(box.integer("ExecCount").has_value()) << "it ended before counting its start";
}

}  // namespace
}  // namespace kestrine::e2e
