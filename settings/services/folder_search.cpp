#include "settings/services/folder_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

#include "common/format.h"
#include "common/text1251.h"
#include "common/unique_fd.h"

namespace kestrine::settings {

std::vector<bool> CheckedImageTypes(std::string_view flags, std::size_t typeCount) {
    std::vector<bool> checked(typeCount, false);
    for (std::size_t i = 0; i < typeCount && i < flags.size(); ++i) checked[i] = flags[i] != '0';
    return checked;
}

std::string ImageTypeFlags(const std::vector<bool>& checked) {
    std::string flags;
    flags.reserve(checked.size());
    for (const bool c : checked) flags += c ? '1' : '0';
    return flags;
}

WantedExtensions::WantedExtensions(const std::vector<ImageFormat>& formats,
                                   const std::vector<bool>& checked) {
    for (std::size_t i = 0; i < formats.size() && i < checked.size(); ++i) {
        if (checked[i]) Add(formats[i].extension);
    }
}

void WantedExtensions::Add(std::string_view extension) {
    const auto at = std::lower_bound(
        sorted_.begin(), sorted_.end(), extension,
        [](const std::string& e, std::string_view x) { return CompareText1251(e, x) < 0; });
    if (at != sorted_.end() && CompareText1251(*at, extension) == 0) return;
    sorted_.insert(at, std::string(extension));
}

bool WantedExtensions::Contains(std::string_view extension) const {
    const auto at = std::lower_bound(
        sorted_.begin(), sorted_.end(), extension,
        [](const std::string& e, std::string_view x) { return CompareText1251(e, x) < 0; });
    return at != sorted_.end() && CompareText1251(*at, extension) == 0;
}

std::string SearchProgress::Folder() const {
    std::lock_guard lock(mutex_);
    return folder_;
}

void SearchProgress::EnterFolder(const std::string& folder) {
    std::lock_guard lock(mutex_);
    folder_ = folder;
}

namespace {

// One entry of a listed folder that matters to the walk: a subfolder to enter, or a
// file already taken.
struct Listed {
    std::string name;
    bool folder = false;
};

enum class Kind { Folder, Regular, Other, Unknown };

Kind KindOf(int dirFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR:
            return Kind::Folder;
        case DT_REG:
            return Kind::Regular;
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        default:
            return Kind::Other;
    }
    // Links count as what they point at; a dangling one cannot be read at all.
    struct stat info {};
    if (::fstatat(dirFd, entry.d_name, &info, 0) != 0) return Kind::Unknown;
    if (S_ISDIR(info.st_mode)) return Kind::Folder;
    return S_ISREG(info.st_mode) ? Kind::Regular : Kind::Other;
}

class Walker {
  public:
    Walker(const WantedExtensions& wanted, const TSearchOptions& options, SearchProgress* progress)
        : wanted_(wanted), options_(options), progress_(progress) {}

    std::vector<std::string> Run(const std::string& root) {
        struct Frame {
            std::string folder;
            std::vector<Listed> entries;
            std::size_t next = 0;
        };
        std::vector<Frame> stack;
        stack.push_back({root, List(root), 0});
        while (!stack.empty()) {
            if (progress_ != nullptr && progress_->Cancelled()) break;
            Frame& top = stack.back();
            if (top.next == top.entries.size()) {
                stack.pop_back();
                continue;
            }
            Listed& entry = top.entries[top.next++];
            std::string full = top.folder + entry.name;
            if (entry.folder) {
                full += kPathSeparator;
                std::vector<Listed> inner = List(full);
                stack.push_back({std::move(full), std::move(inner), 0});
            } else if (full.find_first_of("\r\n") != std::string::npos) {
                if (progress_ != nullptr) progress_->CountLeftOut();
            } else {
                result_.push_back(std::move(full));
                if (progress_ != nullptr) progress_->CountFound();
            }
        }
        return std::move(result_);
    }

  private:
    // The entries of one folder in the file system's order; the whole listing is read
    // before the walk goes deeper, so one descriptor is open at a time at any depth.
    std::vector<Listed> List(const std::string& folder) {
        std::vector<Listed> listed;
        if (progress_ != nullptr) progress_->EnterFolder(folder);
        UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
        if (!fd.Valid()) return listed;
        struct stat info {};
        if (::fstat(fd.Get(), &info) != 0) return listed;
        if (!visited_.insert({info.st_dev, info.st_ino}).second) return listed;
        const int dirFd = ::dup(fd.Get());
        if (dirFd < 0) return listed;
        DIR* dir = ::fdopendir(dirFd);
        if (dir == nullptr) {
            ::close(dirFd);
            return listed;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            const Kind kind = KindOf(fd.Get(), *entry);
            if (kind == Kind::Unknown) continue;
            if (kind == Kind::Folder) {
                if (options_.includeSubDirs) listed.push_back({std::string(name), true});
                continue;
            }
            if (Taken(fd.Get(), name, kind)) listed.push_back({std::string(name), false});
        }
        ::closedir(dir);
        return listed;
    }

    bool Taken(int dirFd, std::string_view name, Kind kind) const {
        const auto dot = name.rfind('.');
        if (dot == std::string_view::npos || !wanted_.Contains(name.substr(dot))) return false;
        if (!options_.includeHiddenFiles && name.front() == '.') return false;
        const bool regular = kind == Kind::Regular;
        if (!options_.includeArchiveFiles && regular) return false;
        if (!options_.includeSystemFiles && !regular) return false;
        // Asked only when it matters: the one test here that costs a system call.
        if (!options_.includeReadOnlyFiles &&
            ::faccessat(dirFd, std::string(name).c_str(), W_OK, 0) != 0) {
            return false;
        }
        return true;
    }

    const WantedExtensions& wanted_;
    const TSearchOptions& options_;
    SearchProgress* progress_;
    std::set<std::pair<dev_t, ino_t>> visited_;
    std::vector<std::string> result_;
};

bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::vector<std::string> SearchFolder(std::string_view folder, const WantedExtensions& wanted,
                                      const TSearchOptions& options, SearchProgress* progress) {
    const std::string root = WithTrailingBackslash(folder);
    if (!IsFolder(root)) return {};
    return Walker(wanted, options, progress).Run(root);
}

FolderSearchJob::FolderSearchJob(std::string folder, WantedExtensions wanted,
                                 TSearchOptions options, std::function<void()> finished) {
    thread_ = std::thread([this, folder = std::move(folder), wanted = std::move(wanted),
                           options = std::move(options), finished = std::move(finished)] {
        result_ = SearchFolder(folder, wanted, options, &progress_);
        finished_.store(true);
        if (finished) finished();
    });
}

FolderSearchJob::~FolderSearchJob() {
    progress_.Cancel();
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> FolderSearchJob::TakeResult() {
    if (thread_.joinable()) thread_.join();
    return std::move(result_);
}

}  // namespace kestrine::settings
