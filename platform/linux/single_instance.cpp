#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/error.h"
#include "platform/paths.h"

namespace kestrine::platform {

InstanceLock::InstanceLock(Status status, std::string name, int fd, std::string error)
    : status_(status), name_(std::move(name)), fd_(fd), error_(std::move(error)) {}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : status_(other.status_),
      name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      error_(std::move(other.error_)) {
    other.status_ = Status::Failed;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        status_ = std::exchange(other.status_, Status::Failed);
        name_ = std::move(other.name_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::move(other.error_);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    // Closing the only descriptor releases the lock; the file stays, so that no
    // second process can lock a fresh file while a third still holds the old one.
    if (fd_ >= 0) close(fd_);
}

InstanceLock InstanceLock::Acquire(const std::string& name) {
    std::string path;
    try {
        path = RuntimeFolder() + name + ".lock";
    } catch (const PlatformError& e) {
        return InstanceLock(Status::Failed, name, -1, e.what());
    }
    // O_CLOEXEC: a program started from here must not keep holding our lock.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return InstanceLock(Status::Failed, name, -1,
                            "cannot open \"" + path + "\": " + std::strerror(errno));
    }
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return InstanceLock(Status::AlreadyRunning, name, -1, "");
        return InstanceLock(Status::Failed, name, -1,
                            "cannot lock \"" + path + "\": " + std::strerror(error));
    }
    return InstanceLock(Status::Acquired, name, fd, "");
}

}  // namespace kestrine::platform
