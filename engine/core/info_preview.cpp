#include "engine/core/info_preview.h"

#include <vector>

#include "common/current_monitors.h"
#include "common/list_files.h"

namespace kestrine::engine {

bool PreviewPageShown(int32_t count) {
    return count > 2;
}

Neighbours NeighbourPositions(int32_t index, int32_t count) {
    return {WrapListPosition(int64_t(index) - 1, count),
            WrapListPosition(int64_t(index) + 1, count)};
}

ScreenPoint InfoWindowPosition(const ScreenRect& workArea, int outerWidth, int outerHeight) {
    return {workArea.x + workArea.width - outerWidth - 10,
            workArea.y + workArea.height - outerHeight - 10};
}

ScreenRect InfoWindowArea(const platform::MonitorLayout& layout,
                          std::optional<ScreenPoint> trayIcon) {
    const platform::Monitor* chosen = &layout.primary();
    if (trayIcon) {
        for (const platform::Monitor& m : layout.monitors) {
            if (trayIcon->x >= m.bounds.left && trayIcon->x < m.bounds.right &&
                trayIcon->y >= m.bounds.top && trayIcon->y < m.bounds.bottom) {
                chosen = &m;
                break;
            }
        }
    }
    const platform::MonitorRect& a = chosen->workArea;
    return {a.left, a.top, a.width(), a.height()};
}

bool PointInside(const ScreenRect& rect, ScreenPoint point) {
    return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y &&
           point.y <= rect.y + rect.height;
}

std::string PreviewPathText(const Texts& texts, const std::string& current, const std::string& next,
                            const std::string& previous, const std::string& currentMonitors) {
    const std::vector<MonitorPicture> monitors = ParseCurrentMonitors(currentMonitors);
    std::string others;
    const bool own = ShowsPicturesOfTheirOwn(monitors, current);
    for (std::size_t k = 1; own && k < monitors.size(); ++k) {
        others +=
            texts.format("MonitorWallpaper", {monitors[k].monitor, monitors[k].picture}) + "\r\n";
    }
    return texts.text("CurrentWall") + ": " + current + "\r\n" + others + texts.text("NextWall") +
           ": " + next + "\r\n" + texts.text("PrevWall") + ": " + previous;
}

}  // namespace kestrine::engine
