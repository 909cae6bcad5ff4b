// Compositors without a wallpaper of their own (labwc, river, wayfire, niri...)
// show what a layer-shell client draws: the engine runs one swaybg per output
// and owns it. A change starts the new one beside the old, waits until it has
// drawn, then ends the old, so the desktop never shows neither picture.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/wallpaper/backends.h"
#include "platform/wallpaper/monitor_bitmaps.h"

namespace kestrine::platform {
namespace {

using Clock = std::chrono::steady_clock;

// swaybg draws a 4K picture in well under a second; one slower than this is
// given up for drawn, and the old one ends anyway.
constexpr auto kDrawDeadline = std::chrono::milliseconds(3000);
constexpr auto kSample = std::chrono::milliseconds(5);
// Samples in a row the new client must sleep, having read its picture, to
// count as drawn: between reading and drawing it waits only for the
// compositor's configure, a round trip far shorter than this.
constexpr int kQuietSamples = 3;

std::string findInPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry would mean the current folder; it is not searched.
        if (dir.empty()) continue;
        std::string candidate = dir;
        candidate += '/';
        candidate += program;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

struct ProcessState {
    bool alive = false;
    char state = '?';
    unsigned long long cpuTicks = 0;
    unsigned long long bytesRead = 0;
};

ProcessState stateOf(pid_t pid) {
    ProcessState s;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return s;
    // The command name in parentheses may hold spaces; the fields follow its end.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return s;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    std::vector<std::string> f;
    while (fields >> field && f.size() < 13) f.push_back(field);
    if (f.size() < 13) return s;
    s.state = f[0].empty() ? '?' : f[0][0];
    s.alive = s.state != 'Z' && s.state != 'X';
    s.cpuTicks = std::stoull(f[11]) + std::stoull(f[12]);
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    unsigned long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") s.bytesRead = value;
    }
    return s;
}

class SwaybgBackgrounds final : public OwnedBackgrounds {
  public:
    explicit SwaybgBackgrounds(std::string program) : program_(std::move(program)) {}
    ~SwaybgBackgrounds() override { endBackgrounds(); }
    SwaybgBackgrounds(const SwaybgBackgrounds&) = delete;
    SwaybgBackgrounds& operator=(const SwaybgBackgrounds&) = delete;

    const char* name() const override { return "swaybg"; }

    bool apply(const std::string& bitmapPath) override { return show({{"*", bitmapPath}}); }

    bool applyMonitors(const DesktopPictures& pictures) override {
        std::string error;
        CanvasFiles canvases;
        std::vector<std::pair<std::string, std::string>> shown;
        for (const MonitorPicture& m : pictures.monitors) {
            if (m.name.empty() || !writeOwnFile(pictures, m, canvases, error)) {
                if (!error.empty()) std::fprintf(stderr, "kestrine: %s\n", error.c_str());
                return false;
            }
            shown.emplace_back(m.name, m.ownFile);
        }
        return show(shown);
    }

    void endBackgrounds() override {
        for (auto& [output, pid] : running_) end(pid);
        running_.clear();
    }

  private:
    // Each output's new client first, all drawing at once; the old ones end
    // only when every new one has drawn. A client that failed leaves the
    // output's old one showing.
    bool show(const std::vector<std::pair<std::string, std::string>>& pictures) {
        const std::string path = findInPath(program_);
        if (path.empty()) {
            std::fprintf(stderr,
                         "kestrine: %s is not installed; it draws the wallpaper on this desktop\n",
                         program_.c_str());
            return false;
        }
        forgetEnded();
        std::map<std::string, pid_t> started;
        std::map<std::string, unsigned long long> sizes;
        for (const auto& [output, file] : pictures) {
            struct stat st {};
            if (stat(file.c_str(), &st) != 0) {
                std::fprintf(stderr, "kestrine: %s: %s\n", file.c_str(), std::strerror(errno));
                for (auto& [o, pid] : started) end(pid);
                return false;
            }
            const pid_t pid = spawn(path, {program_, "-o", output, "-i", file, "-m", "fill"});
            if (pid <= 0) {
                for (auto& [o, p] : started) end(p);
                return false;
            }
            started[output] = pid;
            sizes[output] = static_cast<unsigned long long>(st.st_size);
        }
        bool ok = true;
        for (auto& [output, pid] : started) {
            if (!drawn(pid, sizes[output])) {
                std::fprintf(stderr, "kestrine: %s for output %s ended before it drew\n",
                             program_.c_str(), output.c_str());
                ok = false;
            }
        }
        if (!ok) {
            for (auto& [o, pid] : started) end(pid);
            return false;
        }
        // Every change names every output: clients of outputs gone end too.
        endBackgrounds();
        running_ = started;
        return true;
    }

    // Started in a child that ends with the engine, even when the engine is
    // killed; the signal follows the thread that forks, the engine's main one.
    static pid_t spawn(const std::string& path, const std::vector<std::string>& argv) {
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t parent = getpid();
        const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (devNull < 0) return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
            execv(path.c_str(), args.data());
            _exit(127);
        }
        close(devNull);
        return pid;
    }

    // False when the client ended first; `pid` is then 0, since it was reaped.
    static bool drawn(pid_t& pid, unsigned long long pictureBytes) {
        const auto deadline = Clock::now() + kDrawDeadline;
        int quiet = 0;
        unsigned long long lastTicks = 0;
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                return false;
            }
            const ProcessState s = stateOf(pid);
            if (!s.alive) continue;
            const bool sleeping = s.state == 'S' && s.bytesRead >= pictureBytes;
            quiet = sleeping && s.cpuTicks == lastTicks ? quiet + 1 : 0;
            lastTicks = s.cpuTicks;
            if (quiet >= kQuietSamples) return true;
            std::this_thread::sleep_for(kSample);
        }
        return true;
    }

    static void end(pid_t pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::milliseconds(1000);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                kill(pid, SIGKILL);
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // A client that died (the compositor restarted, someone ended it) is
    // replaced at the next change like any other.
    void forgetEnded() {
        for (auto it = running_.begin(); it != running_.end();) {
            int status = 0;
            if (waitpid(it->second, &status, WNOHANG) == it->second) {
                std::fprintf(stderr, "kestrine: %s for output %s had ended\n", program_.c_str(),
                             it->first.c_str());
                it = running_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::string program_;
    std::map<std::string, pid_t> running_;
};

}  // namespace

std::unique_ptr<OwnedBackgrounds> makeSwaybgSetter(const std::string& program) {
    return std::make_unique<SwaybgBackgrounds>(program);
}

}  // namespace kestrine::platform
