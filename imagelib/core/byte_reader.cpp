#include "core/byte_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/checked.h"

namespace rastrel {
namespace {

// Files larger than this are not pictures this library can hold anyway.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{2} << 30;

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

template <class Bytes>
Bytes ReadFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer, perhaps for
    // ever; a regular file reads the same either way.
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) throw FileOpenError(path, std::strerror(errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) throw FileOpenError(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw FileOpenError(path, "Not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
        throw FileOpenError(path, "File too large");
    }
    Bytes data(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(f.fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileOpenError(path, std::strerror(errno));
        }
        if (n == 0) break;  // file shrank while reading
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    return data;
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    return ReadFile<std::vector<std::uint8_t>>(path);
}

FileBytes ReadFileToDecode(const std::string& path) {
    return ReadFile<FileBytes>(path);
}

void ByteReader::read(void* dest, std::size_t n) {
    need(n);
    if (n != 0) std::memcpy(dest, data_.data() + pos_, n);
    pos_ += n;
}

}  // namespace rastrel
