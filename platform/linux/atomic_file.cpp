/*
 * Writes the new contents to a uniquely named file in the target's folder and renames it over the
 * target, so a reader opening the path finds the old contents or the new, not a mix. The order is
 * create, copy permissions, write, flush, close, rename, flush the folder. A failure up to the
 * rename removes the temporary file, leaves the target as it was and reaches the caller as an
 * exception.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "linux/unique_fd.h"
#include "platform/error.h"

namespace kestrine::platform {
namespace {

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name no other writer uses: the same folder (rename must not cross file
// systems), this process, a counter and a random part against stale leftovers.
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random() & 0xFFFFFF);
}

void WriteAll(int fd, std::string_view bytes, const std::string& temporary) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError("cannot write \"" + temporary + "\"", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    struct stat existing {};
    bool replacing = stat(path.c_str(), &existing) == 0;

    std::string temporary;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd.Valid(); ++attempt) {
        temporary = TemporaryName(path);
        // O_EXCL refuses a name that exists, and only that refusal leads to a try with another
        // name.
        fd.Reset(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!fd.Valid() && errno != EEXIST)
            ThrowSystemError("cannot create a file beside \"" + path + "\"", errno);
    }
    if (!fd.Valid()) throw PlatformError("cannot create a file beside \"" + path + "\"");

    try {
        // The umask trims the mode given to open; a regular file being replaced passes on its own
        // permission bits instead.
        if (replacing && S_ISREG(existing.st_mode) &&
            fchmod(fd.Get(), existing.st_mode & 07777) != 0)
            ThrowSystemError("cannot set the permissions of \"" + temporary + "\"", errno);
        WriteAll(fd.Get(), bytes, temporary);
        // Without this flush before the rename, a crash could leave the new name on data that
        // never reached the disk.
        if (fsync(fd.Get()) != 0) ThrowSystemError("cannot flush \"" + temporary + "\"", errno);
        // Release comes first so that the destructor does not close the number a second time.
        int closed = close(fd.Release());
        if (closed != 0) ThrowSystemError("cannot write \"" + temporary + "\"", errno);
        if (rename(temporary.c_str(), path.c_str()) != 0)
            ThrowSystemError("cannot replace \"" + path + "\"", errno);
    } catch (...) {
        unlink(temporary.c_str());
        throw;
    }
    // The rename is durable only once the folder is flushed; the data is safe already.
    UniqueFd folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid()) fsync(folder.Get());
}

}  // namespace kestrine::platform
