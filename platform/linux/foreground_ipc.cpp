// The application in front where the compositor tells it over its own socket
// (sway and i3's IPC, Hyprland's request socket), and the executable of a pid.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "common/json_value.h"
#include "platform/foreground_app.h"
#include "platform/window_system.h"

namespace kestrine::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Answers larger than this are not a window tree but a fault.
constexpr std::size_t kMaxAnswer = 32u << 20;
constexpr int kAskDeadlineMs = 1000;

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool isSocket(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Waits for `events` on `fd` until the deadline; false when it passed.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, remainingMs(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

class Socket {
  public:
    explicit Socket(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.empty() || path.size() >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) return;
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool ok() const { return fd_ >= 0; }

    bool sendAll(const std::string& bytes, Clock::time_point deadline) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += std::size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!waitFor(fd_, POLLOUT, deadline)) return false;
            } else {
                return false;
            }
        }
        return true;
    }

    // Up to `count` bytes appended to `out`; stops early only at the end of
    // the stream (then sets `ended`). False on an error or the deadline.
    bool receive(std::string& out, std::size_t count, Clock::time_point deadline, bool& ended) {
        ended = false;
        char buffer[65536];
        while (count > 0) {
            ssize_t n = recv(fd_, buffer, std::min(count, sizeof buffer), 0);
            if (n > 0) {
                out.append(buffer, std::size_t(n));
                count -= std::size_t(n);
            } else if (n == 0) {
                ended = true;
                return true;
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitFor(fd_, POLLIN, deadline)) return false;
            } else {
                return false;
            }
        }
        return true;
    }

  private:
    int fd_ = -1;
};

constexpr char kMagic[] = "i3-ipc";
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
constexpr std::size_t kHeaderSize = kMagicSize + 8;
constexpr uint32_t kGetTree = 4;

class NotTold final : public ForegroundApplication {
  public:
    std::string path() override { return {}; }
    bool told() const override { return false; }
};

class SwayForeground final : public ForegroundApplication {
  public:
    explicit SwayForeground(std::string socketPath) : socket_(std::move(socketPath)) {}
    std::string path() override {
        std::optional<std::string> tree = i3IpcRequest(socket_, kGetTree, "", kAskDeadlineMs);
        std::optional<long> pid = tree ? focusedPidInTree(*tree) : std::nullopt;
        return pid ? executableOf(*pid) : std::string();
    }

  private:
    std::string socket_;
};

class HyprlandForeground final : public ForegroundApplication {
  public:
    explicit HyprlandForeground(std::string signature) : signature_(std::move(signature)) {}
    std::string path() override {
        std::optional<std::string> answer =
            hyprlandRequest(hyprlandSocketPath(signature_), "j/activewindow", kAskDeadlineMs);
        std::optional<long> pid = answer ? pidOfObject(*answer) : std::nullopt;
        return pid ? executableOf(*pid) : std::string();
    }

  private:
    std::string signature_;
};

}  // namespace

SessionFacts SessionFacts::fromProcess() {
    SessionFacts facts;
    // The same test as the monitors' and the settings program's: a name left behind
    // by a session that has ended is no Wayland session.
    facts.wayland = WaylandSessionLive();
    facts.display = !envText("DISPLAY").empty();
    for (const char* name : {"SWAYSOCK", "I3SOCK"}) {
        std::string path = envText(name);
        if (isSocket(path)) {
            facts.swaySocket = path;
            break;
        }
    }
    facts.hyprlandSignature = envText("HYPRLAND_INSTANCE_SIGNATURE");
    const std::string desktops = envText("XDG_CURRENT_DESKTOP");
    for (std::size_t start = 0; start <= desktops.size();) {
        std::size_t end = std::min(desktops.find(':', start), desktops.size());
        if (desktops.compare(start, end - start, "KDE") == 0) facts.kde = true;
        start = end + 1;
    }
    return facts;
}

ForegroundSource chooseForegroundSource(const SessionFacts& facts) {
    // Under Wayland the X server is XWayland's and sees only its own clients;
    // i3 on X11 sets the window properties, which also name clients its IPC
    // gives no pid for.
    if (facts.wayland) {
        if (!facts.swaySocket.empty()) return ForegroundSource::SwayIpc;
        if (!facts.hyprlandSignature.empty()) return ForegroundSource::Hyprland;
        if (facts.kde) return ForegroundSource::KWin;
        return ForegroundSource::NotTold;
    }
    if (facts.display) return ForegroundSource::X11;
    return ForegroundSource::None;
}

std::string executableOf(long pid) {
    if (pid <= 0) return {};
    std::string folder = "/proc/" + std::to_string(pid);
    struct stat st {};
    // Another user's program is not ours to name, even where it could be read.
    if (stat(folder.c_str(), &st) != 0 || st.st_uid != geteuid()) return {};
    char buffer[4096];
    ssize_t n = readlink((folder + "/exe").c_str(), buffer, sizeof buffer);
    if (n <= 0 || std::size_t(n) >= sizeof buffer) return {};
    return std::string(buffer, std::size_t(n));
}

namespace {

// The pid of the first node of the tree, depth first, whose "focused" is true.
std::optional<long> focusedPid(const JsonValue& node) {
    if (node.kind != JsonValue::Kind::Object && node.kind != JsonValue::Kind::Array) {
        return std::nullopt;
    }
    if (node.isTrue("focused")) {
        if (const auto pid = node.integer("pid")) return long(*pid);
    }
    for (const JsonValue& item : node.items) {
        if (auto pid = focusedPid(item)) return pid;
    }
    for (const auto& [key, member] : node.members) {
        if (auto pid = focusedPid(member)) return pid;
    }
    return std::nullopt;
}

}  // namespace

std::optional<long> focusedPidInTree(const std::string& json) {
    const std::optional<JsonValue> tree = ParseJson(json);
    return tree ? focusedPid(*tree) : std::nullopt;
}

std::optional<long> pidOfObject(const std::string& json) {
    const std::optional<JsonValue> object = ParseJson(json);
    if (!object || object->kind != JsonValue::Kind::Object) return std::nullopt;
    const auto pid = object->integer("pid");
    return pid ? std::optional<long>(long(*pid)) : std::nullopt;
}

std::optional<std::string> i3IpcRequest(const std::string& socketPath, uint32_t type,
                                        const std::string& payload, int deadlineMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    Socket s(socketPath);
    if (!s.ok()) return std::nullopt;
    std::string message(kMagic, kMagicSize);
    const uint32_t header[2] = {uint32_t(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message += payload;
    if (!s.sendAll(message, deadline)) return std::nullopt;

    std::string answer;
    bool ended = false;
    if (!s.receive(answer, kHeaderSize, deadline, ended) || ended) return std::nullopt;
    if (answer.compare(0, kMagicSize, kMagic) != 0) return std::nullopt;
    uint32_t length = 0, answerType = 0;
    std::memcpy(&length, answer.data() + kMagicSize, 4);
    std::memcpy(&answerType, answer.data() + kMagicSize + 4, 4);
    if (answerType != type || length > kMaxAnswer) return std::nullopt;
    std::string body;
    if (!s.receive(body, length, deadline, ended) || ended) return std::nullopt;
    return body;
}

std::optional<std::string> hyprlandRequest(const std::string& socketPath,
                                           const std::string& command, int deadlineMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    Socket s(socketPath);
    if (!s.ok() || !s.sendAll(command, deadline)) return std::nullopt;
    std::string answer;
    bool ended = false;
    if (!s.receive(answer, kMaxAnswer, deadline, ended) || !ended) return std::nullopt;
    return answer;
}

std::string hyprlandSocketPath(const std::string& signature) {
    if (signature.empty() || signature.find('/') != std::string::npos || signature == "..") {
        return {};
    }
    const std::string tail = "/hypr/" + signature + "/.socket.sock";
    const std::string runtime = envText("XDG_RUNTIME_DIR");
    if (!runtime.empty() && isSocket(runtime + tail)) return runtime + tail;
    return "/tmp" + tail;
}

std::string kwinActiveWindowScript(const KWinReportTarget& target, uint32_t serial) {
    std::string quoted[4];
    const std::string* names[] = {&target.service, &target.path, &target.interface, &target.method};
    for (int i = 0; i < 4; ++i) {
        // Bus names, object paths and members never need an escape.
        if (names[i]->empty() ||
            names[i]->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                        "0123456789:._/-") != std::string::npos) {
            return {};
        }
        quoted[i] = '"' + *names[i] + '"';
    }
    // KWin 6 renamed activeClient; each version has only its own.
    return "var w = workspace.activeWindow !== undefined ? workspace.activeWindow\n"
           "                                             : workspace.activeClient;\n"
           "callDBus(" +
           quoted[0] + ", " + quoted[1] + ", " + quoted[2] + ", " + quoted[3] + ", " +
           std::to_string(serial) + ", w ? w.pid : 0);\n";
}

std::unique_ptr<ForegroundApplication> makeSwayForegroundApplication(std::string socketPath) {
    return std::make_unique<SwayForeground>(std::move(socketPath));
}

std::unique_ptr<ForegroundApplication> makeHyprlandForegroundApplication(std::string signature) {
    return std::make_unique<HyprlandForeground>(std::move(signature));
}

std::unique_ptr<ForegroundApplication> makeNotToldForegroundApplication() {
    return std::make_unique<NotTold>();
}

}  // namespace kestrine::platform
