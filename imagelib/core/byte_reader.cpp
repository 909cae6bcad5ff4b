#include "core/byte_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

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

// The open file and its size; the descriptor belongs to the caller.
std::uint64_t OpenPicture(const std::string& path, Fd& f) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer, perhaps for
    // ever; a regular file reads the same either way.
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (f.fd < 0) throw FileOpenError(path, std::strerror(errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) throw FileOpenError(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw FileOpenError(path, "Not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
        throw FileOpenError(path, "File too large");
    }
    return static_cast<std::uint64_t>(st.st_size);
}

template <class Bytes>
Bytes ReadFile(const std::string& path) {
    Fd f{-1};
    Bytes data(static_cast<std::size_t>(OpenPicture(path, f)));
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

PictureFile::PictureFile(const std::string& path) : path_(path) {
    Fd f{-1};
    size_ = OpenPicture(path, f);
    fd_ = f.fd;
    f.fd = -1;
}

PictureFile::~PictureFile() {
    if (fd_ >= 0) ::close(fd_);
}

void PictureFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> dest) const {
    std::size_t done = 0;
    while (done < dest.size()) {
        if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            throw ReadError();
        }
        const ssize_t n =
            ::pread(fd_, dest.data() + done, dest.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileOpenError(path_, std::strerror(errno));
        }
        if (n == 0) throw ReadError();  // cut while read
        done += static_cast<std::size_t>(n);
    }
}

void ByteReader::read(void* dest, std::size_t n) {
    need(n);
    if (n != 0) std::memcpy(dest, data_.data() + pos_, n);
    pos_ += n;
}

}  // namespace rastrel
