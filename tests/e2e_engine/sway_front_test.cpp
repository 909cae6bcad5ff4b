// The application in front on a real headless sway: a native Wayland window
// and an XWayland one are both named, through sway's IPC.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/list_files.h"
#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// sway refuses to run as root: then the session is nobody's.
constexpr uid_t kSessionUser = 65534;

class SwaySession {
  public:
    SwaySession() {
        char pattern[] = "/tmp/kestrine-sway-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        run_ = root_ + "/run";
        fs::create_directories(run_);
        fs::create_directories(root_ + "/home");
        fs::permissions(run_, fs::perms::owner_all, fs::perm_options::replace);
        if (geteuid() == 0) {
            for (const std::string& d : {run_, root_ + "/home"}) {
                EXPECT_EQ(chown(d.c_str(), kSessionUser, kSessionUser), 0) << d;
            }
        }
        std::ofstream(root_ + "/sway.cfg") << "xwayland enable\n";
        sway_ = std::make_unique<Process>(
            as({"WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=1", "WLR_LIBINPUT_NO_DEVICES=1",
                "sway", "-c", root_ + "/sway.cfg"}),
            root_ + "/sway");
        ready_ = eventually(
            [&] {
                for (const auto& e : fs::directory_iterator(run_)) {
                    const std::string name = e.path().filename().string();
                    if (name.rfind("sway-ipc.", 0) == 0) socket_ = e.path().string();
                    if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) {
                        wayland_ = name;
                    }
                }
                return !socket_.empty() && !wayland_.empty();
            },
            20s);
    }
    ~SwaySession() {
        if (ready_) {
            for (const char* which : {"[app_id=foot] kill", "[shell=xwayland] kill"}) {
                runToEnd(as({"SWAYSOCK=" + socket_, "swaymsg", which}), nullptr, 10s);
            }
        }
        sway_->signal(SIGTERM);
        if (!sway_->wait(10s)) sway_->signal(SIGKILL);
        sway_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    bool ready() const { return ready_; }
    const std::string& socket() const { return socket_; }
    std::string log() const { return sway_->errors(); }

    // A command in the session, as its user, with only the session's environment.
    std::vector<std::string> as(const std::vector<std::string>& command) const {
        std::vector<std::string> argv;
        if (geteuid() == 0) {
            argv = {"setpriv", "--reuid=" + std::to_string(kSessionUser),
                    "--regid=" + std::to_string(kSessionUser), "--clear-groups"};
        }
        argv.insert(argv.end(), {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + root_ + "/home",
                                 "XDG_RUNTIME_DIR=" + run_});
        if (!wayland_.empty()) argv.push_back("WAYLAND_DISPLAY=" + wayland_);
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }
    int swaymsg(const std::string& command) const {
        return runToEnd(as({"SWAYSOCK=" + socket_, "swaymsg", command}), nullptr, 10s);
    }
    // The window tree, for a failure's message.
    std::string tree() const {
        std::string out;
        runToEnd(as({"SWAYSOCK=" + socket_, "swaymsg", "-t", "get_tree"}), &out, 10s);
        return out;
    }
    // What the engine's seam finds in front, run inside the session.
    std::string front() const {
        std::string out;
        runToEnd(as({"SWAYSOCK=" + socket_, FRONT_PATH}), &out, 10s);
        return out;
    }

  private:
    std::string root_, run_, socket_, wayland_;
    std::unique_ptr<Process> sway_;
    bool ready_ = false;
};

TEST(SwayFront, NativeAndXWaylandWindowsInFrontAreNamed) {
    for (const char* tool : {"/usr/bin/sway", "/usr/bin/foot", "/usr/bin/Xwayland"}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    SwaySession sway;
    ASSERT_TRUE(sway.ready()) << sway.log();
    EXPECT_EQ(sway.front(), "\ntold\n") << "nothing in front yet";

    const std::string foot = fs::canonical("/usr/bin/foot").string();
    // nobody's login shell would end at once: foot runs a command that stays.
    ASSERT_EQ(sway.swaymsg("exec foot sleep 300"), 0);
    std::string seen;
    EXPECT_TRUE(eventually([&] { return (seen = sway.front()) == foot + "\ntold\n"; }, 20s))
        << seen << sway.tree();

    const std::string xeyes = fs::canonical("/usr/bin/xeyes").string();
    ASSERT_EQ(sway.swaymsg("exec xeyes"), 0);
    EXPECT_TRUE(eventually(
        [&] {
            sway.swaymsg("[shell=xwayland] focus");
            return (seen = sway.front()) == xeyes + "\ntold\n";
        },
        20s))
        << seen << sway.tree();
}

// The engine itself in that session: with foot in front and listed, the
// change is skipped and logged; nothing it can tell in front blocks an empty row.
TEST(SwayFront, EngineSkipsTheChangeWhileAListedWaylandWindowIsInFront) {
    for (const char* tool : {"/usr/bin/sway", "/usr/bin/foot"}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    Sandbox box;
    box.makePictures({"64x64:xc:red:png", "64x64:xc:blue:png"});
    box.setInteger("ChangeType", 0);
    box.setInteger("ChangeOnStartup", 0);
    const std::string foot = fs::canonical("/usr/bin/foot").string();
    box.setString("Applications", "/usr/bin/other\r\n\r\n" + foot + "\r\n");
    if (geteuid() == 0) {
        // The engine runs as the session's user, in that user's home, with
        // the list files that user's name gives.
        const std::string mine = LogonName() + ".";
        const passwd* user = getpwuid(kSessionUser);
        ASSERT_TRUE(user);
        for (const auto& e : fs::directory_iterator(box.dataFolder)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(mine, 0) == 0) {
                fs::rename(e.path(),
                           box.dataFolder + user->pw_name + "." + name.substr(mine.size()));
            }
        }
        fs::permissions(box.root,
                        fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        ASSERT_EQ(chown(box.root.c_str(), kSessionUser, kSessionUser), 0);
        for (const auto& e : fs::recursive_directory_iterator(box.root)) {
            ASSERT_EQ(lchown(e.path().c_str(), kSessionUser, kSessionUser), 0) << e.path();
        }
    }

    SwaySession sway;
    ASSERT_TRUE(sway.ready()) << sway.log();
    ASSERT_EQ(sway.swaymsg("exec foot sleep 300"), 0);
    std::string seen;
    ASSERT_TRUE(eventually([&] { return (seen = sway.front()) == foot + "\ntold\n"; }, 20s))
        << seen << sway.tree();

    const std::string home = box.root + "/home";
    Process engine(sway.as({"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                            "XDG_DATA_HOME=" + home + "/.local/share", "LANG=C.UTF-8",
                            "KESTRINE_WALLPAPER_BACKEND=sway", "SWAYSOCK=" + sway.socket(),
                            box.engine(), "-next"}),
                   box.root + "/engine");
    ASSERT_TRUE(eventually([&] { return box.integer("ChangesCount") == 1; }, 20s))
        << engine.errors() << engine.output() << (engine.running() ? "running, " : "ended, ")
        << box.integer("ChangesCount").value_or(-1) << " changes, "
        << box.string("Current").value_or("")
        << " current, log: " << box.readFile(box.dataFolder + "Kestrine.log");
    EXPECT_FALSE(box.string("Current").has_value()) << "no picture was put up";
    const std::string log = box.readFile(box.dataFolder + "Kestrine.log");
    const std::string tail = " - Wallpaper change skipped: \"" + foot + "\" is in front\r\n";
    ASSERT_GE(log.size(), tail.size()) << log;
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    engine.signal(SIGTERM);
    EXPECT_EQ(engine.wait(10s), 0) << engine.errors();
}

}  // namespace
}  // namespace kestrine::e2e
