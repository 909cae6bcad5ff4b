#include "tests/support/session_user.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/list_files.h"

namespace kestrine::e2e {

namespace fs = std::filesystem;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void endSessionProcesses(const std::string& runtimeDir) {
    const std::string mark = "XDG_RUNTIME_DIR=" + runtimeDir;
    const std::string documents = runtimeDir + "/doc";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string env = readText(e.path().string() + "/environ");
        std::size_t at = 0;
        for (std::size_t end; (end = env.find('\0', at)) != std::string::npos; at = end + 1) {
            if (env.compare(at, end - at, mark) == 0) {
                kill(std::stoi(pid), SIGKILL);
                break;
            }
        }
    }
    // The document portal a desktop session starts mounts its file system
    // there; once the portal is gone no one can even look into it, so the
    // mount and the folders above it would stay.
    if (readText("/proc/mounts").find(" " + documents + " ") == std::string::npos) return;
    if (umount2(documents.c_str(), MNT_DETACH) != 0) {
        runToEnd({"/usr/bin/fusermount3", "-u", "-z", documents}, nullptr,
                 std::chrono::seconds(10));
    }
}

void giveToSessionUser(const Sandbox& box) {
    if (geteuid() != 0) return;
    fs::permissions(box.root,
                    fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    ASSERT_EQ(chown(box.root.c_str(), kSessionUser, kSessionUser), 0);
    for (const auto& e : fs::recursive_directory_iterator(box.root)) {
        ASSERT_EQ(lchown(e.path().c_str(), kSessionUser, kSessionUser), 0) << e.path();
    }
}

std::vector<std::string> AsSessionUser(const std::vector<std::string>& command) {
    std::vector<std::string> argv;
    if (geteuid() == 0) {
        argv = {"setpriv", "--reuid=" + std::to_string(kSessionUser),
                "--regid=" + std::to_string(kSessionUser), "--clear-groups"};
    }
    argv.insert(argv.end(), {"env", "-i", "PATH=/usr/bin:/bin"});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

std::vector<std::string> InSandboxHome(const Sandbox& box,
                                       const std::vector<std::string>& command) {
    const std::string home = box.root + "/home";
    std::vector<std::string> argv = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                     "XDG_DATA_HOME=" + home + "/.local/share", "LANG=C.UTF-8"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

void writeSessionUserLists(const Sandbox& box, const std::vector<std::string>& pictures) {
    for (bool shuffled : {false, true}) {
        std::ofstream(ListFilePath(box.dataFolder, "nobody", shuffled), std::ios::binary)
            << ListFileBytes(pictures);
    }
}

}  // namespace kestrine::e2e
