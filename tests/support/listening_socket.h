// A Unix socket listening where a compositor's would be, for tests of what
// finds or asks it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace kestrine::testing {

// Its descriptor, or -1 (with nothing left open) when `path` cannot be bound
// or listened on; `backlog` as listen() takes it.
inline int ListenAt(const std::string& path, int backlog) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof a.sun_path) {
        if (fd >= 0) close(fd);
        return -1;
    }
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace kestrine::testing
