#include "platform/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/list_files.h"
#include "common/unique_fd.h"
#include "platform/error.h"

namespace kestrine::platform {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A base folder from the environment, or empty when it must be ignored.
std::string UsableBase(const std::string& value) {
    if (value.empty() || value.front() != '/') return "";
    std::string base = value;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base == "/" ? "" : base;
}

std::string Join(const std::string& base, const std::string& leaf) {
    return base + "/" + leaf + "/";
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

struct passwd* PasswordEntry(uid_t uid, std::vector<char>& buffer, struct passwd& entry) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.resize(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd* found = nullptr;
    while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    return found;
}

}  // namespace

std::string ProgramFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return "";
        if (static_cast<std::size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(n));
            return path.substr(0, path.rfind('/') + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string LogonName() {
    return kestrine::LogonName();
}

UserEnvironment CurrentUserEnvironment() {
    UserEnvironment env;
    env.uid = geteuid();
    env.home = Env("HOME");
    if (env.home.empty()) {
        std::vector<char> buffer;
        struct passwd entry {};
        struct passwd* found = PasswordEntry(env.uid, buffer, entry);
        if (found && found->pw_dir) env.home = found->pw_dir;
    }
    env.configHome = Env("XDG_CONFIG_HOME");
    env.dataHome = Env("XDG_DATA_HOME");
    env.runtimeDir = Env("XDG_RUNTIME_DIR");
    return env;
}

UserFolders ResolveUserFolders(const UserEnvironment& env) {
    std::string home = UsableBase(env.home);
    std::string config = UsableBase(env.configHome);
    std::string data = UsableBase(env.dataHome);
    if ((config.empty() || data.empty()) && home.empty()) {
        if (env.home.empty()) {
            throw PlatformError("no home folder: HOME is not set and the user has no home folder");
        }
        // Folders under it would move with the working folder, or land in the root.
        throw PlatformError("no home folder: HOME is \"" + env.home + "\", " +
                            (env.home.front() == '/' ? "the root folder"
                                                     : "a relative path; it must begin with /"));
    }
    if (config.empty()) config = home + "/.config";
    if (data.empty()) data = home + "/.local/share";

    UserFolders folders;
    folders.config = Join(config, "kestrine");
    folders.data = Join(data, "kestrine");
    folders.autostart = Join(config, "autostart");
    std::string runtime = UsableBase(env.runtimeDir);
    folders.runtime = runtime.empty()
                          ? Join(UsableBase(env.tempRoot), "kestrine-" + std::to_string(env.uid))
                          : Join(runtime, "kestrine");
    return folders;
}

void EnsureFolder(const std::string& path) {
    std::string target = WithoutTrailingSlash(path);
    if (target.empty()) return;
    for (std::size_t slash = target.find('/', 1);; slash = target.find('/', slash + 1)) {
        std::string part = target.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            ThrowSystemError("cannot create folder \"" + part + "\"", errno);
        }
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) {
        ThrowSystemError("cannot use folder \"" + target + "\"", errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        throw PlatformError("cannot use folder \"" + target + "\": it is not a folder");
    }
}

void EnsurePrivateFolder(const std::string& path) {
    std::string target = WithoutTrailingSlash(path);
    if (mkdir(target.c_str(), 0700) != 0 && errno != EEXIST) {
        ThrowSystemError("cannot create folder \"" + target + "\"", errno);
    }
    // O_NOFOLLOW: a symbolic link planted in a shared folder must not redirect us;
    // checking and narrowing through the same descriptor leaves no gap to swap it.
    UniqueFd folder(open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.Valid()) {
        if (errno == ELOOP || errno == ENOTDIR) {
            throw PlatformError("refusing folder \"" + target + "\": it is not a real folder");
        }
        ThrowSystemError("cannot use folder \"" + target + "\"", errno);
    }
    struct stat info {};
    if (fstat(folder.Get(), &info) != 0) {
        ThrowSystemError("cannot use folder \"" + target + "\"", errno);
    }
    if (info.st_uid != geteuid()) {
        throw PlatformError("refusing folder \"" + target + "\": it belongs to another user");
    }
    if ((info.st_mode & 077) != 0 && fchmod(folder.Get(), 0700) != 0) {
        ThrowSystemError("cannot make folder \"" + target + "\" private", errno);
    }
}

std::string ConfigFolder() {
    std::string folder = ResolveUserFolders(CurrentUserEnvironment()).config;
    EnsureFolder(folder);
    return folder;
}

std::string DataFolder() {
    std::string folder = ResolveUserFolders(CurrentUserEnvironment()).data;
    EnsureFolder(folder);
    return folder;
}

std::string AutostartFolder() {
    std::string folder = ResolveUserFolders(CurrentUserEnvironment()).autostart;
    EnsureFolder(folder);
    return folder;
}

std::string RuntimeFolder() {
    UserEnvironment env = CurrentUserEnvironment();
    std::string folder = ResolveUserFolders(env).runtime;
    // The fallback's parent is shared by all users; only our own leaf may be created there.
    if (!UsableBase(env.runtimeDir).empty()) {
        std::string parent = WithoutTrailingSlash(folder);
        EnsureFolder(parent.substr(0, parent.rfind('/')));
    }
    EnsurePrivateFolder(folder);
    return folder;
}

}  // namespace kestrine::platform
