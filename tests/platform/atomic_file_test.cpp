#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.h"
#include "test_support.h"

namespace kestrine::platform {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(AtomicFile, ReadersSeeTheOldOrTheNewWholeFile) {
    testing::IsolatedHome home;
    const std::string path = home.Root() + "/list.lst";
    const std::string a(200000, 'a'), b(70000, 'b');
    WriteFileAtomically(path, a);

    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (int i = 0;; ++i) WriteFileAtomically(path, i % 2 ? a : b);
    }
    int reads = 0, sawA = 0, sawB = 0;
    for (; reads < 2000; ++reads) {
        std::string seen = ReadAll(path);
        sawA += seen == a;
        sawB += seen == b;
        if (seen != a && seen != b) {
            ADD_FAILURE() << "read " << reads << " saw " << seen.size() << " bytes of neither";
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

TEST(AtomicFile, PermissionsOfNewAndReplacedFiles) {
    testing::IsolatedHome home;
    mode_t saved = umask(022);
    const std::string fresh = home.Root() + "/fresh";
    WriteFileAtomically(fresh, "one", 0666);
    EXPECT_EQ(ModeOf(fresh), 0644u) << "the umask applies to a new file";

    const std::string kept = home.Root() + "/kept";
    WriteFileAtomically(kept, "one", 0600);
    chmod(kept.c_str(), 0640);
    WriteFileAtomically(kept, "two", 0600);
    EXPECT_EQ(ModeOf(kept), 0640u) << "a replaced file keeps its permissions";
    EXPECT_EQ(ReadAll(kept), "two");
    umask(saved);
}

TEST(AtomicFile, FailureLeavesTheOldStateAndNoTemporaryFile) {
    testing::IsolatedHome home;
    const std::string folder = home.Root() + "/folder";
    fs::create_directories(folder + "/in-the-way");
    WriteFileAtomically(folder + "/old", "old text");
    auto before = FolderEntries(folder);

    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"target is a folder", folder + "/in-the-way"},
        {"missing folder", folder + "/missing/file"},
    };
    for (const Case& c : cases) {
        try {
            WriteFileAtomically(c.path, "new text");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const PlatformError& e) {
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos)
                << c.name << ": the error names the file: " << e.what();
        }
        EXPECT_EQ(FolderEntries(folder), before) << c.name;
    }
    EXPECT_EQ(ReadAll(folder + "/old"), "old text");
    EXPECT_TRUE(fs::is_directory(folder + "/in-the-way"));
}

TEST(AtomicFile, EmptyAndBinaryContentRoundTrip) {
    testing::IsolatedHome home;
    const std::string path = home.Root() + "/bytes";
    std::string binary("\0\r\n\xFF\x80 text", 10);
    for (const std::string& content : {std::string(), binary, std::string(1 << 20, 'x')}) {
        WriteFileAtomically(path, content);
        EXPECT_EQ(ReadAll(path), content) << content.size() << " bytes";
    }
}

}  // namespace
}  // namespace kestrine::platform
