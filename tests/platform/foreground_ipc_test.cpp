// The application in front as the compositors tell it: the window tree and
// Hyprland's answer, their sockets (fake servers here), and the pid's program.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/foreground_app.h"

namespace kestrine::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KESTRINE_FIXTURES) + "/windows/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string selfExecutable() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

TEST(ForegroundIpc, FocusedPidOfARecordedTree) {
    // Recorded from sway: foot (native Wayland) and xeyes (XWayland), each focused in turn.
    EXPECT_EQ(focusedPidInTree(fixture("sway-tree-foot.json")), 15060);
    EXPECT_EQ(focusedPidInTree(fixture("sway-tree-xeyes.json")), 15869);

    struct Case {
        std::string json;
        std::optional<long> want;
    };
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const Case cases[] = {
        // An empty workspace in focus has no pid.
        {R"({"focused":false,"nodes":[{"type":"workspace","focused":true,"nodes":[]},)"
         R"({"pid":7,"focused":false}]})",
         std::nullopt},
        // A name that looks like the members does not count.
        {R"({"nodes":[{"name":"\"focused\":true,\"pid\":9","pid":5,"focused":false},)"
         R"({"pid":6,"rect":{"pid":1},"focused":true}]})",
         6},
        {R"({"nodes":[{"pid":6,"focused":true)", std::nullopt},  // cut short
        {R"({"nodes":[{"pid":6,"focused":true}]} trailing)", std::nullopt},
        {R"({"pid":6.5,"focused":true})", std::nullopt},
        {deep, std::nullopt},  // too deep to walk: refused, not a crash
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(focusedPidInTree(c.json), c.want) << c.json.substr(0, 80);
}

TEST(ForegroundIpc, PidOfHyprlandsAnswer) {
    EXPECT_EQ(pidOfObject(R"({"address":"0x1","workspace":{"id":1,"pid":3},"pid":4242,)"
                          R"("class":"foot","title":"~"})"),
              4242);
    EXPECT_EQ(pidOfObject(R"({"workspace":{"pid":3}})"), std::nullopt);
    EXPECT_EQ(pidOfObject("{}"), std::nullopt);
    EXPECT_EQ(pidOfObject("Invalid"), std::nullopt);
}

TEST(ForegroundIpc, ExecutableOfAPid) {
    EXPECT_EQ(executableOf(getpid()), selfExecutable());
    EXPECT_EQ(executableOf(0), "");
    EXPECT_EQ(executableOf(-1), "");

    pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    EXPECT_EQ(executableOf(ended), "") << "a process that has ended";

    // Another user's process: as root one made for the test, else init.
    pid_t other = 1;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    if (geteuid() == 0) {
        other = fork();
        if (other == 0) {
            if (setuid(65534) != 0) _exit(1);
            [[maybe_unused]] ssize_t n = write(ready[1], "x", 1);
            pause();
            _exit(0);
        }
        char b = 0;
        ASSERT_EQ(read(ready[0], &b, 1), 1);
    }
    struct stat st {};
    ASSERT_EQ(stat(("/proc/" + std::to_string(other)).c_str(), &st), 0);
    ASSERT_NE(st.st_uid, geteuid());
    EXPECT_EQ(executableOf(other), "") << "another user's process";
    if (other != 1) {
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
    }
    close(ready[0]);
    close(ready[1]);
}

// One-connection server on a Unix socket: reads `readBytes` (or to the end
// of the request when 0), answers `answer`, then closes, or holds the
// connection until the test ends when `hold`.
class FakeServer {
  public:
    FakeServer(std::string path, std::string answer, std::size_t readBytes, bool hold = false)
        : path_(std::move(path)) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
        unlink(path_.c_str());
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path_;
        EXPECT_EQ(listen(listener_, 4), 0);
        int stop[2];
        EXPECT_EQ(pipe(stop), 0);
        stopRead_ = stop[0];
        stopWrite_ = stop[1];
        thread_ = std::thread([this, answer = std::move(answer), readBytes, hold] {
            pollfd p[2] = {{listener_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
            if (poll(p, 2, 10000) <= 0 || !(p[0].revents & POLLIN)) return;
            int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            char buffer[4096];
            while (received_.size() < (readBytes ? readBytes : 1)) {
                pollfd q[2] = {{fd, POLLIN, 0}, {stopRead_, POLLIN, 0}};
                if (poll(q, 2, 10000) <= 0 || !(q[0].revents & POLLIN)) break;
                ssize_t n = read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                received_.append(buffer, std::size_t(n));
            }
            if (!answer.empty()) {
                [[maybe_unused]] ssize_t n = send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            if (hold) {
                pollfd q{stopRead_, POLLIN, 0};
                poll(&q, 1, 10000);
            }
            close(fd);
        });
    }
    ~FakeServer() {
        [[maybe_unused]] ssize_t n = write(stopWrite_, "x", 1);
        thread_.join();
        close(listener_);
        close(stopRead_);
        close(stopWrite_);
        unlink(path_.c_str());
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // What the client sent; read it once the client's call has returned.
    std::string received() {
        [[maybe_unused]] ssize_t n = write(stopWrite_, "x", 1);
        thread_.join();
        thread_ = std::thread([] {});
        return received_;
    }

  private:
    std::string path_;
    int listener_ = -1, stopRead_ = -1, stopWrite_ = -1;
    std::string received_;
    std::thread thread_;
};

std::string i3Message(uint32_t type, const std::string& payload, const char* magic = "i3-ipc") {
    std::string m(magic, 6);
    const uint32_t header[2] = {uint32_t(payload.size()), type};
    m.append(reinterpret_cast<const char*>(header), sizeof header);
    return m + payload;
}

struct TempFolder {
    std::string path;
    TempFolder() {
        char pattern[] = "/tmp/kestrine-front-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

TEST(ForegroundIpc, SwayAnswerOverItsSocket) {
    TempFolder dir;
    const std::string sock = dir.path + "/sway-ipc.sock";
    const std::string tree = R"({"nodes":[{"pid":)" + std::to_string(getpid()) +
                             R"(,"focused":true,"shell":"xdg_shell"}]})";
    {
        FakeServer server(sock, i3Message(4, tree), 14);
        EXPECT_EQ(makeSwayForegroundApplication(sock)->path(), selfExecutable());
        EXPECT_EQ(server.received(), i3Message(4, "")) << "GET_TREE, no payload";
    }
    struct Case {
        const char* what;
        std::string answer;
        bool hold;
    };
    const Case cases[] = {
        {"another magic", i3Message(4, tree, "i3-ipd"), false},
        {"the answer to another request", i3Message(1, tree), false},
        {"closed within the header", i3Message(4, tree).substr(0, 10), false},
        {"closed within the payload", i3Message(4, tree).substr(0, 30), false},
        {"a payload that never comes", i3Message(4, tree).substr(0, 30), true},
        {"no answer at all", "", true},
    };
    for (const Case& c : cases) {
        FakeServer server(sock, c.answer, 14, c.hold);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(makeSwayForegroundApplication(sock)->path(), "") << c.what;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << c.what << ": past its deadline";
    }
    EXPECT_EQ(makeSwayForegroundApplication(dir.path + "/missing.sock")->path(), "");
}

TEST(ForegroundIpc, HyprlandAnswerOverItsSocket) {
    TempFolder dir;
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = oldRuntime ? oldRuntime : "";
    setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    std::filesystem::create_directories(dir.path + "/hypr/abc_1");
    const std::string sock = dir.path + "/hypr/abc_1/.socket.sock";
    {
        FakeServer server(sock, R"({"class":"foot","pid":)" + std::to_string(getpid()) + "}", 14);
        EXPECT_EQ(hyprlandSocketPath("abc_1"), sock);
        EXPECT_EQ(makeHyprlandForegroundApplication("abc_1")->path(), selfExecutable());
        EXPECT_EQ(server.received(), "j/activewindow");
    }
    {
        FakeServer server(sock, R"({"pid":1)", 14, true);  // answers half, then stalls
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(makeHyprlandForegroundApplication("abc_1")->path(), "");
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << "past its deadline";
    }
    EXPECT_EQ(hyprlandSocketPath("../x"), "");
    EXPECT_EQ(hyprlandSocketPath("zzz"), "/tmp/hypr/zzz/.socket.sock");
    if (oldRuntime) {
        setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

TEST(ForegroundIpc, SourceBySession) {
    struct Case {
        SessionFacts facts;
        ForegroundSource want;
    };
    const Case cases[] = {
        {{false, true, "", ""}, ForegroundSource::X11},
        {{false, true, "/run/i3/ipc.sock", ""}, ForegroundSource::X11},  // i3 on X11
        {{true, true, "/run/sway-ipc.sock", ""}, ForegroundSource::SwayIpc},
        {{true, true, "", "sig"}, ForegroundSource::Hyprland},
        {{true, true, "", ""}, ForegroundSource::NotTold},  // XWayland sees only its own
        {{true, true, "", "", true}, ForegroundSource::KWin},
        {{true, true, "/run/sway-ipc.sock", "", true}, ForegroundSource::SwayIpc},
        {{false, true, "", "", true}, ForegroundSource::X11},  // Plasma on X11
        {{true, false, "", ""}, ForegroundSource::NotTold},
        {{false, false, "", ""}, ForegroundSource::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseForegroundSource(c.facts), c.want)
            << c.facts.wayland << c.facts.display << c.facts.swaySocket;
    }
    EXPECT_FALSE(makeNotToldForegroundApplication()->told());
}

TEST(ForegroundIpc, KdeIsOneOfTheNamedDesktops) {
    const char* kept = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string keptValue = kept ? kept : "";
    const struct {
        const char* desktops;
        bool kde;
    } cases[] = {{"KDE", true},    {"X-Custom:KDE", true}, {"KDE:X-Custom", true},
                 {"GNOME", false}, {"KDEX", false},        {"", false}};
    for (const auto& c : cases) {
        setenv("XDG_CURRENT_DESKTOP", c.desktops, 1);
        EXPECT_EQ(SessionFacts::fromProcess().kde, c.kde) << c.desktops;
    }
    if (kept) {
        setenv("XDG_CURRENT_DESKTOP", keptValue.c_str(), 1);
    } else {
        unsetenv("XDG_CURRENT_DESKTOP");
    }
}

TEST(ForegroundIpc, SessionFromTheEnvironment) {
    TempFolder dir;
    const std::string names[] = {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                 "DISPLAY",         "SWAYSOCK",
                                 "I3SOCK",          "HYPRLAND_INSTANCE_SIGNATURE"};
    std::vector<std::optional<std::string>> kept;
    for (const std::string& n : names) {
        const char* v = std::getenv(n.c_str());
        kept.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        unsetenv(n.c_str());
    }
    FakeServer wayland(dir.path + "/wayland-1", "", 0);
    FakeServer sway(dir.path + "/sway-ipc.sock", "", 0);
    std::ofstream(dir.path + "/plain") << "x";
    setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    setenv("DISPLAY", ":5", 1);

    struct Case {
        const char* waylandDisplay;
        const char* swaySocket;
        bool wantWayland;
        std::string wantSway;
    };
    const Case cases[] = {
        {"wayland-1", "sway-ipc.sock", true, dir.path + "/sway-ipc.sock"},
        {"wayland-9", "", false, ""},  // left behind by an ended session
        {"", "plain", false, ""},      // not a socket
        {"/no/such/wayland-1", "", false, ""},
    };
    for (const Case& c : cases) {
        setenv("WAYLAND_DISPLAY", c.waylandDisplay, 1);
        setenv("SWAYSOCK", (dir.path + "/" + c.swaySocket).c_str(), 1);
        const SessionFacts facts = SessionFacts::fromProcess();
        EXPECT_EQ(facts.wayland, c.wantWayland) << c.waylandDisplay;
        EXPECT_EQ(facts.swaySocket, c.wantSway) << c.swaySocket;
        EXPECT_TRUE(facts.display);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i]) {
            setenv(names[i].c_str(), kept[i]->c_str(), 1);
        } else {
            unsetenv(names[i].c_str());
        }
    }
    EXPECT_EQ(makeNotToldForegroundApplication()->path(), "");
}

}  // namespace
}  // namespace kestrine::platform
