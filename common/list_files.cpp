#include "common/list_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

#include "common/atomic_file.h"
#include "common/settings_schema.h"
#include "common/unique_fd.h"

namespace kestrine {
namespace {

// Far above any real list; a bigger file is refused rather than read into memory.
constexpr std::size_t kMaxListFileBytes = 256u << 20;

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string LogonName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        if (buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    if (!found || !found->pw_name) return {};
    std::string name = found->pw_name;
    // The name becomes part of a file name; one that could leave the folder is unusable.
    if (name.find('/') != std::string::npos || name == "." || name == "..") return {};
    return name;
}

std::filesystem::path ListFilePath(const std::filesystem::path& folder, std::string_view logonName,
                                   bool shuffled) {
    std::string name(logonName);
    name += shuffled ? ".Random.lst" : ".lst";
    return folder / name;
}

std::vector<std::string> SplitListLines(std::string_view content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\r') continue;
        lines.emplace_back(content.substr(start, i - start));
        if (i + 1 < content.size() && content[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < content.size()) lines.emplace_back(content.substr(start));
    return lines;
}

std::vector<std::string> SplitEditorLines(std::string_view content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\r' && content[i] != '\n') continue;
        lines.emplace_back(content.substr(start, i - start));
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < content.size()) lines.emplace_back(content.substr(start));
    return lines;
}

ListFileContent ReadListFile(const std::filesystem::path& file) {
    ListFileContent result;
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) {
        result.error = errno;
        return result;
    }
    struct stat info {};
    // A folder or a device at that name cannot be opened as a list.
    if (::fstat(fd.Get(), &info) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return result;
    }
    result.state = ListFileContent::State::Failed;
    if (static_cast<std::uint64_t>(info.st_size) > kMaxListFileBytes) return result;
    try {
        result.bytes.reserve(static_cast<std::size_t>(info.st_size));
        char chunk[65536];
        for (;;) {
            ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return result;
            if (got == 0) break;
            if (result.bytes.size() + static_cast<std::size_t>(got) > kMaxListFileBytes) {
                return result;
            }
            result.bytes.append(chunk, static_cast<std::size_t>(got));
        }
    } catch (const std::bad_alloc&) {
        result.bytes.clear();
        return result;
    }
    result.state = ListFileContent::State::Read;
    return result;
}

std::vector<std::string> ReadEditorList(const std::filesystem::path& file) {
    ListFileContent content = ReadListFile(file);
    if (content.state == ListFileContent::State::Read) return SplitEditorLines(content.bytes);
    int error = EIO;
    std::string what = "cannot read the list file \"" + file.string() + "\"";
    if (content.state == ListFileContent::State::Unavailable) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return {};
        if (content.error != 0) error = content.error;
        if (S_ISLNK(info.st_mode) && error == ENOENT) what += " (it links to a missing file)";
        if (error == EINVAL) what += " (it is not a plain file)";
    }
    throw std::system_error(error, std::generic_category(), what);
}

std::int32_t WrapListPosition(std::int64_t position, std::int32_t count) {
    // Not a remainder: a position far beyond the list also restarts at 0.
    if (position >= count) return 0;
    if (position < 0) return count - 1;
    return static_cast<std::int32_t>(position);
}

std::int32_t NextListPosition(std::int32_t index, std::int32_t count, std::int32_t changeType,
                              ChangeDirection direction) {
    std::int32_t order = changeType % 3;  // the remainder keeps the sign of changeType
    std::int64_t position = index;
    if (order == 1) {
        position += direction == ChangeDirection::Previous ? 1 : -1;
    } else if (order >= 0) {
        position += direction == ChangeDirection::Previous ? -1 : 1;
    }
    return WrapListPosition(position, count);
}

ListStep StepIndex(const EngineSettings& settings, ChangeDirection direction,
                   ListNotifier& notifier) {
    std::uint64_t unanswered = settings.UnansweredReads();
    std::int32_t index = settings.Read(schema::kIndex);
    std::int32_t count = settings.Read(schema::kCount);
    if (settings.UnansweredReads() != unanswered) return {false, 0, true};
    // A negative count is as empty as 0; stepping on it would yield negative positions.
    if (count <= 0) {
        settings.WriteInteger(schema::kIndex.name, 0);
        notifier.ListError(kChangeWallErrorKey, kEmptyFileListKey, std::nullopt);
        return {};
    }
    std::int32_t next =
        NextListPosition(index, count, settings.Read(schema::kChangeType), direction);
    settings.WriteInteger(schema::kIndex.name, next);
    return {true, next};
}

ListEntry ResolveListEntry(const EngineSettings& settings, const std::filesystem::path& listFolder,
                           std::string_view logonName, std::int32_t index, ListNotifier& notifier) {
    bool shuffled = settings.Read(schema::kChangeType) == kChangeTypeRandom;
    ListFileContent content = ReadListFile(ListFilePath(listFolder, logonName, shuffled));
    if (content.state == ListFileContent::State::Unavailable) return {};
    if (content.state == ListFileContent::State::Failed) {
        notifier.ListError(kChangeWallErrorKey, kUnableToLoadFileListKey, std::nullopt);
        return {};
    }
    std::vector<std::string> lines;
    try {
        lines = SplitListLines(content.bytes);
    } catch (const std::bad_alloc&) {
        notifier.ListError(kChangeWallErrorKey, kUnableToLoadFileListKey, std::nullopt);
        return {};
    }
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) return {};
    std::string& entry = lines[static_cast<std::size_t>(index)];
    if (IsRegularFile(entry)) return {true, std::move(entry)};
    notifier.ListError(kChangeWallErrorKey, kFileNotExistsKey, entry);
    return {};
}

DrawIndex UniformDraws(std::mt19937_64& generator) {
    return [&generator](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(generator);
    };
}

std::vector<std::string> ShuffleEntries(std::vector<std::string> entries, const DrawIndex& draw) {
    std::size_t n = entries.size();
    if (n == 0) return entries;
    for (std::size_t swap = 0; swap < 2 * n + 1; ++swap) {
        std::size_t i = draw(n);
        std::size_t j = draw(n);
        std::swap(entries[j], entries[i]);
    }
    return entries;
}

std::string ListFileBytes(const std::vector<std::string>& entries) {
    std::string bytes;
    for (const std::string& entry : entries) {
        bytes += entry;
        bytes += "\r\n";
    }
    return bytes;
}

std::int32_t SaveWallpaperLists(const SettingAccess& access,
                                const std::filesystem::path& listFolder, std::string_view logonName,
                                const std::vector<std::string>& entries, bool shuffled,
                                const DrawIndex& draw) {
    std::vector<std::string> written;
    written.reserve(entries.size());
    for (const std::string& entry : entries) {
        if (entry.find_first_of("\r\n") == std::string::npos) written.push_back(entry);
    }
    if (written.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw StoreError("the wallpaper list has too many entries");
    }
    if (!listFolder.empty()) std::filesystem::create_directories(listFolder);
    const std::filesystem::path plain = ListFilePath(listFolder, logonName, false);
    const std::filesystem::path random = ListFilePath(listFolder, logonName, true);
    const auto count = static_cast<std::int32_t>(written.size());
    // Three writes that a killed save may cut anywhere: a shorter list lowers "Count"
    // first, a longer one raises it last, so it never names a line a list lacks.
    std::int32_t stored = 0;
    try {
        stored = access.Read(schema::kCount);
    } catch (const WrongTypeError&) {
        // The engine reads such a value as 0.
    }
    if (count < stored) access.WriteSettingInteger("", schema::kCount.name, count);
    WriteFileAtomically(plain, ListFileBytes(written));
    if (shuffled) WriteFileAtomically(random, ListFileBytes(ShuffleEntries(written, draw)));
    access.WriteSettingInteger("", schema::kCount.name, count);
    return count;
}

}  // namespace kestrine
