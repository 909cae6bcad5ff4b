#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../common_store/test_support.h"

namespace kestrine::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        had_ = std::getenv(name) != nullptr;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(OsRelease, QuotedBareAndEscapedValues) {
    const OsRelease release = ParseOsRelease(
        "# comment\n"
        "NAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID='12'\n"
        "ID=debian\n"
        "VERSION=\"12 (bookworm)\"\n"
        "PRETTY_NAME=\"Say \\\"hi\\\" \\$HOME\"\r\n"
        "garbage line\n");
    EXPECT_EQ(release.name, "Debian GNU/Linux");
    EXPECT_EQ(release.versionId, "12");
    EXPECT_EQ(release.id, "debian");
    EXPECT_EQ(release.prettyName, "Say \"hi\" $HOME");
    // Without PRETTY_NAME the name and the version stand in.
    EXPECT_EQ(ParseOsRelease("NAME=Foo\nVERSION=\"1 (x)\"\n").prettyName, "Foo 1 (x)");
    EXPECT_EQ(ParseOsRelease("").prettyName, "");
}

TEST(OsRelease, ThisSystemHasOne) {
    EXPECT_FALSE(ReadOsRelease().prettyName.empty());
    const KernelInfo kernel = ReadKernelInfo();
    EXPECT_EQ(kernel.sysName, "Linux");
    EXPECT_FALSE(kernel.release.empty());
    EXPECT_FALSE(kernel.machine.empty());
}

TEST(MemInfo, FiguresAreSixtyFourBitBytes) {
    const auto status = ParseMemInfo(
        "MemTotal:       24680700 kB\n"
        "MemFree:         1000000 kB\n"
        "MemAvailable:    6170175 kB\n"
        "SwapTotal:       8388604 kB\n"
        "SwapFree:        8388604 kB\n"
        "CommitLimit:    20728952 kB\n"
        "Committed_AS:   30000000 kB\n");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->totalPhys, 24680700ull * 1024);  // above 4 GB: no wrap
    EXPECT_EQ(status->availPhys, 6170175ull * 1024);
    EXPECT_EQ(status->memoryLoad, 75u);
    EXPECT_EQ(status->totalPageFile, 8388604ull * 1024);
    EXPECT_EQ(status->availPageFile, 8388604ull * 1024);
    EXPECT_EQ(status->totalVirtual, 20728952ull * 1024);
    EXPECT_EQ(status->availVirtual, 0u);  // overcommitted: nothing left, not a wrapped figure

    // An old kernel without MemAvailable: free plus what the caches give back.
    const auto old =
        ParseMemInfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 100 kB\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->availPhys, 250u * 1024);
    EXPECT_EQ(old->memoryLoad, 75u);
    EXPECT_FALSE(ParseMemInfo("MemFree: 5 kB\n"));
    EXPECT_FALSE(ParseMemInfo("MemTotal: lots\n"));
}

TEST(MemInfo, ThisSystem) {
    const auto status = ReadMemoryStatus();
    ASSERT_TRUE(status);
    EXPECT_GT(status->totalPhys, 0u);
    EXPECT_LE(status->availPhys, status->totalPhys);
    EXPECT_LE(status->memoryLoad, 100u);
}

TEST(Names, HostAndUser) {
    EXPECT_FALSE(ComputerNameText().empty());
    EXPECT_EQ(HostAddress("localhost"), "127.0.0.1");
    EXPECT_EQ(HostAddress("no-such-host.invalid"), "");
    EXPECT_GE(OnlineProcessorCount(), 1);
    EXPECT_GT(SystemUptimeMs(), 0u);
}

TEST(Environment, InBlockOrder) {
    ScopedEnv env("KESTRINE_TEST_VALUE", "a=b");
    const auto list = EnvironmentList();
    EXPECT_NE(std::find(list.begin(), list.end(), "KESTRINE_TEST_VALUE=a=b"), list.end());
}

TEST(Processes, ExecutablePathOrCommandName) {
    testing::TempFolder proc;
    auto process = [&](const std::string& pid, const std::string& exe, const std::string& comm) {
        fs::create_directory(proc / pid);
        if (!exe.empty()) fs::create_symlink(exe, proc / (pid + "/exe"));
        if (!comm.empty()) proc.Write(pid + "/comm", comm);
    };
    process("1", "/usr/lib/systemd/systemd", "systemd\n");
    process("42", "", "kworker/0:1\n");  // a kernel thread: no executable, a name with "/"
    process("77", "", "");               // gone while listed
    process("self", "/bin/true", "");    // not a process number
    process("0012x", "/bin/true", "");
    const auto list = ProcessList(true, proc.path().string());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    for (const ProcessEntry& entry : *list) {
        if (entry.pid == 1) {
            EXPECT_EQ(entry.path, "/usr/lib/systemd/systemd");
            EXPECT_EQ(entry.fileName, "systemd");
        } else {
            EXPECT_EQ(entry.pid, 42);
            EXPECT_EQ(entry.path, "kworker/0:1");
            EXPECT_EQ(entry.fileName, "kworker/0:1");
        }
    }
    const auto names = ProcessList(false, proc.path().string());
    ASSERT_TRUE(names);
    for (const ProcessEntry& entry : *names) EXPECT_EQ(entry.path, entry.fileName);
    EXPECT_FALSE(ProcessList(true, (proc / "missing").string()));
}

TEST(Processes, ThisOneIsListedWithItsPath) {
    const auto list = ProcessList(true);
    ASSERT_TRUE(list);
    const fs::path self = fs::read_symlink("/proc/self/exe");
    auto mine = std::find_if(list->begin(), list->end(),
                             [](const ProcessEntry& e) { return e.pid == getpid(); });
    ASSERT_NE(mine, list->end());
    EXPECT_EQ(mine->path, self.string());
    EXPECT_EQ(mine->fileName, self.filename().string());
}

TEST(UserDirs, FileFormat) {
    const auto dirs = ParseUserDirs(
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/"
        "\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb8\"\n"
        "XDG_PUBLICSHARE_DIR=\"/srv/public/\"\n"
        "XDG_TEMPLATES_DIR=\"$HOME\"\n"
        "XDG_MUSIC_DIR=\"relative/path\"\n"
        "XDG_VIDEOS_DIR=\"$HOME/My \\\"Videos\\\"\"\n"
        "OTHER=\"$HOME/x\"\n",
        "/home/u");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"DESKTOP", "/home/u/Desktop"},
        {"DOWNLOAD", "/home/u/\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb8"},
        {"PUBLICSHARE", "/srv/public"},
        {"TEMPLATES", "/home/u"},
        {"VIDEOS", "/home/u/My \"Videos\""},
    };
    EXPECT_EQ(dirs, want);
}

TEST(UserDirs, StandardFolderPaths) {
    testing::TempFolder root;
    const std::string home = (root / "home").string();
    const std::string config = (root / "config").string();
    fs::create_directories(config);
    root.Write("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    ScopedEnv h("HOME", home);
    ScopedEnv cf("XDG_CONFIG_HOME", config);
    ScopedEnv d("XDG_DATA_HOME", "relative");  // ignored: not absolute
    ScopedEnv t("TMPDIR", "/var/tmp/");
    ScopedEnv cd("XDG_CONFIG_DIRS", "relative:/etc/xdg/local:/etc/xdg");
    struct Case {
        const char* name;
        const char* place;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"PICTURES", "0", home + "/Bilder"},
        {"pictures", "0", home + "/Bilder"},  // names ignore letter case
        {"MUSIC", "0", std::nullopt},         // not in user-dirs.dirs
        {"HOME", "0", home},
        {"CONFIG", "0", config},
        {"DATA", "0", home + "/.local/share"},
        {"CACHE", "0", home + "/.cache"},
        {"TEMP", "1", "/var/tmp"},
        {"CONFIG", "1", "/etc/xdg/local"},
        {"PROGRAM", "1", fs::read_symlink("/proc/self/exe").parent_path().string()},
        {"NOSUCH", "0", std::nullopt},
        {"PICTURES", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StandardFolderPath(c.name, c.place), c.want) << c.name << " " << c.place;
    }
}

}  // namespace
}  // namespace kestrine::platform
