#include "platform/command_endpoint.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "common/command_protocol.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "test_support.h"

namespace kestrine::platform {
namespace {

using namespace std::chrono_literals;
using protocol::CommandRequest;
using testing::Peer;
using testing::PeerCommand;

std::string EndpointPath(const std::string& name) {
    return RuntimeFolder() + name;
}

// A client that speaks raw bytes, for what SendCommand never sends.
int ConnectRaw(const std::string& name) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = EndpointPath(name);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    return fd;
}

// The three numbers of a raise request announcing an activation token of `length` bytes.
std::string RaiseHeader(std::uint32_t length) {
    std::string bytes;
    for (std::uint32_t n : {protocol::WM_RAISE_WINDOW, protocol::kXdgActivationToken, length}) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(n >> (8 * i)));
    }
    return bytes;
}

// Bytes the server sends before closing; -1 when it does not close within the timeout.
int AnswerBytesUntilClosed(int fd, std::chrono::milliseconds timeout) {
    int total = 0;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) return -1;
        char buffer[64];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return total;
        total += static_cast<int>(n);
    }
}

// Serves in this process until `done` says so or the time is up.
void ServeUntil(EndpointServer& server, const EndpointServer::Handler& handler,
                const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{server.ListeningFd(), POLLIN, 0};
        if (poll(&entry, 1, 20) > 0) server.ServePending(handler);
    }
}

TEST(CommandEndpoint, ServerInAnotherProcessAnswersAndCloses) {
    testing::IsolatedHome home;
    EXPECT_EQ(SendCommand("Kestrine", {protocol::WM_ENGINE_UPTIME, 0, 0}).status,
              SendStatus::NotRunning);

    Peer server(PeerCommand({"serve", "Kestrine", "123456"}));
    ASSERT_EQ(server.ReadLine(), "ready");
    struct Case {
        CommandRequest request;
        std::int64_t want;
    };
    const Case cases[] = {
        {{protocol::WM_ENGINE_UPTIME, 0, 0}, 123456},
        {{protocol::WM_ENGINE_COMMAND, 5, 9}, -4},
        {{protocol::WM_ENGINE_RELOAD, 0xFFFFFFFF, 0}, 4294967295},
    };
    for (const Case& c : cases) {
        SendResult result = SendCommand("Kestrine", c.request, 5s);
        EXPECT_EQ(result.status, SendStatus::Answered) << result.error;
        EXPECT_EQ(result.answer, c.want) << "message " << c.request.message;
    }
    EXPECT_EQ(SendCommand("Kestrine UI", {protocol::WM_RAISE_WINDOW, 0, 0}).status,
              SendStatus::NotRunning)
        << "the settings program's endpoint is another one";

    SendResult closed = SendCommand("Kestrine", {protocol::WM_CLOSE, 0, 0}, 5s);
    EXPECT_EQ(closed.status, SendStatus::Answered);
    EXPECT_EQ(server.Wait(), 0);
    struct stat info {};
    EXPECT_NE(lstat(EndpointPath("Kestrine").c_str(), &info), 0) << "socket removed at exit";
    EXPECT_EQ(SendCommand("Kestrine", {protocol::WM_ENGINE_UPTIME, 0, 0}).status,
              SendStatus::NotRunning);
}

TEST(CommandEndpoint, ServerInThisProcessClientInAnother) {
    testing::IsolatedHome home;
    InstanceLock lock = InstanceLock::Acquire("Kestrine UI");
    ASSERT_TRUE(lock.Held()) << lock.Error();
    EndpointServer server = EndpointServer::Listen(lock);

    std::vector<CommandRequest> seen;
    int nestedCalls = 0;
    auto handler = [&](const CommandRequest& request) -> std::int64_t {
        seen.push_back(request);
        // A nested event loop inside a handler must not serve the next client early.
        server.ServePending([&](const CommandRequest&) -> std::int64_t {
            ++nestedCalls;
            return 0;
        });
        return -77;
    };
    Peer client(PeerCommand({"send", "Kestrine UI", "32772", "1", "2", "5000"}));
    ServeUntil(server, handler, [&] { return !seen.empty(); });
    EXPECT_EQ(client.ReadLine(), "answered -77");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (CommandRequest{protocol::WM_RAISE_WINDOW, 1, 2}));
    EXPECT_EQ(nestedCalls, 0);
}

TEST(CommandEndpoint, RaiseRequestsBringTheirTokenAndThreeNumbersStillDo) {
    testing::IsolatedHome home;
    InstanceLock lock = InstanceLock::Acquire("Kestrine UI");
    ASSERT_TRUE(lock.Held()) << lock.Error();
    EndpointServer server = EndpointServer::Listen(lock);
    std::vector<CommandRequest> seen;
    auto handler = [&](const CommandRequest& request) -> std::int64_t {
        seen.push_back(request);
        return static_cast<std::int64_t>(seen.size());
    };
    const CommandRequest withToken = protocol::RaiseRequest(protocol::kXdgActivationToken, "t0k");
    std::vector<SendResult> results;
    std::thread client([&] {
        results.push_back(SendCommand("Kestrine UI", withToken, 5s));
        results.push_back(SendCommand("Kestrine UI", {protocol::WM_RAISE_WINDOW, 0, 0}, 5s));
        // The token may come after its header.
        int fd = ConnectRaw("Kestrine UI");
        const std::string header = RaiseHeader(3);
        send(fd, header.data(), header.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(100ms);
        send(fd, "abc", 3, MSG_NOSIGNAL);
        results.push_back(SendResult{
            AnswerBytesUntilClosed(fd, 5s) == 8 ? SendStatus::Answered : SendStatus::NoAnswer, 0,
            ""});
        close(fd);
    });
    ServeUntil(server, handler, [&] { return seen.size() == 3; });
    client.join();
    ASSERT_EQ(results.size(), 3u);
    for (const SendResult& result : results) EXPECT_EQ(result.status, SendStatus::Answered);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], withToken);
    EXPECT_EQ(seen[0].token, "t0k");
    EXPECT_EQ(seen[1], (CommandRequest{protocol::WM_RAISE_WINDOW, 0, 0}));
    EXPECT_EQ(seen[2].token, "abc");
}

TEST(CommandEndpoint, ListeningNeedsTheInstanceLock) {
    testing::IsolatedHome home;
    InstanceLock held = InstanceLock::Acquire("Kestrine");
    InstanceLock second = InstanceLock::Acquire("Kestrine");
    ASSERT_EQ(second.GetStatus(), InstanceLock::Status::AlreadyRunning);
    EXPECT_THROW(EndpointServer::Listen(second), PlatformError);
}

TEST(CommandEndpoint, SecondLockHolderIsRefused) {
    testing::IsolatedHome home;
    Peer first(PeerCommand({"hold", "Kestrine"}));
    ASSERT_EQ(first.ReadLine(), "acquired");
    {
        Peer second(PeerCommand({"hold", "Kestrine"}));
        EXPECT_EQ(second.ReadLine(), "running");
    }
    EXPECT_EQ(InstanceLock::Acquire("Kestrine").GetStatus(), InstanceLock::Status::AlreadyRunning);
    EXPECT_TRUE(InstanceLock::Acquire("Kestrine UI").Held()) << "each program has its own lock";

    first.CloseInput();
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_TRUE(InstanceLock::Acquire("Kestrine").Held()) << "the lock ends with its holder";
}

TEST(CommandEndpoint, ProgramsStartedByTheHolderDoNotKeepItsLock) {
    testing::IsolatedHome home;
    std::optional<InstanceLock> lock = InstanceLock::Acquire("Kestrine");
    ASSERT_TRUE(lock->Held());
    Peer child(PeerCommand({"hold", "Other"}));
    ASSERT_EQ(child.ReadLine(), "acquired");
    lock.reset();
    Peer next(PeerCommand({"hold", "Kestrine"}));
    EXPECT_EQ(next.ReadLine(), "acquired");
}

TEST(CommandEndpoint, MalformedAndSilentClientsGetNothingAndDoNotDisturb) {
    testing::IsolatedHome home;
    Peer server(PeerCommand({"serve", "Kestrine", "42"}));
    ASSERT_EQ(server.ReadLine(), "ready");

    int silent = ConnectRaw("Kestrine");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"nothing", ""},
        {"short frame", std::string("\x02\x80\x00\x00\x00", 5)},
        {"one byte short", std::string(11, '\0')},
        {"one byte long", std::string(13, '\0')},
        {"two frames", std::string(24, '\0')},
        {"token longer than allowed", RaiseHeader(protocol::kMaxTokenLength + 1) +
                                          std::string(protocol::kMaxTokenLength + 1, 'a')},
        {"token shorter than announced", RaiseHeader(5) + "abc"},
        {"token with a control byte", RaiseHeader(3) + "a\x01b"},
        {"token and a byte more", RaiseHeader(3) + "abcd"},
    };
    for (const Case& c : cases) {
        int fd = ConnectRaw("Kestrine");
        ASSERT_EQ(send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(c.bytes.size()));
        shutdown(fd, SHUT_WR);
        EXPECT_EQ(AnswerBytesUntilClosed(fd, 5s), 0) << c.name;
        close(fd);
    }
    EXPECT_EQ(AnswerBytesUntilClosed(silent, 5s), 0) << "a silent client is dropped";
    close(silent);

    // A client that stays silent while another one asks delays the answer, never blocks it.
    int stalling = ConnectRaw("Kestrine");
    auto start = std::chrono::steady_clock::now();
    SendResult result = SendCommand("Kestrine", {protocol::WM_ENGINE_UPTIME, 0, 0}, 5s);
    EXPECT_EQ(result.status, SendStatus::Answered);
    EXPECT_EQ(result.answer, 42);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    close(stalling);
    EXPECT_EQ(SendCommand("Kestrine", {protocol::WM_CLOSE, 0, 0}, 5s).status, SendStatus::Answered);
    EXPECT_EQ(server.Wait(), 0);
}

// A process holding `count` connections to the endpoint, each silent, one byte
// in, or trickling a byte every 100 ms; it says how many connects were refused.
pid_t SlowClients(const std::string& name, int count, int report) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    std::vector<int> fds;
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = EndpointPath(name);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ++refused;  // EAGAIN: the queue of the listening socket is full
            close(fd);
            continue;
        }
        if (i % 3 != 0) send(fd, "\x01", 1, MSG_NOSIGNAL);
        fds.push_back(fd);
    }
    char said = static_cast<char>(refused);
    if (write(report, &said, 1) != 1) _exit(1);
    for (int tick = 0; tick < 100; ++tick) {
        usleep(100000);
        for (std::size_t i = 0; i < fds.size(); i += 3) send(fds[i], "", 1, MSG_NOSIGNAL);
    }
    _exit(0);
}

TEST(CommandEndpoint, WellBehavedClientIsAnsweredPromptlyAmongHundredSlowOnes) {
    testing::IsolatedHome home;
    Peer server(PeerCommand({"serve", "Kestrine", "42"}));
    ASSERT_EQ(server.ReadLine(), "ready");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    std::vector<pid_t> slow;
    for (int i = 0; i < 25; ++i) slow.push_back(SlowClients("Kestrine", 4, report[1]));
    int refused = 0;
    for (std::size_t i = 0; i < slow.size(); ++i) {
        char said = 0;
        ASSERT_EQ(read(report[0], &said, 1), 1);
        refused += said;
    }
    EXPECT_EQ(refused, 0) << "every one of the 100 slow clients got connected";

    std::vector<double> took;
    for (int i = 0; i < 20; ++i) {
        auto start = std::chrono::steady_clock::now();
        SendResult result = SendCommand("Kestrine", {protocol::WM_ENGINE_UPTIME, 0, 0}, 30s);
        took.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        ASSERT_EQ(result.status, SendStatus::Answered);
        EXPECT_EQ(result.answer, 42);
    }
    std::sort(took.begin(), took.end());
    std::printf("request among 100 slow clients: median %.2f ms, slowest %.2f ms\n", took[10],
                took.back());
    EXPECT_LT(took[10], 50.0) << "median in ms";
    EXPECT_LT(took.back(), 250.0) << "slowest in ms";

    for (pid_t pid : slow) kill(pid, SIGKILL);
    for (pid_t pid : slow) waitpid(pid, nullptr, 0);
    close(report[0]);
    close(report[1]);
    EXPECT_EQ(SendCommand("Kestrine", {protocol::WM_CLOSE, 0, 0}, 5s).status, SendStatus::Answered);
    EXPECT_EQ(server.Wait(), 0);
}

TEST(CommandEndpoint, OneClientHoldsOnlyItsShareOfConnections) {
    testing::IsolatedHome home;
    Peer server(PeerCommand({"serve", "Kestrine", "42"}));
    ASSERT_EQ(server.ReadLine(), "ready");
    const int many = EndpointServer::kMaxConnectionsPerClient + 4;
    std::vector<int> fds;
    for (int i = 0; i < many; ++i) fds.push_back(ConnectRaw("Kestrine"));
    // The server closes the ones beyond the share at once, the rest at their deadline.
    std::this_thread::sleep_for(200ms);
    std::string closed;
    for (int fd : fds) {
        pollfd entry{fd, POLLIN, 0};
        closed += poll(&entry, 1, 0) == 1 ? 'x' : '-';
    }
    EXPECT_EQ(closed, std::string(EndpointServer::kMaxConnectionsPerClient, '-') + "xxxx");
    auto start = std::chrono::steady_clock::now();
    for (int fd : fds) EXPECT_EQ(AnswerBytesUntilClosed(fd, 5s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              EndpointServer::kDefaultRequestTimeout + 1s);
    for (int fd : fds) close(fd);
    // Its own next request is served again.
    EXPECT_EQ(SendCommand("Kestrine", {protocol::WM_ENGINE_UPTIME, 0, 0}, 5s).answer, 42);
    SendCommand("Kestrine", {protocol::WM_CLOSE, 0, 0}, 5s);
    EXPECT_EQ(server.Wait(), 0);
}

TEST(CommandEndpoint, StaleSocketOfACrashedServerIsReplaced) {
    testing::IsolatedHome home;
    {
        Peer crashed(PeerCommand({"serve", "Kestrine", "1"}));
        ASSERT_EQ(crashed.ReadLine(), "ready");
        crashed.Kill(SIGKILL);
        EXPECT_EQ(crashed.Wait(), -SIGKILL);
    }
    struct stat info {};
    ASSERT_EQ(lstat(EndpointPath("Kestrine").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode)) << "the crash left its socket behind";
    EXPECT_EQ(SendCommand("Kestrine", {protocol::WM_ENGINE_UPTIME, 0, 0}).status,
              SendStatus::NotRunning);

    Peer server(PeerCommand({"serve", "Kestrine", "2"}));
    ASSERT_EQ(server.ReadLine(), "ready");
    SendResult result = SendCommand("Kestrine", {protocol::WM_ENGINE_UPTIME, 0, 0}, 5s);
    EXPECT_EQ(result.status, SendStatus::Answered);
    EXPECT_EQ(result.answer, 2);
    SendCommand("Kestrine", {protocol::WM_CLOSE, 0, 0}, 5s);
}

TEST(CommandEndpoint, StoppedServerTimesTheClientOut) {
    testing::IsolatedHome home;
    Peer server(PeerCommand({"serve", "Kestrine", "3"}));
    ASSERT_EQ(server.ReadLine(), "ready");
    server.Kill(SIGSTOP);
    auto start = std::chrono::steady_clock::now();
    SendResult result = SendCommand("Kestrine", {protocol::WM_ENGINE_UPTIME, 0, 0}, 300ms);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, SendStatus::TimedOut);
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 2s);
    server.Kill(SIGCONT);
    SendResult after = SendCommand("Kestrine", {protocol::WM_ENGINE_UPTIME, 0, 0}, 5s);
    EXPECT_EQ(after.status, SendStatus::Answered) << "the server goes on after the client gave up";
    SendCommand("Kestrine", {protocol::WM_CLOSE, 0, 0}, 5s);
}

TEST(CommandEndpoint, OtherUsersAreRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    testing::IsolatedHome home;
    InstanceLock lock = InstanceLock::Acquire("Kestrine");
    ASSERT_TRUE(lock.Held());
    EndpointServer server = EndpointServer::Listen(lock);
    // Open the way to the socket, so that only the peer check stands between.
    for (const std::string& folder : {home.Root(), home.Runtime(), home.Runtime() + "/kestrine"}) {
        chmod(folder.c_str(), 0755);
    }
    chmod(server.Path().c_str(), 0777);

    pid_t stranger = fork();
    ASSERT_GE(stranger, 0);
    if (stranger == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, server.Path().c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(11);
        auto frame = protocol::EncodeRequest({protocol::WM_CLOSE, 0, 0});
        // The server may drop the connection before the frame is even sent.
        if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != 12) _exit(0);
        char answer[8];
        _exit(recv(fd, answer, sizeof answer, 0) > 0 ? 13 : 0);  // closed or reset
    }
    int calls = 0;
    int status = 0;
    ServeUntil(
        server, [&](const CommandRequest&) -> std::int64_t { return ++calls; },
        [&] { return waitpid(stranger, &status, WNOHANG) == stranger; });
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no setuid, 11: no connect, 13: got an answer";
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kestrine::platform
