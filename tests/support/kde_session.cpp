#include "tests/support/kde_session.h"

#include <unistd.h>

#include <filesystem>

namespace kestrine::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

KdeSession::KdeSession(const std::string& root, const std::vector<std::string>& kwinArguments,
                       const std::string& outputSettings)
    : root_(root), run_(root + "/run"), home_(root + "/home") {
    fs::create_directories(run_);
    fs::create_directories(root + "/bin");
    fs::permissions(run_, fs::perms::owner_all, fs::perm_options::replace);
    // The installed KWin carries a file capability that a container may not grant.
    fs::copy_file("/usr/bin/kwin_wayland", root + "/bin/kwin_wayland",
                  fs::copy_options::overwrite_existing);
    if (geteuid() == 0) {
        for (const std::string& p : {root, run_, home_}) {
            if (chown(p.c_str(), kSessionUser, kSessionUser) != 0) log_ += "cannot chown " + p;
        }
    }
    std::vector<std::string> start = {"KSCREEN_SETTINGS=" + outputSettings,
                                      "bash",
                                      KDE_SESSION_SCRIPT,
                                      run_,
                                      home_,
                                      root + "/bin/kwin_wayland"};
    start.insert(start.end(), kwinArguments.begin(), kwinArguments.end());
    std::string out;
    ready_ = runToEnd(AsSessionUser(start), &out, 60s) == 0;
    log_ += out;
}

KdeSession::~KdeSession() {
    // Everything the session started carries its runtime folder.
    endSessionProcesses(run_);
}

std::string KdeSession::log() const {
    return log_ + readText(run_ + "/kwin.log") + readText(run_ + "/plasmashell.log");
}

std::vector<std::string> KdeSession::as(const std::vector<std::string>& command) const {
    std::vector<std::string> argv =
        AsSessionUser({"bash", "-c", "source " + run_ + "/env.sh; exec \"$@\"", "as", "env",
                       "QT_QPA_PLATFORM=wayland", "LANG=C.UTF-8"});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

std::optional<std::string> KdeSession::script(const std::string& text) const {
    std::string out;
    if (runToEnd(as({"qdbus", "org.kde.plasmashell", "/PlasmaShell",
                     "org.kde.PlasmaShell.evaluateScript", text}),
                 &out, 20s) != 0) {
        return std::nullopt;
    }
    // qdbus ends the answer with a line break of its own.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::optional<platform::BmpPixels> KdeSession::screenshot(const std::string& output) const {
    const std::string bmp = run_ + "/shot-" + output + ".bmp";
    if (runToEnd(as({"/usr/bin/python3", KWIN_SCREENSHOT, output, bmp}), nullptr, 30s) != 0) {
        return std::nullopt;
    }
    std::string error;
    return platform::readBmpFile(bmp, error);
}

}  // namespace kestrine::e2e
