#include "platform/command_endpoint.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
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
    while (have < size) {
        ssize_t n = recv(fd, out + have, size - have, MSG_DONTWAIT);
        if (n > 0) {
            have += static_cast<std::size_t>(n);
        } else if (n == 0 || errno == ECONNRESET) {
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
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == geteuid();
}

}  // namespace

EndpointServer::EndpointServer(int fd, std::string path, std::chrono::milliseconds requestTimeout)
    : fd_(fd), path_(std::move(path)), requestTimeout_(requestTimeout) {
    struct stat info {};
    if (stat(path_.c_str(), &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
}

EndpointServer::EndpointServer(EndpointServer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      requestTimeout_(other.requestTimeout_),
      device_(other.device_),
      inode_(other.inode_),
      serving_(false) {
    other.path_.clear();
}

EndpointServer& EndpointServer::operator=(EndpointServer&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::exchange(other.path_, std::string());
        requestTimeout_ = other.requestTimeout_;
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

EndpointServer::~EndpointServer() {
    Close();
}

void EndpointServer::Close() {
    if (fd_ < 0) return;
    close(std::exchange(fd_, -1));
    // A later instance may already have bound a socket of its own at this path.
    struct stat info {};
    if (!path_.empty() && lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ &&
        info.st_ino == inode_) {
        unlink(path_.c_str());
    }
}

EndpointServer EndpointServer::Listen(const InstanceLock& lock,
                                      std::chrono::milliseconds requestTimeout) {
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
    struct stat info {};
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
    if (listen(fd.Get(), 32) != 0) {
        int error = errno;
        unlink(path.c_str());
        ThrowSystemError("cannot listen on \"" + path + "\"", error);
    }
    return EndpointServer(fd.Release(), std::move(path), requestTimeout);
}

void EndpointServer::ServePending(const Handler& handler) {
    if (serving_ || fd_ < 0) return;
    serving_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{serving_};

    for (int served = 0; served < kMaxClientsPerCall;) {
        int client = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // nothing waits (EAGAIN), or the system is out of descriptors
        }
        ++served;
        ServeOne(client, handler);
    }
}

void EndpointServer::ServeOne(int client, const Handler& handler) {
    UniqueFd connection(client);
    if (!PeerIsThisUser(connection.Get())) return;

    auto deadline = Clock::now() + requestTimeout_;
    std::array<std::uint8_t, protocol::kRequestSize> frame{};
    if (ReadExactly(connection.Get(), frame.data(), frame.size(), deadline) != Transfer::Done) {
        return;
    }
    // One request per connection: anything after it makes the frame malformed.
    std::uint8_t extra = 0;
    if (recv(connection.Get(), &extra, 1, MSG_DONTWAIT | MSG_PEEK) > 0) return;
    std::optional<protocol::CommandRequest> request = protocol::DecodeRequest(frame);
    if (!request) return;

    std::int64_t answer = handler(*request);
    auto reply = protocol::EncodeAnswer(answer);
    // The client may have given up meanwhile; that is its business.
    WriteExactly(connection.Get(), reply.data(), reply.size(), Clock::now() + requestTimeout_);
}

SendResult SendCommand(const std::string& name, const protocol::CommandRequest& request,
                       std::chrono::milliseconds timeout) {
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
    if (!PeerIsThisUser(fd.Get())) {
        return failed("the endpoint \"" + path + "\" belongs to another user");
    }

    // What ends the call when a transfer stops short; nothing when it went through.
    auto shortOf = [&](Transfer transfer, const char* doing) -> std::optional<SendResult> {
        switch (transfer) {
            case Transfer::Done:
                return std::nullopt;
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
