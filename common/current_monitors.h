#pragma once
// "CurrentMonitors": each monitor's picture, one line a monitor, NAME<TAB>PATH, each line
// followed by CR LF, the primary first. The engine writes it; the information window and
// the statistics page read it.

#include <string>
#include <string_view>
#include <vector>

namespace kestrine {

struct MonitorPicture {
    std::string monitor;
    std::string picture;
};

// Lines without a tab are passed over.
std::vector<MonitorPicture> ParseCurrentMonitors(std::string_view text);

std::string CurrentMonitorsLine(std::string_view monitor, std::string_view picture);

// True when the list belongs to "Current": its primary line names that picture. A list
// whose primary shows another was left from before another program changed the picture.
bool FollowsCurrent(const std::vector<MonitorPicture>& monitors, std::string_view current);

// FollowsCurrent, and the monitors do not all show the same picture.
bool ShowsPicturesOfTheirOwn(const std::vector<MonitorPicture>& monitors, std::string_view current);

}  // namespace kestrine
