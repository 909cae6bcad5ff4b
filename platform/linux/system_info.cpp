/*
 * Answers questions about the machine, the user's folders and the running processes from /proc,
 * /etc, the environment and libc calls. Parsing is kept apart from reading: ParseOsRelease,
 * ParseMemInfo and ParseUserDirs work on text alone, while ReadOsRelease, ReadMemoryStatus and
 * StandardFolderPath fetch that text with ReadSmallFile and hand it on. The shell-style files go
 * through ForEachAssignment, which trims and unquotes an assignment before its visitor sees it. No
 * state is kept between calls, and a failure shows as nullopt, an empty value, zero or, for the
 * processor count, 1.
 */
#include "platform/system_info.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "common/text1251.h"
#include "linux/small_file.h"
#include "platform/paths.h"

extern char** environ;

namespace kestrine::platform {
namespace {

constexpr std::size_t kSmallTextLimit = std::size_t{64} * 1024;

// unique_ptr calls its deleter only for a non-null pointer, so closedir never sees a failed
// opendir.
struct DirCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};

// An unset variable and an empty one look the same to the callers; a null pointer could not be
// made into a string.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The result is a view into the caller's text and lives only as long as that does. A carriage
// return is dropped at the end alone, where CRLF files leave one.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// A shell-style value: double quotes with backslash escapes, single quotes as
// they stand, or a bare word.
std::string Unquote(std::string_view value) {
    value = Trim(value);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return std::string(value.substr(1, value.size() - 2));
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The backslash is skipped and the next character taken literally, so a\"b gives a"b. A
        // backslash in last place has nothing to escape and is kept.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

// Visits assignments in file order and does not merge repeated keys, so the visitor decides which
// one wins. Blank lines, # lines, and lines with no = or no key are passed over.
template <typename Visit>
void ForEachAssignment(std::string_view text, Visit visit) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        // The last line may lack a newline. There end is npos and end + 1 would wrap to 0, which
        // would hand back the same text and loop for ever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        visit(Trim(line.substr(0, eq)), Unquote(line.substr(eq + 1)));
    }
}

// The size test keeps a lone slash, so the root folder does not become an empty path.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An XDG base folder: the variable when it holds an absolute path, else the default.
std::string BaseFolder(const char* variable, const std::string& home, const char* fallback) {
    std::string value = Env(variable);
    if (!value.empty() && value.front() == '/') return WithoutTrailingSlash(value);
    // Without a home there is nothing to build the default on, and the empty string tells the
    // caller so.
    return home.empty() ? "" : home + fallback;
}

// The first absolute entry of a colon-separated list of folders, else the default.
std::string FirstOfList(const char* variable, const char* fallback) {
    // The views below point into this string, so it has to stay alive for the whole loop.
    std::string value = Env(variable);
    std::string_view rest = value;
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string_view entry = rest.substr(0, colon);
        // Relative and empty entries are passed over: rel::/opt/share/:/srv gives /opt/share.
        if (!entry.empty() && entry.front() == '/') return WithoutTrailingSlash(std::string(entry));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return fallback;
}

// Finds a line such as "MemTotal: 2048 kB" and returns bytes, here 2048 * 1024 = 2097152. The
// first line with the key decides; if its number cannot be read the answer is nullopt.
std::optional<std::uint64_t> MemInfoValue(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // The colon must follow at once, so that Active does not match the line of Active(anon).
        // The size test comes first because it makes the index key.size() valid.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key ||
            line[key.size()] != ':') {
            continue;
        }
        std::string_view number = Trim(line.substr(key.size() + 1));
        std::uint64_t kb = 0;
        auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), kb);
        if (ec != std::errc() || ptr == number.data()) return std::nullopt;
        // The product would not fit 64 bits, so the largest value stands for it instead of a
        // wrapped small one.
        if (kb > UINT64_MAX / 1024) return UINT64_MAX;
        return kb * 1024;
    }
    return std::nullopt;
}

std::uint32_t LoadPercent(std::uint64_t total, std::uint64_t available) {
    // Guards the division by zero and the unsigned subtraction, which would wrap if more were
    // available than there is in total.
    if (total == 0 || available >= total) return 0;
    long double used = static_cast<long double>(total - available);
    // Adding one half before the cut to an integer rounds to the nearest: total 1000 and available
    // 335 give 66.5 + 0.5, so 67. Floating point keeps used * 100 from overflowing.
    return static_cast<std::uint32_t>(used * 100 / static_cast<long double>(total) + 0.5L);
}

std::string ReadLink(const std::string& path) {
    std::string buffer(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    // readlink neither ends its result with a zero nor reports a cut. A completely filled buffer
    // may hold only part of the path and counts as a failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return "";
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

// The whole name has to be a positive number, so "self" and "12a" are refused. pid may have been
// written even then and means something only when the result is true.
bool IsProcessId(const char* name, pid_t& pid) {
    std::string_view text(name);
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
    return ec == std::errc() && ptr == text.data() + text.size() && pid > 0;
}

}  // namespace

OsRelease ParseOsRelease(std::string_view text) {
    OsRelease release;
    // A repeated key overwrites the earlier value, and keys without a field are ignored.
    ForEachAssignment(text, [&](std::string_view key, std::string value) {
        std::string* field = key == "NAME"          ? &release.name
                             : key == "VERSION"     ? &release.version
                             : key == "ID"          ? &release.id
                             : key == "VERSION_ID"  ? &release.versionId
                             : key == "PRETTY_NAME" ? &release.prettyName
                                                    : nullptr;
        if (field) *field = std::move(value);
    });
    // A missing PRETTY_NAME is put together from the other two: NAME Foo and VERSION 2 give "Foo
    // 2". The space is left out when there is no name.
    if (release.prettyName.empty()) {
        release.prettyName = release.name;
        if (!release.version.empty()) {
            release.prettyName += (release.prettyName.empty() ? "" : " ") + release.version;
        }
    }
    return release;
}

OsRelease ReadOsRelease() {
    // The second path is tried only if the first cannot be read; the contents are not merged.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (auto text = ReadSmallFile(path, kSmallTextLimit)) return ParseOsRelease(*text);
    }
    return {};
}

KernelInfo ReadKernelInfo() {
    struct utsname names {};
    if (uname(&names) != 0) return {};
    KernelInfo info{names.sysname, names.release, names.machine, names.nodename, ""};
    std::string domain = names.domainname;
    // Linux reports "(none)" when no domain name has been set, which is passed on as an empty one.
    if (domain != "(none)") info.domainName = domain;
    return info;
}

std::string ComputerNameText() {
    char name[HOST_NAME_MAX + 1] = {};
    // gethostname may leave a cut name without a terminator. One byte is held back from it, so the
    // last zero of the array always ends the string.
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

std::string UserNameText() {
    return LogonName();
}

std::string HostAddress(const std::string& hostName) {
    std::string name = hostName.empty() ? ComputerNameText() : hostName;
    if (name.empty()) return "";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Asking for one socket type keeps getaddrinfo from listing the same address once for each
    // type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return "";
    // The list is freed on every way out of the function, including the return inside the loop.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) return text;
    }
    return "";
}

// Takes what follows the first dot of the canonical host name: box.example.org gives example.org.
// A name with no dot, or with nothing after it, leads to the kernel's domain name instead.
std::string HostDomain() {
    std::string name = ComputerNameText();
    if (!name.empty()) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_flags = AI_CANONNAME;
        addrinfo* found = nullptr;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found) {
            std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
            // getaddrinfo puts the canonical name in the first entry only.
            std::string canonical = found->ai_canonname ? found->ai_canonname : "";
            std::size_t dot = canonical.find('.');
            if (dot != std::string::npos && dot + 1 < canonical.size()) {
                return canonical.substr(dot + 1);
            }
        }
    }
    return ReadKernelInfo().domainName;
}

int OnlineProcessorCount() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when it cannot tell; one processor is then assumed, so the result is never
    // zero or negative.
    return count > 0 && count < INT_MAX ? static_cast<int>(count) : 1;
}

std::vector<std::string> EnvironmentList() {
    std::vector<std::string> list;
    // environ itself can be null, for instance after clearenv, hence the first test.
    for (char** entry = environ; entry && *entry; ++entry) list.emplace_back(*entry);
    return list;
}

std::uint64_t SystemUptimeMs() {
    timespec now{};
    // This clock, unlike CLOCK_MONOTONIC, goes on counting while the machine is suspended.
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

// Only MemTotal is required. Other missing lines count as zero, so a short text still gives a
// status.
std::optional<MemoryStatus> ParseMemInfo(std::string_view text) {
    auto total = MemInfoValue(text, "MemTotal");
    if (!total) return std::nullopt;
    MemoryStatus status;
    status.totalPhys = *total;
    auto available = MemInfoValue(text, "MemAvailable");
    if (!available) {
        // Kernels before 3.14: what is free plus what the caches would give back.
        available = MemInfoValue(text, "MemFree").value_or(0) +
                    MemInfoValue(text, "Buffers").value_or(0) +
                    MemInfoValue(text, "Cached").value_or(0);
    }
    // Both this and the swap figure below are capped, so that the available amount never exceeds
    // its total.
    status.availPhys = std::min(*available, status.totalPhys);
    status.memoryLoad = LoadPercent(status.totalPhys, status.availPhys);
    status.totalPageFile = MemInfoValue(text, "SwapTotal").value_or(0);
    status.availPageFile =
        std::min(MemInfoValue(text, "SwapFree").value_or(0), status.totalPageFile);
    status.totalVirtual = MemInfoValue(text, "CommitLimit").value_or(0);
    std::uint64_t committed = MemInfoValue(text, "Committed_AS").value_or(0);
    // With overcommit the kernel may have promised more than CommitLimit. The comparison turns
    // that into 0, where the unsigned subtraction would wrap to a huge number.
    status.availVirtual = committed < status.totalVirtual ? status.totalVirtual - committed : 0;
    return status;
}

std::optional<MemoryStatus> ReadMemoryStatus() {
    if (auto text = ReadSmallFile("/proc/meminfo", kSmallTextLimit)) {
        if (auto status = ParseMemInfo(*text)) return status;
    }
    // Reached when /proc/meminfo is unreadable or has no usable MemTotal. sysinfo knows neither
    // the page cache nor the commit limit, so the virtual figures are not set here.
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return std::nullopt;
    // The counts are in units of mem_unit bytes; a unit of zero is taken as one byte.
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    MemoryStatus status;
    status.totalPhys = info.totalram * unit;
    status.availPhys = (info.freeram + info.bufferram) * unit;
    status.memoryLoad = LoadPercent(status.totalPhys, status.availPhys);
    status.totalPageFile = info.totalswap * unit;
    status.availPageFile = info.freeswap * unit;
    return status;
}

// nullopt means that procRoot could not be opened. Processes come and go during the walk, so one
// that can no longer be read is left out and the rest are still returned.
std::optional<std::vector<ProcessEntry>> ProcessList(bool fullPath, const std::string& procRoot) {
    std::unique_ptr<DIR, DirCloser> folder(opendir(procRoot.c_str()));
    if (!folder) return std::nullopt;
    std::vector<ProcessEntry> list;
    while (const dirent* entry = readdir(folder.get())) {
        pid_t pid = 0;
        if (!IsProcessId(entry->d_name, pid)) continue;
        const std::string base = procRoot + "/" + entry->d_name;
        ProcessEntry process;
        process.pid = pid;
        // The link is unreadable for kernel threads and often for other users' processes. The name
        // from comm then serves as both path and file name, which the kernel cuts to 15 characters
        // for ordinary processes.
        process.path = ReadLink(base + "/exe");
        if (!process.path.empty()) {
            process.fileName = process.path.substr(process.path.rfind('/') + 1);
        } else {
            auto command = ReadSmallFile(base + "/comm", 256);
            if (!command) continue;  // gone since the folder was listed
            while (!command->empty() && command->back() == '\n') command->pop_back();
            process.path = process.fileName = *command;
        }
        if (!fullPath) process.path = process.fileName;
        list.push_back(std::move(process));
    }
    return list;
}

std::vector<std::pair<std::string, std::string>> ParseUserDirs(std::string_view text,
                                                               const std::string& home) {
    constexpr std::string_view prefix = "XDG_";
    constexpr std::string_view suffix = "_DIR";
    std::vector<std::pair<std::string, std::string>> folders;
    ForEachAssignment(text, [&](std::string_view key, std::string value) {
        // The length test also refuses XDG_DIR, where prefix and suffix share an underscore. Its 7
        // characters less 4 and 4 would wrap in the length computed for the name below.
        if (key.size() <= prefix.size() + suffix.size() || key.substr(0, prefix.size()) != prefix ||
            key.substr(key.size() - suffix.size()) != suffix) {
            return;
        }
        std::string path;
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
            if (home.empty()) return;
            // The 5 is the length of $HOME: with home /home/u, $HOME/Music becomes /home/u/Music.
            // The slash demanded by the test above keeps a variable such as $HOMEPAGE from
            // matching.
            path = home + value.substr(5);
        } else if (!value.empty() && value.front() == '/') {
            path = value;
        } else {
            return;  // the format allows nothing else
        }
        std::string name(key.substr(prefix.size(), key.size() - prefix.size() - suffix.size()));
        folders.emplace_back(std::move(name), WithoutTrailingSlash(std::move(path)));
    });
    return folders;
}

// place "0" asks for the user's own folders, any other value for machine-wide ones. A name that is
// not known there, or a folder that cannot be worked out, gives nullopt.
std::optional<std::string> StandardFolderPath(std::string_view name, std::string_view place) {
    const std::string home = WithoutTrailingSlash(CurrentUserEnvironment().home);
    auto known = [](const std::string& path) -> std::optional<std::string> {
        if (path.empty()) return std::nullopt;
        return path;
    };
    struct BaseDir {
        const char* name;
        const char* variable;
        const char* fallback;
    };
    static constexpr BaseDir kUserBases[] = {{"CONFIG", "XDG_CONFIG_HOME", "/.config"},
                                             {"DATA", "XDG_DATA_HOME", "/.local/share"},
                                             {"CACHE", "XDG_CACHE_HOME", "/.cache"},
                                             {"STATE", "XDG_STATE_HOME", "/.local/state"}};
    if (place == "0") {
        if (SameTextAscii(name, "HOME")) return known(home);
        // These names are settled before user-dirs.dirs is read, so an entry there called
        // XDG_DATA_DIR cannot replace the DATA folder.
        for (const BaseDir& base : kUserBases) {
            if (SameTextAscii(name, base.name)) {
                return known(BaseFolder(base.variable, home, base.fallback));
            }
        }
        const std::string config = BaseFolder("XDG_CONFIG_HOME", home, "/.config");
        if (config.empty()) return std::nullopt;
        auto text = ReadSmallFile(config + "/user-dirs.dirs", kSmallTextLimit);
        if (!text) return std::nullopt;
        for (auto& [folderName, path] : ParseUserDirs(*text, home)) {
            // The first entry of that name wins, in the order of the file.
            if (SameTextAscii(folderName, name)) return path;
        }
        return std::nullopt;
    }
    if (SameTextAscii(name, "TEMP")) {
        std::string temp = Env("TMPDIR");
        return temp.empty() || temp.front() != '/' ? std::string("/tmp")
                                                   : WithoutTrailingSlash(temp);
    }
    if (SameTextAscii(name, "CONFIG")) return FirstOfList("XDG_CONFIG_DIRS", "/etc/xdg");
    if (SameTextAscii(name, "DATA")) return FirstOfList("XDG_DATA_DIRS", "/usr/local/share");
    if (SameTextAscii(name, "PROGRAM")) return known(WithoutTrailingSlash(ProgramFolder()));
    return std::nullopt;
}

}  // namespace kestrine::platform
