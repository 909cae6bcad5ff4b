/*
 * Writes the bytes to a temporary file in the target's folder, sets its mode, flushes it and
 * renames it over the target. The temporary file starts without a name where the file system
 * allows that, and is linked to a name just before the rename; otherwise it has one from the
 * start. From then on both kinds share the same closing and renaming steps. Failures end in Fail,
 * after the temporary file has been removed.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace kestrine {
namespace {

// Takes the error as a value, because the cleanup before it may change errno.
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
            // The number is octal: a umask of 0022 gives 0666 & ~0022 = 0644.
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    return 0600;
}

// Tells apart the names one process gives its temporary files.
unsigned NextSerial() {
    static std::atomic<unsigned> serial{0};
    return serial++;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path folder = file.parent_path();
    // For /a/b.txt this is /a/.b.txt.XXXXXX. It stays in the target's folder because rename cannot
    // cross file systems.
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // An unnamed file, named only for the rename, so that a process killed while
    // it writes leaves nothing behind; a file system without them gets a named one.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    // Replaces the six X in `name` with the characters it chose.
    if (!unnamed) fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) Fail(errno, "creating a temporary file", file);

    // For use while fd is open; closing it is enough to free an unnamed file.
    auto discard = [&](int error, const char* what) {
        ::close(fd);
        if (!unnamed) ::unlink(name.data());
        Fail(error, what, file);
    };
    struct stat old {};
    // Both ways of opening create the file as 0600, and fchmod ignores the umask, so NewFileMode
    // has to apply it.
    mode_t mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    if (::fchmod(fd, mode) != 0) discard(errno, "setting its mode");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as EIO, or the loop might never end.
        if (written <= 0) discard(written < 0 ? errno : EIO, "writing");
        done += static_cast<std::size_t>(written);
    }
    // Must come before the rename, or a crash could leave the new name on incomplete data.
    if (::fsync(fd) != 0) discard(errno, "flushing");
    if (unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        // Starts as EEXIST to enter the loop; only a name already taken is tried again, up to 100
        // times.
        int error = EEXIST;
        for (unsigned attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            // Swaps the six X for process and serial number, as in /a/.b.txt.tmp1234-0.
            std::string candidate = pattern.substr(0, pattern.size() - 6) + "tmp" +
                                    std::to_string(::getpid()) + "-" + std::to_string(NextSerial());
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) !=
                0) {
                error = errno;
                continue;
            }
            error = 0;
            name.assign(candidate.c_str(), candidate.c_str() + candidate.size() + 1);
        }
        if (error != 0) discard(error, "naming the temporary file");
    }
    if (::close(fd) != 0) {
        // discard does not fit here, as it would close fd a second time.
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
