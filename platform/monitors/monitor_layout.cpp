#include <algorithm>
#include <cstdint>

#include "platform/monitors.h"

namespace kestrine::platform {

MonitorRect Intersection(const MonitorRect& a, const MonitorRect& b) {
    MonitorRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet produce crossed edges; the default rectangle replaces them.
    return r.empty() ? MonitorRect{} : r;
}

MonitorRect BoundingBox(const MonitorRect& a, const MonitorRect& b) {
    // Without these two tests an empty rectangle's corner would stretch the box.
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

const Monitor& MonitorLayout::primary() const {
    for (const Monitor& m : monitors) {
        if (m.primary) return m;
    }
    return monitors.front();
}

namespace {

int64_t area(const MonitorRect& r) {
    // Widened before multiplying, since 65535 x 65535 does not fit 32 bits.
    return r.empty() ? 0 : int64_t(r.width()) * r.height();
}

// Right and bottom are exclusive, so a point on a shared edge belongs to one neighbour only.
bool contains(const MonitorRect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

MonitorRect workAreaOf(const MonitorReport& report, const MonitorRect& bounds) {
    // The desktop's own area for this monitor: the one that covers most of it.
    MonitorRect best;
    for (const MonitorRect& candidate : report.perMonitorWorkAreas) {
        MonitorRect on = Intersection(candidate, bounds);
        if (area(on) > area(best)) best = on;
    }
    if (!best.empty()) return best;
    if (report.desktopWorkArea) {
        MonitorRect on = Intersection(*report.desktopWorkArea, bounds);
        if (!on.empty()) return on;
    }
    return bounds;
}

std::size_t primaryIndex(const MonitorReport& report, const std::vector<Monitor>& monitors,
                         const std::vector<bool>& marked) {
    // A marked monitor comes first, then one equal to the primary output, then one holding its top
    // left corner, else the first.
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (marked[i]) return i;
    }
    if (const auto& output = report.primaryOutput) {
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (monitors[i].bounds == *output) return i;
        }
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (contains(monitors[i].bounds, output->left, output->top)) return i;
        }
    }
    return 0;
}

}  // namespace

MonitorLayout BuildMonitorLayout(const MonitorReport& report) {
    MonitorLayout layout;
    layout.rootWidth = std::max(report.rootWidth, 0);
    layout.rootHeight = std::max(report.rootHeight, 0);
    layout.x11 = report.x11;
    const MonitorRect root{0, 0, layout.rootWidth, layout.rootHeight};
    if (report.desktopWorkArea) {
        MonitorRect on = Intersection(*report.desktopWorkArea, root);
        if (!on.empty()) layout.desktopWorkArea = on;
    }
    std::vector<bool> marked;
    for (const MonitorReport::Entry& e : report.monitors) {
        if (e.bounds.empty()) continue;
        layout.monitors.push_back(
            {e.name, e.bounds, workAreaOf(report, e.bounds), false, e.pixelWidth, e.pixelHeight});
        marked.push_back(e.primary);
    }
    if (layout.monitors.empty()) {
        layout.monitors.push_back({"", root, workAreaOf(report, root), true, 0, 0});
        return layout;
    }
    layout.monitors[primaryIndex(report, layout.monitors, marked)].primary = true;
    return layout;
}

}  // namespace kestrine::platform
