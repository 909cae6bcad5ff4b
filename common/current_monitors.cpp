#include "common/current_monitors.h"

#include <algorithm>

namespace kestrine {

std::vector<MonitorPicture> ParseCurrentMonitors(std::string_view text) {
    std::vector<MonitorPicture> monitors;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        if (tab != std::string_view::npos) {
            monitors.push_back(
                {std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
        }
        start = end + 2;
    }
    return monitors;
}

std::string CurrentMonitorsLine(std::string_view monitor, std::string_view picture) {
    std::string line(monitor);
    line.append("\t").append(picture).append("\r\n");
    return line;
}

bool FollowsCurrent(const std::vector<MonitorPicture>& monitors, std::string_view current) {
    return !monitors.empty() && monitors.front().picture == current;
}

bool ShowsPicturesOfTheirOwn(const std::vector<MonitorPicture>& monitors,
                             std::string_view current) {
    return FollowsCurrent(monitors, current) &&
           std::any_of(monitors.begin(), monitors.end(), [&](const MonitorPicture& m) {
               return m.picture != monitors.front().picture;
           });
}

}  // namespace kestrine
