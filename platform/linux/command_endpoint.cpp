#include "platform/command_endpoint.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "common/unique_fd.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace kestrine::platform {
namespace {

using Clock = std::chrono::steady_clock;

enum class Wait { Ready, TimedOut };

// Waits until `fd` has one of `events` or the deadline passes; errors and
// hang-ups count as ready, so that the next call on the socket reports them.
Wait WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Rounded up, because 0.4 ms cut to 0 would make poll return at once and report a timeout
        // before the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) left = std::chrono::milliseconds{0};
        pollfd entry{fd, events, 0};
        int n = poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        if (n > 0) return Wait::Ready;
        if (n == 0) return Wait::TimedOut;
        if (errno != EINTR) return Wait::Ready;
    }
}

enum class Transfer { Done, Closed, TimedOut, Failed };

// Reads exactly `size` bytes from a non-blocking socket before the deadline.
Transfer ReadExactly(int fd, std::uint8_t* out, std::size_t size, Clock::time_point deadline) {
    std::size_t have = 0;
    // The deadline matters only when the socket has nothing to give; bytes already there are still
    // taken after it.
    while (have < size) {
        ssize_t n = recv(fd, out + have, size - have, MSG_DONTWAIT);
        if (n > 0) {
            have += static_cast<std::size_t>(n);
        } else if (n == 0 || errno == ECONNRESET) {
            // recv gives 0 once the peer has closed, so the missing bytes will not come.
            return Transfer::Closed;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (WaitFor(fd, POLLIN, deadline) == Wait::TimedOut) return Transfer::TimedOut;
        } else if (errno != EINTR) {
            return Transfer::Failed;
        }
    }
    return Transfer::Done;
}

Transfer WriteExactly(int fd, const std::uint8_t* data, std::size_t size,
                      Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL turns the signal for a closed peer into EPIPE, which is reported below as
        // Closed.
        ssize_t n = send(fd, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (WaitFor(fd, POLLOUT, deadline) == Wait::TimedOut) return Transfer::TimedOut;
        } else if (errno == EPIPE || errno == ECONNRESET) {
            return Transfer::Closed;
        } else if (errno != EINTR) {
            return Transfer::Failed;
        }
    }
    return Transfer::Done;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path needs room for its closing NUL, so one exactly as long as sun_path is refused
    // rather than cut short.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The kernel supplies these credentials, not the peer. The effective user is compared, and pid is
// written only on success.
bool PeerIsThisUser(int fd, pid_t* pid) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
        peer.uid != geteuid()) {
        return false;
    }
    *pid = peer.pid;
    return true;
}

bool Watch(int pollFd, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    // The descriptor comes back with the event and is how ServePending tells the listener, the
    // timer and the clients apart.
    event.data.fd = fd;
    return epoll_ctl(pollFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

EndpointServer::EndpointServer(int listenFd, int pollFd, int timerFd, std::string path,
                               std::chrono::milliseconds requestTimeout)
    : listenFd_(listenFd),
      pollFd_(pollFd),
      timerFd_(timerFd),
      path_(std::move(path)),
      requestTimeout_(requestTimeout) {
    // Remembers which file the socket is, so that Close can tell it from one bound later at the
    // same path. The socket must therefore be bound before the constructor runs.
    struct stat info {};
    if (stat(path_.c_str(), &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
}

// Takes over the descriptors and leaves -1 behind, so that Close on the moved-from server has
// nothing to close or unlink.
EndpointServer::EndpointServer(EndpointServer&& other) noexcept
    : listenFd_(std::exchange(other.listenFd_, -1)),
      pollFd_(std::exchange(other.pollFd_, -1)),
      timerFd_(std::exchange(other.timerFd_, -1)),
      path_(std::move(other.path_)),
      requestTimeout_(other.requestTimeout_),
      device_(other.device_),
      inode_(other.inode_),
      clients_(std::move(other.clients_)),
      requests_(std::move(other.requests_)),
      serving_(false) {
    other.path_.clear();
    other.clients_.clear();
    other.requests_.clear();
}

EndpointServer& EndpointServer::operator=(EndpointServer&& other) noexcept {
    if (this != &other) {
        // What this server held must go first, its socket file included; overwriting the numbers
        // would leak the descriptors.
        Close();
        listenFd_ = std::exchange(other.listenFd_, -1);
        pollFd_ = std::exchange(other.pollFd_, -1);
        timerFd_ = std::exchange(other.timerFd_, -1);
        path_ = std::exchange(other.path_, std::string());
        requestTimeout_ = other.requestTimeout_;
        device_ = other.device_;
        inode_ = other.inode_;
        clients_ = std::exchange(other.clients_, {});
        requests_ = std::exchange(other.requests_, {});
    }
    return *this;
}

EndpointServer::~EndpointServer() {
    Close();
}

void EndpointServer::Close() {
    for (const Client& client : clients_) close(client.fd);
    clients_.clear();
    for (const Request& request : requests_) close(request.fd);
    requests_.clear();
    for (int* fd : {&timerFd_, &pollFd_}) {
        if (*fd >= 0) close(std::exchange(*fd, -1));
    }
    // A closed or moved-from server stops here, so calling Close again does nothing.
    if (listenFd_ < 0) return;
    close(std::exchange(listenFd_, -1));
    // A later instance may already have bound a socket of its own at this path.
    struct stat info {};
    if (!path_.empty() && lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ &&
        info.st_ino == inode_) {
        unlink(path_.c_str());
    }
}

EndpointServer EndpointServer::Listen(const InstanceLock& lock,
                                      std::chrono::milliseconds requestTimeout) {
    // The lock is what permits removing a socket file found at the path below: while it is held,
    // that file is taken for a leftover.
    if (!lock.Held()) {
        throw PlatformError("the endpoint \"" + lock.Name() + "\" needs its instance lock");
    }
    std::string path = RuntimeFolder() + lock.Name();
    sockaddr_un address{};
    if (!FillAddress(path, address)) {
        throw PlatformError("cannot listen on \"" + path + "\": the path is too long");
    }

    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) ThrowSystemError("cannot create a socket", errno);
    UniqueFd pollFd(epoll_create1(EPOLL_CLOEXEC));
    if (!pollFd.Valid()) ThrowSystemError("cannot create an epoll set", errno);
    UniqueFd timerFd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!timerFd.Valid()) ThrowSystemError("cannot create a timer", errno);
    struct stat info {};
    // bind fails when the path exists, even if nobody listens there, so a leftover must go first.
    // lstat looks at a symbolic link itself, not at its target.
    if (lstat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            throw PlatformError("cannot listen on \"" + path + "\": a folder is in the way");
        }
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            ThrowSystemError("cannot remove the stale endpoint \"" + path + "\"", errno);
        }
    }
    if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ThrowSystemError("cannot listen on \"" + path + "\"", errno);
    }
    // Connections are taken as soon as they come, so the queue only evens out bursts.
    if (listen(fd.Get(), SOMAXCONN) != 0 || !Watch(pollFd.Get(), fd.Get()) ||
        !Watch(pollFd.Get(), timerFd.Get())) {
        // unlink may change errno, so the cause is kept before the cleanup.
        int error = errno;
        unlink(path.c_str());
        ThrowSystemError("cannot listen on \"" + path + "\"", error);
    }
    // From here the server owns the descriptors; until now each UniqueFd closed its own on a
    // throw.
    return EndpointServer(fd.Release(), pollFd.Release(), timerFd.Release(), std::move(path),
                          requestTimeout);
}

// The handler may call this again. Such a nested call still accepts, reads and drops clients, but
// leaves the queued requests to the outer call, so handlers do not overlap and requests are
// handled in the order they became complete.
void EndpointServer::ServePending(const Handler& handler) {
    if (pollFd_ < 0) return;
    std::uint64_t expirations = 0;
    // An expired timer stays readable until it is read; without this the epoll set would keep
    // waking whoever waits on it.
    while (read(timerFd_, &expirations, sizeof expirations) > 0) {
    }
    std::array<epoll_event, 64> events{};
    // With a timeout of 0 this only collects what is ready. On failure count is -1 and the loop is
    // skipped.
    int count = epoll_wait(pollFd_, events.data(), static_cast<int>(events.size()), 0);
    for (int i = 0; i < count; ++i) {
        int fd = events[static_cast<std::size_t>(i)].data.fd;
        if (fd == listenFd_) {
            AcceptWaiting();
        } else if (fd != timerFd_) {
            ReadClient(fd);
        }
    }
    DropExpired();

    if (!serving_) {
        serving_ = true;
        // A destructor does this so that serving_ is cleared and the timer set even when the
        // handler throws.
        struct Reset {
            EndpointServer& server;
            ~Reset() {
                server.serving_ = false;
                server.ArmTimer();
            }
        } reset{*this};
        for (int served = 0; served < kMaxClientsPerCall && !requests_.empty(); ++served) {
            // The request is copied and popped before the handler runs, since a nested call may
            // append to requests_. The UniqueFd closes the connection even if the handler throws.
            Request next = requests_.front();
            requests_.pop_front();
            UniqueFd connection(next.fd);
            std::int64_t answer = handler(next.request);
            auto reply = protocol::EncodeAnswer(answer);
            // Eight bytes always fit an empty socket buffer; a client that gave up
            // meanwhile is its own business.
            [[maybe_unused]] ssize_t sent =
                send(connection.Get(), reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        return;
    }
    ArmTimer();
}

void EndpointServer::AcceptWaiting() {
    // Bounded, so a flood of connections leaves time for the rest; more stay readable.
    for (int accepted = 0; accepted < 64; ++accepted) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // nothing waits (EAGAIN), or the system is out of descriptors
        }
        UniqueFd connection(fd);
        pid_t pid = 0;
        if (!PeerIsThisUser(fd, &pid)) continue;
        // The count per process covers connections still sending; the overall limit also includes
        // complete requests that wait. Going on to the next connection closes this one through its
        // UniqueFd.
        auto same = std::count_if(clients_.begin(), clients_.end(),
                                  [pid](const Client& c) { return c.pid == pid; });
        if (same >= kMaxConnectionsPerClient ||
            clients_.size() + requests_.size() >= std::size_t{kMaxConnections}) {
            continue;
        }
        if (!Watch(pollFd_, fd)) continue;
        Client client;
        client.fd = connection.Release();
        client.pid = pid;
        client.deadline = Clock::now() + requestTimeout_;
        clients_.push_back(client);
        // Most clients send their frame with the connect; it is read at once.
        ReadClient(client.fd);
    }
}

void EndpointServer::ReadClient(int fd) {
    auto found = std::find_if(clients_.begin(), clients_.end(),
                              [fd](const Client& c) { return c.fd == fd; });
    if (found == clients_.end()) return;
    std::size_t at = static_cast<std::size_t>(found - clients_.begin());
    Client& client = clients_[at];
    while (client.have < client.need) {
        ssize_t n =
            recv(fd, client.frame.data() + client.have, client.need - client.have, MSG_DONTWAIT);
        if (n > 0) {
            client.have += static_cast<std::size_t>(n);
            if (client.have == protocol::kRequestSize) {
                // The header tells whether a token follows, and how long it is.
                const std::optional<std::size_t> size =
                    protocol::RequestSize(std::span(client.frame).first<protocol::kRequestSize>());
                if (!size) {
                    DropClient(at);
                    return;
                }
                client.need = *size;
            }
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;  // the rest comes later
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            DropClient(at);  // closed short of a frame, or failed
            return;
        }
    }
    // One request per connection: anything after it makes the frame malformed.
    std::uint8_t extra = 0;
    std::optional<protocol::CommandRequest> request =
        protocol::DecodeRequest(std::span(client.frame).first(client.need));
    if (recv(fd, &extra, 1, MSG_DONTWAIT | MSG_PEEK) > 0 || !request) {
        DropClient(at);
        return;
    }
    epoll_ctl(pollFd_, EPOLL_CTL_DEL, fd, nullptr);
    requests_.push_back(Request{fd, *request});
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(at));
}

void EndpointServer::DropClient(std::size_t at) {
    epoll_ctl(pollFd_, EPOLL_CTL_DEL, clients_[at].fd, nullptr);
    close(clients_[at].fd);
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(at));
}

void EndpointServer::DropExpired() {
    auto now = Clock::now();
    // Walks backwards, because DropClient erases an entry and shifts those behind it.
    for (std::size_t at = clients_.size(); at-- > 0;) {
        if (clients_[at].deadline <= now) DropClient(at);
    }
}

// Sets the timer for the nearest reason to be called again: waiting requests first, else the
// earliest client deadline. With neither, the zeroed value disarms it.
void EndpointServer::ArmTimer() {
    if (timerFd_ < 0) return;
    itimerspec when{};
    if (!requests_.empty()) {
        when.it_value.tv_nsec = 1;  // at once: the waiting requests keep the set readable
    } else if (!clients_.empty()) {
        auto first = std::min_element(
                         clients_.begin(), clients_.end(),
                         [](const Client& a, const Client& b) { return a.deadline < b.deadline; })
                         ->deadline;
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(first - Clock::now());
        // A deadline already passed becomes 1 ns, as zero would disarm the timer and a negative
        // value is refused.
        if (left.count() < 1) left = std::chrono::nanoseconds{1};
        // With 1.5 s left, 1,500,000,000 ns splits into tv_sec 1 and tv_nsec 500,000,000; tv_nsec
        // must stay below one second.
        when.it_value.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
    }
    timerfd_settime(timerFd_, 0, &when, nullptr);
}

SendResult SendCommand(const std::string& name, const protocol::CommandRequest& request,
                       std::chrono::milliseconds timeout) {
    // The steps share one deadline, so a slow connect leaves less time for the answer.
    auto deadline = Clock::now() + timeout;
    auto failed = [](std::string error) {
        return SendResult{SendStatus::Failed, 0, std::move(error)};
    };
    std::string path;
    try {
        path = RuntimeFolder() + name;
    } catch (const PlatformError& e) {
        return failed(e.what());
    }
    sockaddr_un address{};
    if (!FillAddress(path, address)) return failed("the path \"" + path + "\" is too long");

    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return failed(std::string("cannot create a socket: ") + std::strerror(errno));

    for (;;) {
        if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        int error = errno;
        // No socket file, or one nobody listens on, means that no server runs. That is a normal
        // outcome and carries no error text.
        if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR) {
            return SendResult{SendStatus::NotRunning, 0, ""};
        }
        if (error == EINTR) continue;
        if (error == EAGAIN) {  // the server's queue is full: it is busy, not gone
            if (Clock::now() >= deadline) return SendResult{SendStatus::TimedOut, 0, ""};
            std::this_thread::sleep_for(std::chrono::milliseconds{5});
            continue;
        }
        return failed("cannot connect to \"" + path + "\": " + std::strerror(error));
    }
    pid_t server = 0;
    // Checked before anything is sent, so a process of another user at this path receives no
    // request.
    if (!PeerIsThisUser(fd.Get(), &server)) {
        return failed("the endpoint \"" + path + "\" belongs to another user");
    }

    // What ends the call when a transfer stops short; nothing when it went through.
    auto shortOf = [&](Transfer transfer, const char* doing) -> std::optional<SendResult> {
        switch (transfer) {
            case Transfer::Done:
                return std::nullopt;
            // The server closes without answering when it turns a client away, so this is kept
            // apart from a failed call.
            case Transfer::Closed:
                return SendResult{SendStatus::NoAnswer, 0, ""};
            case Transfer::TimedOut:
                return SendResult{SendStatus::TimedOut, 0, ""};
            case Transfer::Failed:
                break;
        }
        return failed(std::string("cannot ") + doing + " \"" + path +
                      "\": " + std::strerror(errno));
    };
    auto frame = protocol::EncodeRequest(request);
    if (auto stop =
            shortOf(WriteExactly(fd.Get(), frame.data(), frame.size(), deadline), "send to")) {
        return *stop;
    }
    std::array<std::uint8_t, protocol::kAnswerSize> reply{};
    if (auto stop =
            shortOf(ReadExactly(fd.Get(), reply.data(), reply.size(), deadline), "receive from")) {
        return *stop;
    }
    return SendResult{SendStatus::Answered, *protocol::DecodeAnswer(reply), ""};
}

}  // namespace kestrine::platform
