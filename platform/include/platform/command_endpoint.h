// The socket through which one program sends another a request and waits for
// the answer, as a synchronous window message would. Frames: common/command_protocol.h.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/command_protocol.h"
#include "platform/single_instance.h"

namespace kestrine::platform {

// Listens on kestrine/<name> in the runtime folder; only the user's own
// processes are served. Each connection is read as its bytes arrive, so no
// client can hold the caller; requests are handled on the thread that calls
// ServePending, one at a time, each answered when its handler returns.
//
// With Qt: a QSocketNotifier(ListeningFd(), QSocketNotifier::Read) whose
// activated signal calls ServePending(handler).
class EndpointServer {
  public:
    using Handler = std::function<std::int64_t(const protocol::CommandRequest&)>;

    // Time a connected client has to deliver its request before it is dropped.
    static constexpr std::chrono::milliseconds kDefaultRequestTimeout{500};
    // Requests handled by one ServePending call, so a stream of them cannot starve the caller.
    static constexpr int kMaxClientsPerCall = 16;
    // Connections one client process may hold open at once, and all clients together;
    // a connection beyond them is closed at once.
    static constexpr int kMaxConnectionsPerClient = 8;
    static constexpr int kMaxConnections = 256;

    // Binds the endpoint named as the lock. Holding the lock proves that any
    // socket left at that path belongs to a process that has ended, so it is
    // replaced. Throws PlatformError (also when `lock` is not held).
    static EndpointServer Listen(const InstanceLock& lock,
                                 std::chrono::milliseconds requestTimeout = kDefaultRequestTimeout);

    EndpointServer(EndpointServer&& other) noexcept;
    EndpointServer& operator=(EndpointServer&& other) noexcept;
    EndpointServer(const EndpointServer&) = delete;
    EndpointServer& operator=(const EndpointServer&) = delete;
    // Closes the socket and its connections and removes its path if it is still this server's.
    ~EndpointServer();

    // Readable while there is anything to do: a client waiting to be accepted,
    // bytes of a connected one, a deadline passed, a request waiting for its
    // handling. Never blocks.
    int ListeningFd() const { return pollFd_; }
    const std::string& Path() const { return path_; }

    // Accepts waiting clients, reads what their connections hold, drops those
    // past their deadline, then handles the complete requests and returns. A
    // client of another user, one that sends a short or malformed frame, or one
    // that stays silent past the request timeout is closed without an answer.
    // A call made from inside a handler (a nested event loop) only reads; the
    // requests are handled when the outer call goes on. Never throws but what
    // `handler` throws.
    void ServePending(const Handler& handler);

  private:
    struct Client {
        int fd = -1;
        pid_t pid = 0;
        std::chrono::steady_clock::time_point deadline;
        std::array<std::uint8_t, protocol::kMaxRequestSize> frame{};
        std::size_t have = 0;
        std::size_t need = protocol::kRequestSize;  // the whole request, once its header is in
    };
    struct Request {
        int fd = -1;
        protocol::CommandRequest request;
    };

    EndpointServer(int listenFd, int pollFd, int timerFd, std::string path,
                   std::chrono::milliseconds requestTimeout);
    void AcceptWaiting();
    void ReadClient(int fd);
    void DropClient(std::size_t at);
    void DropExpired();
    void ArmTimer();
    void Close();

    int listenFd_ = -1;
    int pollFd_ = -1;   // epoll set of the socket, the connections and the timer
    int timerFd_ = -1;  // fires at the earliest deadline, or at once while requests wait
    std::string path_;
    std::chrono::milliseconds requestTimeout_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::vector<Client> clients_;
    std::deque<Request> requests_;
    bool serving_ = false;
};

enum class SendStatus {
    Answered,    // `answer` holds the result
    NotRunning,  // no endpoint listens under that name
    NoAnswer,    // the peer closed without answering (it refused or dropped the request)
    TimedOut,    // no answer within the timeout
    Failed,      // anything else; `error` says what
};

struct SendResult {
    SendStatus status = SendStatus::Failed;
    std::int64_t answer = 0;
    std::string error;
};

// A wallpaper change may run inside the handler, so the default is generous;
// it still keeps a stopped peer from hanging the caller.
inline constexpr std::chrono::milliseconds kDefaultSendTimeout{30000};

// Sends one request to the endpoint `name` ("Kestrine", "Kestrine UI") and waits
// for its answer. Never throws. An endpoint run by another user is refused (Failed).
SendResult SendCommand(const std::string& name, const protocol::CommandRequest& request,
                       std::chrono::milliseconds timeout = kDefaultSendTimeout);

}  // namespace kestrine::platform
