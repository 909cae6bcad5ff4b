/*
 * Checks that replacing a file never shows a reader a partial one, and that new files get the
 * permissions the umask allows. A forked writer swaps two contents without pause while the parent
 * reads.
 */
#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(AtomicFileInUse, ReadersSeeTheOldOrTheNewWholeFile) {
    testing::IsolatedHome home;
    const std::string path = home.Root() + "/list.lst";
    // The contents differ in length and letter, so a mixed or cut file equals neither.
    const std::string a(200000, 'a'), b(70000, 'b');
    WriteFileAtomically(path, a);

    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The child never leaves this loop and so never runs the rest of the test; SIGKILL ends
        // it.
        for (int i = 0;; ++i) WriteFileAtomically(path, i % 2 ? a : b);
    }
    int reads = 0, sawA = 0, sawB = 0;
    for (; reads < 2000; ++reads) {
        std::string seen = ReadAll(path);
        sawA += seen == a;
        sawB += seen == b;
        if (seen != a && seen != b) {
            ADD_FAILURE() << "read " << reads << " saw " << seen.size() << " bytes of neither";
            // Leaves the loop, not the test, so that the writer is still killed and reaped.
            break;
        }
    }
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0) << "the writer never got a turn";
    // A writer killed at any point leaves a whole file behind.
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    std::string last = ReadAll(path);
    EXPECT_TRUE(last == a || last == b) << last.size() << " bytes";
}

TEST(AtomicFileInUse, NewFilesFollowTheUmask) {
    testing::IsolatedHome home;
    // The umask belongs to the whole process, so it is put back at the end. 0666 without 022 gives
    // 0644, and without 077 gives 0600.
    mode_t saved = umask(022);
    const std::string fresh = home.Root() + "/fresh";
    WriteFileAtomically(fresh, "one");
    EXPECT_EQ(ModeOf(fresh), 0644u);
    umask(077);
    WriteFileAtomically(fresh + "2", "one");
    EXPECT_EQ(ModeOf(fresh + "2"), 0600u);

    umask(saved);
}

}  // namespace
}  // namespace kestrine
