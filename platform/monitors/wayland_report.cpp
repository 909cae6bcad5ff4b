// The compositor's outputs made into a report, and the work areas sway's IPC
// tells: no Wayland library here, so the rules test without a compositor.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json_value.h"
#include "platform/monitors.h"

namespace kestrine::platform {
namespace {

// Beyond any real layout; a larger value is a damaged answer.
constexpr int64_t kMaxCoordinate = 1 << 20;

bool integerMember(const JsonValue& object, const char* key, int64_t& out) {
    const std::optional<int64_t> v = object.integer(key);
    if (!v || *v < -kMaxCoordinate || *v > kMaxCoordinate) return false;
    out = *v;
    return true;
}

bool sane(int64_t position, int64_t size) {
    return size > 0 && size <= kMaxCoordinate && position >= -kMaxCoordinate &&
           position <= kMaxCoordinate;
}

}  // namespace

std::vector<MonitorRect> VisibleWorkspaceRects(const std::string& json) {
    const std::optional<JsonValue> answer = ParseJson(json);
    if (!answer || answer->kind != JsonValue::Kind::Array) return {};
    std::vector<MonitorRect> rects;
    for (const JsonValue& workspace : answer->items) {
        const JsonValue* rect = workspace.member("rect");
        if (!workspace.isTrue("visible") || !rect) continue;
        int64_t x = 0, y = 0, w = 0, h = 0;
        if (!integerMember(*rect, "x", x) || !integerMember(*rect, "y", y) ||
            !integerMember(*rect, "width", w) || !integerMember(*rect, "height", h) ||
            !sane(x, w) || !sane(y, h)) {
            continue;
        }
        rects.push_back({int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)});
    }
    return rects;
}

MonitorReport ReportFromWaylandOutputs(const std::vector<WaylandOutput>& outputs,
                                       const std::vector<MonitorRect>& workAreas) {
    MonitorReport report;
    report.x11 = false;
    report.perMonitorWorkAreas = workAreas;
    MonitorRect box;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const WaylandOutput& o = outputs[i];
        const bool turned = (o.transform & 1) != 0;
        const int32_t pixelWidth = turned ? o.modeHeight : o.modeWidth;
        const int32_t pixelHeight = turned ? o.modeWidth : o.modeHeight;
        if (!sane(0, pixelWidth) || !sane(0, pixelHeight)) continue;
        MonitorRect bounds;
        if (o.logical && !o.logical->empty() && sane(o.logical->left, o.logical->width()) &&
            sane(o.logical->top, o.logical->height())) {
            bounds = *o.logical;
        } else {
            const int32_t scale = std::clamp(o.scale, 1, 16);
            if (!sane(o.x, pixelWidth) || !sane(o.y, pixelHeight)) continue;
            bounds = {o.x, o.y, o.x + std::max(pixelWidth / scale, 1),
                      o.y + std::max(pixelHeight / scale, 1)};
        }
        const std::string name = o.name.empty() ? "WL-" + std::to_string(i + 1) : o.name;
        report.monitors.push_back({name, bounds, false, pixelWidth, pixelHeight});
        box = BoundingBox(box, bounds);
    }
    report.rootWidth = std::max(box.right, 0);
    report.rootHeight = std::max(box.bottom, 0);
    if (report.monitors.empty()) return report;
    auto first = std::min_element(report.monitors.begin(), report.monitors.end(),
                                  [](const MonitorReport::Entry& a, const MonitorReport::Entry& b) {
                                      const bool aOrigin = a.bounds.left == 0 && a.bounds.top == 0;
                                      const bool bOrigin = b.bounds.left == 0 && b.bounds.top == 0;
                                      if (aOrigin != bOrigin) return aOrigin;
                                      if (a.bounds.top != b.bounds.top) {
                                          return a.bounds.top < b.bounds.top;
                                      }
                                      return a.bounds.left < b.bounds.left;
                                  });
    first->primary = true;
    return report;
}

MonitorReport XWaylandAreasInLogicalSpace(MonitorReport xwayland, const MonitorReport& compositor) {
    MonitorRect logical;
    for (const MonitorReport::Entry& m : compositor.monitors) {
        logical = BoundingBox(logical, m.bounds);
    }
    if (logical.empty()) return xwayland;
    // The X sizes the logical desktop may have: the root's, else at one of
    // the outputs' scales, else its own.
    std::vector<std::pair<int64_t, int64_t>> sizes;
    if (xwayland.rootWidth > 0 && xwayland.rootHeight > 0) {
        sizes.emplace_back(xwayland.rootWidth, xwayland.rootHeight);
    }
    for (const MonitorReport::Entry& m : compositor.monitors) {
        if (m.pixelWidth > 0 && m.pixelHeight > 0 && !m.bounds.empty()) {
            sizes.emplace_back(int64_t(logical.width()) * m.pixelWidth / m.bounds.width(),
                               int64_t(logical.height()) * m.pixelHeight / m.bounds.height());
        }
    }
    sizes.emplace_back(logical.width(), logical.height());
    auto map = [&](const MonitorRect& r, std::pair<int64_t, int64_t> size) {
        auto x = [&](int32_t v) {
            return int32_t(logical.left +
                           (int64_t(v) * logical.width() + size.first / 2) / size.first);
        };
        auto y = [&](int32_t v) {
            return int32_t(logical.top +
                           (int64_t(v) * logical.height() + size.second / 2) / size.second);
        };
        return MonitorRect{x(r.left), y(r.top), x(r.right), y(r.bottom)};
    };
    // KWin writes the desktop's area at the scale X clients had before its
    // last change of outputs, so the root's size is not always its measure.
    // Panels stand at edges: the area of the whole desktop lies within it and
    // reaches its right or bottom edge.
    auto fits = [&](const MonitorRect& r) {
        return r.left >= logical.left - 1 && r.top >= logical.top - 1 &&
               r.right <= logical.right + 1 && r.bottom <= logical.bottom + 1 &&
               (r.right >= logical.right - 1 || r.bottom >= logical.bottom - 1);
    };
    std::pair<int64_t, int64_t> size = sizes.front();
    if (xwayland.desktopWorkArea) {
        for (const auto& candidate : sizes) {
            if (fits(map(*xwayland.desktopWorkArea, candidate))) {
                size = candidate;
                break;
            }
        }
        xwayland.desktopWorkArea = map(*xwayland.desktopWorkArea, size);
    }
    for (MonitorRect& r : xwayland.perMonitorWorkAreas) r = map(r, size);
    return xwayland;
}

}  // namespace kestrine::platform
