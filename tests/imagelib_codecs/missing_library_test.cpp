// A codec library that is missing fails its own formats only, with an error
// that names it; the rest of the library goes on working.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "fixture_util.h"
#include "readers/codec_library.h"

// POSIX leaves this declaration to the program; Spawn hands it on so that children keep PATH and
// the rest of the environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

TEST(CodecLibrary, MissingLibraryAndEntryPointAreNamed) {
    try {
        rastrel::CodecLibrary absent("WebP", {"libkestrine-absent.so.0"});
        FAIL() << "an absent library opened";
    } catch (const rastrel::GraphicError& e) {
        EXPECT_EQ(e.kind(), rastrel::GraphicErrorKind::UnsupportedFeature);
        EXPECT_EQ(e.formatText(), "WebP");
        EXPECT_NE(std::string(e.what()).find("libkestrine-absent.so.0"), std::string::npos)
            << e.what();
    }
    const rastrel::CodecLibrary present("AVIF", {RASTREL_SONAME_AVIF});
    // Only the address is looked up and nothing is called through it, so this plain signature will
    // do for a function of another type.
    void (*fn)() = nullptr;
    try {
        present.Bind(fn, "avifNoSuchEntryPoint");
        FAIL() << "an absent entry point was found";
    } catch (const rastrel::GraphicError& e) {
        EXPECT_NE(std::string(e.what()).find("avifNoSuchEntryPoint"), std::string::npos);
    }
    // The same object must still bind a real entry point after the failed lookup.
    present.Bind(fn, "avifVersion");
    EXPECT_NE(fn, nullptr);
}

struct Result {
    // Stays -1 when the child could not be started or was ended by a signal.
    int code = -1;
    std::string err;
};

Result Spawn(const std::vector<std::string>& args, const fs::path& errFile) {
    // argv needs writable strings, so the arguments are copied; its pointers lead into this copy,
    // which must not change before the spawn.
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // Truncated on opening, so one path can serve several runs in turn and holds the messages of
    // the latest.
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Result r;
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // The child must have ended before the file is read, or its messages could be incomplete.
        waitpid(pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    std::ifstream in(errFile);
    std::stringstream s;
    s << in.rdbuf();
    r.err = s.str();
    return r;
}

// The file the dynamic loader opens for a soname.
std::string LoadedFile(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {};
    link_map* map = nullptr;
    std::string path;
    // The path is copied out before dlclose, since the link map belongs to the open handle; on
    // failure it stays empty.
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        char real[PATH_MAX];
        if (realpath(map->l_name, real)) path = real;
    }
    dlclose(handle);
    return path;
}

// The real tool in a private mount namespace where libwebp is an empty file,
// as on a system without it: WebP pictures fail naming the library, PNG and
// AVIF pictures still load. Needs unprivileged user namespaces.
TEST(CodecLibrary, ToolWithoutLibwebp) {
    const std::string webp = LoadedFile(RASTREL_SONAME_WEBP);
    ASSERT_FALSE(webp.empty());
    const fs::path err = fs::temp_directory_path() / ("rastrel-nowebp-" + std::to_string(getpid()));
    auto hidden = [&](const std::string& fixture) {
        // The shell receives the library as $0, the tool as $1 and the picture as $2, so paths
        // with spaces need no escaping. Being root inside the namespace permits the mount, and
        // exec makes the tool's exit code the one Spawn returns.
        return Spawn({"unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                      "mount --bind /dev/null \"$0\" && exec \"$1\" info \"$2\"", webp,
                      RASTREL_TOOL_PATH, rastrel::test::FixturePath(fixture)},
                     err);
    };
    // PNG goes first as a probe, as it does not depend on libwebp: a nonzero code is taken to mean
    // that the namespace could not be set up. GTEST_SKIP leaves the test at once, so the file is
    // removed before it.
    const Result png = hidden("png/rgb8_sub.png");
    if (png.code != 0) {
        fs::remove(err);
        GTEST_SKIP() << "no private mount namespace here: " << png.err;
    }
    const Result avif = hidden("avif/lossy420.avif");
    EXPECT_EQ(avif.code, 0) << avif.err;
    const Result missing = hidden("webp/lossy.webp");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("EInvalidGraphic"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find(RASTREL_SONAME_WEBP), std::string::npos) << missing.err;
    fs::remove(err);
}

}  // namespace
