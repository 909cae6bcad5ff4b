#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace kestrine {
namespace {

[[noreturn]] void Fail(int error, const std::string& what, const std::filesystem::path& file) {
    throw std::system_error(error, std::generic_category(),
                            "cannot write \"" + file.string() + "\" (" + what + ")");
}

// umask() cannot be read without changing it, which races with other threads.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    return 0600;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path folder = file.parent_path();
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) Fail(errno, "creating a temporary file", file);

    auto discard = [&](int error, const char* what) {
        ::close(fd);
        ::unlink(name.data());
        Fail(error, what, file);
    };
    struct stat old {};
    mode_t mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    if (::fchmod(fd, mode) != 0) discard(errno, "setting its mode");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) discard(written < 0 ? errno : EIO, "writing");
        done += static_cast<std::size_t>(written);
    }
    if (::fsync(fd) != 0) discard(errno, "flushing");
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(name.data());
        Fail(error, "closing", file);
    }
    if (::rename(name.data(), file.c_str()) != 0) {
        int error = errno;
        ::unlink(name.data());
        Fail(error, "renaming the temporary file", file);
    }
}

}  // namespace kestrine
