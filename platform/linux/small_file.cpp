/*
 * Reads a file chunk by chunk until its end or the limit, then cuts the excess, since the last
 * chunk may overshoot.
 */
#include "linux/small_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/unique_fd.h"

namespace kestrine::platform {

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid()) return std::nullopt;
    std::string text;
    char chunk[4096];
    while (text.size() < limit) {
        ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        // A signal came before any data did, so the read is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    if (text.size() > limit) text.resize(limit);
    return text;
}

}  // namespace kestrine::platform
