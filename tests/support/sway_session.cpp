#include "tests/support/sway_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kestrine::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

SwaySession::SwaySession(const std::string& config, int outputs) {
    char pattern[] = "/tmp/kestrine-sway-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    run_ = root_ + "/run";
    fs::create_directories(run_);
    fs::create_directories(root_ + "/home");
    fs::permissions(run_, fs::perms::owner_all, fs::perm_options::replace);
    if (geteuid() == 0) {
        for (const std::string& d : {run_, root_ + "/home"}) {
            EXPECT_EQ(chown(d.c_str(), kSessionUser, kSessionUser), 0) << d;
        }
    }
    std::ofstream(root_ + "/sway.cfg") << config;
    sway_ = std::make_unique<Process>(
        as({"WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs),
            "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", root_ + "/sway.cfg"}),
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

SwaySession::~SwaySession() {
    sway_->signal(SIGTERM);
    if (!sway_->wait(10s)) sway_->signal(SIGKILL);
    endSessionProcesses(run_);
    sway_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string SwaySession::log() const {
    return sway_->errors();
}

std::vector<std::string> SwaySession::as(const std::vector<std::string>& command) const {
    std::vector<std::string> argv = {"HOME=" + root_ + "/home", "XDG_RUNTIME_DIR=" + run_};
    if (!wayland_.empty()) argv.push_back("WAYLAND_DISPLAY=" + wayland_);
    if (!socket_.empty()) argv.push_back("SWAYSOCK=" + socket_);
    if (!display_.empty()) argv.push_back("DISPLAY=" + display_);
    argv.insert(argv.end(), command.begin(), command.end());
    return AsSessionUser(argv);
}

int SwaySession::swaymsg(const std::string& command, std::string* out) const {
    return runToEnd(as({"swaymsg", command}), out, 10s);
}

std::string SwaySession::ask(const std::string& type) const {
    std::string out;
    runToEnd(as({"swaymsg", "-r", "-t", type}), &out, 10s);
    return out;
}

bool SwaySession::learnDisplay() {
    const std::string file = run_ + "/display";
    const bool told = swaymsg("exec 'echo \"$DISPLAY\" > " + file + "'") == 0 &&
                      eventually([&] { return readText(file).size() > 1; }, 20s);
    display_ = readText(file);
    while (!display_.empty() && display_.back() == '\n') display_.pop_back();
    return told;
}

}  // namespace kestrine::e2e
