// Where the programs find their own files and keep the user's.
// Every folder text ends with "/".
#pragma once

#include <sys/types.h>
#include <string>

namespace kestrine::platform {

// Folder of /proc/self/exe with a trailing "/"; empty when the link cannot be read.
std::string ProgramFolder();

// The user's login name from the password database; empty if unknown or unfit
// to be part of a file name.
std::string LogonName();

// The environment as far as the per-user places depend on it; empty means unset.
struct UserEnvironment {
    std::string home;
    std::string configHome;  // XDG_CONFIG_HOME
    std::string dataHome;    // XDG_DATA_HOME
    std::string runtimeDir;  // XDG_RUNTIME_DIR
    uid_t uid = 0;
    std::string tempRoot = "/tmp";  // parent of the runtime fallback
};

// From the process environment; HOME falls back to the password database.
UserEnvironment CurrentUserEnvironment();

struct UserFolders {
    std::string config;     // $XDG_CONFIG_HOME/kestrine/
    std::string data;       // $XDG_DATA_HOME/kestrine/
    std::string runtime;    // $XDG_RUNTIME_DIR/kestrine/ or /tmp/kestrine-<uid>/
    std::string autostart;  // $XDG_CONFIG_HOME/autostart/
};

// Pure: where the folders are. Relative or empty XDG values count as unset, as
// the base-directory rules say. Throws PlatformError without any home folder.
UserFolders ResolveUserFolders(const UserEnvironment& env);

// The folders for the current environment, created (with missing parents, mode
// 0700) on the way. The runtime folder is also checked as EnsurePrivateFolder
// does. Throw PlatformError.
std::string ConfigFolder();
std::string DataFolder();
std::string RuntimeFolder();
std::string AutostartFolder();

// Creates `path` and its missing parents with mode 0700; an existing folder is left as it is.
void EnsureFolder(const std::string& path);

// Makes `path` (parents must exist) a folder only this user can enter: created
// 0700 if missing; refused (PlatformError) when it is not a real folder or not
// owned by the effective user; an own folder with wider permissions is narrowed to 0700.
void EnsurePrivateFolder(const std::string& path);

}  // namespace kestrine::platform
