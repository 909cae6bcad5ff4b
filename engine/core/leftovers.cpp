#include "engine/core/leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>

namespace kestrine::engine {
namespace {

// The process id of "<pid>-<n>", or 0 when `rest` is not of that form.
pid_t ownerOf(std::string_view rest) {
    std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return 0;
    for (char c : rest.substr(dash + 1)) {
        if (c < '0' || c > '9') return 0;
    }
    pid_t pid = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    return error == std::errc() && end == rest.data() + dash ? pid : 0;
}

bool running(pid_t pid) {
    return kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

int removeStaleTemporaries(const std::string& bitmapPath) {
    namespace fs = std::filesystem;
    const fs::path bitmap(bitmapPath);
    // "Kestrine.bmp" and the monitors' "Kestrine-<monitor>.bmp" beside it.
    const std::string stem = bitmap.stem().string();
    const std::string marker = bitmap.extension().string() + ".tmp";
    std::error_code ec;
    int removed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(bitmap.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        std::size_t at = name.rfind(marker);
        if (name.rfind(stem, 0) != 0 || at == std::string::npos || at < stem.size() ||
            !entry.is_regular_file(ec)) {
            continue;
        }
        pid_t pid = ownerOf(std::string_view(name).substr(at + marker.size()));
        if (pid <= 0 || pid == getpid() || running(pid)) continue;
        if (fs::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

}  // namespace kestrine::engine
