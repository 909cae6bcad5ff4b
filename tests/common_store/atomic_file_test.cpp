#include <sys/stat.h>

#include <gtest/gtest.h>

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
    EXPECT_EQ(EntriesIn(folder.path()), 2u);

    testing::OpenToEveryone(folder.path());
    ::chmod(file.c_str(), 0666);
    ::chmod(folder.path().c_str(), 0555);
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

}  // namespace
}  // namespace kestrine
