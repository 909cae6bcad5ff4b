#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/error.h"
#include "test_support.h"

namespace kestrine::platform {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(UserFolders, ResolveFromTheEnvironment) {
    struct Case {
        const char* name;
        UserEnvironment env;
        UserFolders want;
    };
    const Case cases[] = {
        {"defaults",
         {"/h", "", "", "", 1000, "/tmp"},
         {"/h/.config/kestrine/", "/h/.local/share/kestrine/", "/tmp/kestrine-1000/",
          "/h/.config/autostart/"}},
        {"all set",
         {"/h", "/c", "/d", "/r", 1000, "/tmp"},
         {"/c/kestrine/", "/d/kestrine/", "/r/kestrine/", "/c/autostart/"}},
        {"trailing slashes",
         {"/h/", "/c//", "/d/", "/r/", 7, "/tmp"},
         {"/c/kestrine/", "/d/kestrine/", "/r/kestrine/", "/c/autostart/"}},
        {"relative values are ignored",
         {"/h", "c", "./d", "r", 0, "/tmp"},
         {"/h/.config/kestrine/", "/h/.local/share/kestrine/", "/tmp/kestrine-0/",
          "/h/.config/autostart/"}},
        {"no home needed when both are set",
         {"", "/c", "/d", "", 5, "/var/tmp"},
         {"/c/kestrine/", "/d/kestrine/", "/var/tmp/kestrine-5/", "/c/autostart/"}},
    };
    for (const Case& c : cases) {
        UserFolders have = ResolveUserFolders(c.env);
        EXPECT_EQ(have.config, c.want.config) << c.name;
        EXPECT_EQ(have.data, c.want.data) << c.name;
        EXPECT_EQ(have.runtime, c.want.runtime) << c.name;
        EXPECT_EQ(have.autostart, c.want.autostart) << c.name;
    }
}

TEST(UserFolders, NoHomeAndNoXdgValueIsAClearError) {
    struct Case {
        UserEnvironment env;
        const char* says;  // what the message must tell
    };
    const Case cases[] = {
        {{"", "", "/d", "", 0, "/tmp"}, "HOME is not set"},
        {{"", "/c", "", "", 0, "/tmp"}, "HOME is not set"},
        {{"relative", "", "", "", 0, "/tmp"}, "HOME is \"relative\", a relative path"},
        {{"~/me", "/c", "", "", 0, "/tmp"}, "HOME is \"~/me\", a relative path"},
        {{"//", "", "", "", 0, "/tmp"}, "HOME is \"//\", the root folder"},
    };
    for (const Case& c : cases) {
        try {
            ResolveUserFolders(c.env);
            ADD_FAILURE() << "no error for home \"" << c.env.home << "\"";
        } catch (const PlatformError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(UserFolders, AreCreatedPrivatelyInTheIsolatedHome) {
    testing::IsolatedHome home;
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ConfigFolder(), home.Root() + "/home/.config/kestrine/");
    EXPECT_EQ(AutostartFolder(), home.Root() + "/home/.config/autostart/");
    EXPECT_EQ(DataFolder(), home.Root() + "/data/kestrine/");
    setenv("XDG_RUNTIME_DIR", (home.Root() + "/not/yet/there").c_str(), 1);
    EXPECT_EQ(RuntimeFolder(), home.Root() + "/not/yet/there/kestrine/");
    for (const char* folder :
         {"/home/.config", "/home/.config/kestrine", "/data/kestrine", "/not/yet/there/kestrine"}) {
        EXPECT_EQ(ModeOf(home.Root() + folder), 0700u) << folder;
    }
}

TEST(UserFolders, RuntimeFallbackIsPrivateAndOwned) {
    testing::IsolatedHome home;
    std::string folder = home.Root() + "/kestrine-" + std::to_string(geteuid());

    EnsurePrivateFolder(folder);
    EXPECT_EQ(ModeOf(folder), 0700u);
    chmod(folder.c_str(), 0777);
    EnsurePrivateFolder(folder + "/");
    EXPECT_EQ(ModeOf(folder), 0700u) << "an own folder with wider permissions is narrowed";

    struct Refused {
        const char* name;
        std::string path;
    };
    fs::create_directory(home.Root() + "/real");
    fs::create_symlink(home.Root() + "/real", home.Root() + "/link");
    std::FILE* file = std::fopen((home.Root() + "/file").c_str(), "w");
    std::fclose(file);
    std::vector<Refused> refused{{"symbolic link", home.Root() + "/link"},
                                 {"plain file", home.Root() + "/file"}};
    if (geteuid() == 0) {
        fs::create_directory(home.Root() + "/theirs");
        ASSERT_EQ(chown((home.Root() + "/theirs").c_str(), 65534, 65534), 0);
        refused.push_back({"another user's folder", home.Root() + "/theirs"});
    } else {
        refused.push_back({"another user's folder", "/"});
    }
    for (const Refused& r : refused) {
        mode_t before = ModeOf(r.path);
        EXPECT_THROW(EnsurePrivateFolder(r.path), PlatformError) << r.name;
        EXPECT_EQ(ModeOf(r.path), before) << r.name << " must not be touched";
    }
}

TEST(ProgramPlaces, ProgramFolderAndLogonName) {
    std::string peer = KESTRINE_TEST_PEER;
    EXPECT_EQ(ProgramFolder(), fs::canonical(fs::path(peer).parent_path()).string() + "/");

    std::FILE* id = popen("id -un", "r");
    ASSERT_NE(id, nullptr);
    char name[256] = {};
    ASSERT_NE(std::fgets(name, sizeof name, id), nullptr);
    pclose(id);
    std::string want = name;
    want.erase(want.find_last_not_of('\n') + 1);
    EXPECT_EQ(LogonName(), want);
}

}  // namespace
}  // namespace kestrine::platform
