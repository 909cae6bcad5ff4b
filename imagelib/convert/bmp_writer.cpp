#include "convert/bmp_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"

namespace rastrel {
namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

[[noreturn]] void CreateFailed(const std::string& path, int error) {
    throw Error("EFCreateError", "Cannot create file \"" + path + "\". " + std::strerror(error));
}

// The whole of `iov`, resuming after short writes.
bool WriteAll(int fd, std::vector<iovec>& iov) {
    std::size_t first = 0;
    while (first < iov.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
        ssize_t n = ::writev(fd, iov.data() + first, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        while (first < iov.size() && static_cast<std::size_t>(n) >= iov[first].iov_len) {
            n -= static_cast<ssize_t>(iov[first].iov_len);
            ++first;
        }
        if (first < iov.size()) {
            iov[first].iov_base = static_cast<std::uint8_t*>(iov[first].iov_base) + n;
            iov[first].iov_len -= static_cast<std::size_t>(n);
        }
    }
    return true;
}

// The 54-byte file and information headers.
void MakeHeader(const Bitmap& bitmap, std::uint8_t (&header)[54]) {
    const int bits = BitsPerPixel(bitmap.format());
    if (bits != 24 && bits != 32) {
        throw Error("EInvalidGraphic", "Only 24- and 32-bit bitmaps are written as BMP files");
    }
    const auto rowBytes = static_cast<std::uint32_t>(bitmap.stride());
    const std::uint32_t imageBytes = rowBytes * bitmap.height();  // below the 1 GiB bitmap limit
    std::fill(std::begin(header), std::end(header), std::uint8_t{0});
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, 54 + imageBytes);
    Put32(header + 10, 54);
    Put32(header + 14, 40);
    Put32(header + 18, bitmap.width());
    Put32(header + 22, bitmap.height());  // positive: rows bottom-up
    Put16(header + 26, 1);
    Put16(header + 28, static_cast<std::uint16_t>(bits));
    Put32(header + 34, imageBytes);
}

// "<path>.tmp<pid>-<n>": whoever finds one left by a process that no longer runs
// knows it may go.
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

// The folder of `path` as open() takes it: "." for a bare file name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file to write, opened; open applies the umask as for any new file. It is an
// unnamed file in the target's folder, so that a process killed while writing
// leaves nothing behind; `temp` stays empty then. File systems without unnamed
// files get a fresh name beside the target, in `temp`.
int CreateTemp(const std::string& path, std::string& temp) {
    temp.clear();
    // The rename would put a file where a named pipe or a device was (and as
    // root in /dev, in place of the device); such targets are refused.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throw Error("EFCreateError", "Cannot create file \"" + path + "\". Not a regular file");
    }
    int fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = TemporaryName(path);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) CreateFailed(path, errno);
    }
    if (fd < 0) CreateFailed(path, EEXIST);
    return fd;
}

// Gives the unnamed file `fd` a fresh name beside the target, for the rename only;
// 0 or the error.
int NameFile(int fd, const std::string& path, std::string& temp) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName(path);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Removes the temporary file, when it has a name.
void Discard(const std::string& temp) {
    if (!temp.empty()) ::unlink(temp.c_str());
}

// Closes and renames the temporary file over the target; removes it on failure.
void Finish(int fd, bool written, int writeError, std::string& temp, const std::string& path) {
    int error = written ? 0 : writeError;
    if (error == 0 && temp.empty()) error = NameFile(fd, path, temp);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        Discard(temp);
        CreateFailed(path, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
        Discard(temp);
        CreateFailed(path, error);
    }
}

// The whole of `iov` at `offset`, resuming after short writes.
bool WriteAllAt(int fd, std::vector<iovec>& iov, off_t offset) {
    std::size_t first = 0;
    while (first < iov.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
        ssize_t n = ::pwritev(fd, iov.data() + first, count, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        offset += n;
        while (first < iov.size() && static_cast<std::size_t>(n) >= iov[first].iov_len) {
            n -= static_cast<ssize_t>(iov[first].iov_len);
            ++first;
        }
        if (first < iov.size()) {
            iov[first].iov_base = static_cast<std::uint8_t*>(iov[first].iov_base) + n;
            iov[first].iov_len -= static_cast<std::size_t>(n);
        }
    }
    return true;
}

}  // namespace

void WriteBmpFile(const Bitmap& bitmap, const std::string& path) {
    std::uint8_t header[54];
    MakeHeader(bitmap, header);
    const std::size_t rowBytes = bitmap.stride();
    std::vector<iovec> iov;
    iov.reserve(std::size_t{bitmap.height()} + 1);
    iov.push_back({header, sizeof header});
    for (std::uint32_t y = bitmap.height(); y-- > 0;) {
        iov.push_back({const_cast<std::uint8_t*>(bitmap.row(y)), rowBytes});
    }
    std::string temp;
    const int fd = CreateTemp(path, temp);
    const bool written = WriteAll(fd, iov);
    Finish(fd, written, errno, temp, path);
}

BmpFileWriter::BmpFileWriter(const Bitmap& bitmap, std::string path)
    : pixels_(bitmap.data()),
      stride_(bitmap.stride()),
      height_(bitmap.height()),
      path_(std::move(path)) {
    std::uint8_t header[54];
    MakeHeader(bitmap, header);
    fd_ = CreateTemp(path_, temp_);
    std::vector<iovec> iov{{header, sizeof header}};
    if (!WriteAllAt(fd_, iov, 0)) {
        const int error = errno;
        ::close(fd_);
        Discard(temp_);
        fd_ = -1;
        CreateFailed(path_, error);
    }
}

BmpFileWriter::~BmpFileWriter() {
    if (fd_ < 0) return;
    ::close(fd_);
    Discard(temp_);
}

void BmpFileWriter::WriteRows(std::uint32_t first, std::uint32_t count) {
    if (count == 0) return;
    // Rows first .. first + count - 1 lie bottom-up in one run of the file.
    std::vector<iovec> iov;
    iov.reserve(count);
    for (std::uint32_t y = first + count; y-- > first;) {
        iov.push_back({const_cast<std::uint8_t*>(pixels_ + y * stride_), stride_});
    }
    const auto offset = static_cast<off_t>(54 + std::size_t{height_ - first - count} * stride_);
    if (!WriteAllAt(fd_, iov, offset)) CreateFailed(path_, errno);
}

void BmpFileWriter::Commit() {
    const int fd = fd_;
    fd_ = -1;
    Finish(fd, true, 0, temp_, path_);
}

}  // namespace rastrel
