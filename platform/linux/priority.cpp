#include "platform/priority.h"

#include <dirent.h>
#include <sys/resource.h>

#include <array>
#include <cstdlib>

namespace kestrine::platform {

std::optional<int> NiceValueForPriorityLevel(int level) {
    static constexpr std::array<int, 7> kNice{19, 15, 10, 0, -5, -10, -20};
    if (level < 0 || level >= static_cast<int>(kNice.size())) return std::nullopt;
    return kNice[static_cast<std::size_t>(level)];
}

void SetProcessPriorityLevel(int level) {
    std::optional<int> nice = NiceValueForPriorityLevel(level);
    if (!nice) return;
    // On Linux a nice value belongs to a thread; the process is the set of its threads.
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) {
        setpriority(PRIO_PROCESS, 0, *nice);
        return;
    }
    while (dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        long tid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || tid <= 0) continue;
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), *nice);  // refusal ignored
    }
    closedir(tasks);
}

}  // namespace kestrine::platform
