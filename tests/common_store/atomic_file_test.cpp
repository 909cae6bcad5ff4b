/*
 * Checks WriteFileAtomically by what it leaves on disk: the new content whole or the old content
 * untouched, the permission bits carried over, and no extra directory entry. The failure cases put
 * a folder at the target, leave out the parent folder, or forbid writing in a child process. The
 * kill test forks a writer and watches its open descriptors under /proc, so it needs Linux.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "common/atomic_file.h"
#include "tests/common_store/test_support.h"

namespace kestrine {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

std::size_t EntriesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(AtomicFile, ReplacesWholeFileAndKeepsItsMode) {
    TempFolder folder;
    std::filesystem::path file = folder / "u.lst";
    WriteFileAtomically(file, "first\r\n");
    EXPECT_EQ(ReadBytes(file), "first\r\n");
    ::chmod(file.c_str(), 0640);
    // One MiB followed by an empty write: the file must shrink to 0 bytes, which writing over the
    // old bytes without truncation would not give.
    std::string big(1 << 20, 'z');
    WriteFileAtomically(file, big);
    EXPECT_EQ(ReadBytes(file), big);
    WriteFileAtomically(file, "");
    EXPECT_EQ(ReadBytes(file), "");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(EntriesIn(folder.path()), 1u) << "a temporary file was left behind";
}

TEST(AtomicFile, FailureKeepsTheOldFileAndLeavesNoTemporary) {
    TempFolder folder;
    std::filesystem::path file = folder / "u.lst";
    WriteFileAtomically(file, "old");
    // A folder in the way of the rename.
    std::filesystem::path blocked = folder / "blocked";
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_THROW(WriteFileAtomically(blocked, "new"), std::system_error);
    EXPECT_THROW(WriteFileAtomically(folder / "missing" / "u.lst", "new"), std::system_error);
    // The two entries are u.lst and blocked; a leftover temporary file would make three.
    EXPECT_EQ(EntriesIn(folder.path()), 2u);

    testing::OpenToEveryone(folder.path());
    ::chmod(file.c_str(), 0666);
    ::chmod(folder.path().c_str(), 0555);
    // The result comes back as text, empty for success. The error has to name the target itself,
    // so a message that mentions only a temporary name fails.
    std::string failure = testing::RunUnprivileged([&]() -> std::string {
        try {
            WriteFileAtomically(file, "new");
            return "wrote into a read-only folder";
        } catch (const std::system_error& error) {
            std::string message = error.what();
            return message.find(file.string()) == std::string::npos ? "message: " + message : "";
        }
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ReadBytes(file), "old");
    EXPECT_EQ(EntriesIn(folder.path()), 2u);
}

// Whether process `pid` has a file open in `folder`, named or not.
bool WritesInto(pid_t pid, const std::filesystem::path& folder) {
    // With the error_code forms, a process already gone or a descriptor closed between listing and
    // reading counts as no match.
    std::error_code ec;
    // The closing slash keeps a sibling folder whose name merely starts the same from matching.
    const std::string prefix = folder.string() + "/";
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::filesystem::path target = std::filesystem::read_symlink(fd.path(), ec);
        if (!ec && target.string().rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// A process killed while it writes (a wallpaper bitmap of several monitors is tens
// of megabytes) leaves the old file and nothing else.
TEST(AtomicFile, KilledWhileWritingLeavesNothingBehind) {
    TempFolder folder;
    std::filesystem::path file = folder / "Kestrine-spanned.bmp";
    WriteFileAtomically(file, "old");
    int caught = 0;
    for (int round = 0; round < 3; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            WriteFileAtomically(file, std::string(std::size_t{64} << 20, 'x'));
            ::_exit(0);
        }
        bool seen = false;
        int status = 0;
        for (int i = 0; i < 200000 && !seen; ++i) {
            seen = WritesInto(pid, folder.path());
            // The child ended before it was seen writing. This call has already reaped it, so the
            // pid must not be waited for again.
            if (!seen && ::waitpid(pid, &status, WNOHANG) == pid) break;
        }
        if (seen) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // A child that reached _exit before the signal is not counted.
            if (WIFSIGNALED(status)) ++caught;
        }
        EXPECT_EQ(EntriesIn(folder.path()), 1u) << "round " << round;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(ReadBytes(file), "old");
        }
    }
    EXPECT_GT(caught, 0) << "no round was caught writing";
}

}  // namespace
}  // namespace kestrine
