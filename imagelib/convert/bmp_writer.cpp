#include "convert/bmp_writer.h"

#include <fcntl.h>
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

// A fresh name beside the target, opened; open applies the umask as for any new file.
int CreateTemp(const std::string& path, std::string& temp) {
    static std::atomic<unsigned> serial{0};
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) CreateFailed(path, errno);
    }
    if (fd < 0) CreateFailed(path, EEXIST);
    return fd;
}

// Closes and renames the temporary file over the target; removes it on failure.
void Finish(int fd, bool written, int writeError, const std::string& temp,
            const std::string& path) {
    if (::close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        ::unlink(temp.c_str());
        CreateFailed(path, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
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
        ::unlink(temp_.c_str());
        fd_ = -1;
        CreateFailed(path_, error);
    }
}

BmpFileWriter::~BmpFileWriter() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temp_.c_str());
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
