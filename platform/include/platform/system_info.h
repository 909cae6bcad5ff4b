// Facts about this computer for the settings program's statistics page and its
// error report: names, the system, memory, time since boot, the environment,
// the running processes and the user's standard folders. Every query gives an
// empty text (or nothing) when the system refuses it; none of them throws.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrine::platform {

// The distribution from os-release: KEY=value lines, values optionally quoted.
struct OsRelease {
    std::string name;        // NAME
    std::string version;     // VERSION
    std::string id;          // ID
    std::string versionId;   // VERSION_ID
    std::string prettyName;  // PRETTY_NAME, or NAME and VERSION when it is missing
};
OsRelease ParseOsRelease(std::string_view text);
// /etc/os-release, else /usr/lib/os-release.
OsRelease ReadOsRelease();

struct KernelInfo {
    std::string sysName;     // "Linux"
    std::string release;     // kernel release
    std::string machine;     // architecture, e.g. "x86_64"
    std::string nodeName;    // host name as the kernel knows it
    std::string domainName;  // NIS domain; empty for "(none)"
};
KernelInfo ReadKernelInfo();

// The host name; empty on failure.
std::string ComputerNameText();
// The login name of the effective user; empty when unknown.
std::string UserNameText();
// First IPv4 address `hostName` resolves to, dotted; an empty name means this
// host's own name. Empty on failure.
std::string HostAddress(const std::string& hostName);
// The domain this host belongs to: the part after the first dot of its fully
// qualified name, else the NIS domain; empty when there is none.
std::string HostDomain();
// Processors the system has online (at least 1).
int OnlineProcessorCount();

// Every "name=value" entry of the process environment in its own order.
std::vector<std::string> EnvironmentList();

// Time since the system started, in milliseconds, suspended time included.
std::uint64_t SystemUptimeMs();

// Memory figures in bytes, 64-bit so that no machine's sizes wrap.
struct MemoryStatus {
    std::uint32_t memoryLoad = 0;  // physical memory in use, per cent
    std::uint64_t totalPhys = 0;
    std::uint64_t availPhys = 0;
    std::uint64_t totalPageFile = 0;  // swap
    std::uint64_t availPageFile = 0;
    std::uint64_t totalVirtual = 0;  // the kernel's commit limit
    std::uint64_t availVirtual = 0;  // what is left of it
};
// From the text of /proc/meminfo (values in kB); nullopt without MemTotal.
std::optional<MemoryStatus> ParseMemInfo(std::string_view text);
// /proc/meminfo, else sysinfo(); nullopt when both fail.
std::optional<MemoryStatus> ReadMemoryStatus();

struct ProcessEntry {
    pid_t pid = 0;
    // The executable's full path, or the command name when the executable
    // cannot be read (kernel threads, other users' processes).
    std::string path;
    std::string fileName;  // what follows the path's last "/"; the command name as it is
};
// The processes under `procRoot` ("/proc" for this system), in directory order;
// nullopt when the folder cannot be listed. Without `fullPath` every entry's path
// is its file name.
std::optional<std::vector<ProcessEntry>> ProcessList(bool fullPath,
                                                     const std::string& procRoot = "/proc");

// XDG user folders from user-dirs.dirs: lines XDG_<NAME>_DIR="value" where the
// value is "$HOME/..." or an absolute path. Gives (NAME, path) in file order.
std::vector<std::pair<std::string, std::string>> ParseUserDirs(std::string_view text,
                                                               const std::string& home);

// The folder a standard-folder line names: place "0" the user's own folders
// (the XDG user folders DESKTOP, DOCUMENTS, DOWNLOAD, MUSIC, PICTURES, VIDEOS,
// TEMPLATES, PUBLICSHARE as user-dirs.dirs sets them, and HOME, CONFIG, DATA,
// CACHE, STATE); any other place the system's (TEMP, CONFIG, DATA, PROGRAM).
// nullopt when the name is unknown or not set.
std::optional<std::string> StandardFolderPath(std::string_view name, std::string_view place);

}  // namespace kestrine::platform
