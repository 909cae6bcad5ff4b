#include "engine/core/monitor_plan.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>

namespace kestrine::engine {
namespace {

using platform::Monitor;
using platform::MonitorRect;

struct BitmapNames {
    std::string folder;  // with its trailing "/"
    std::string stem;    // "Kestrine"

    explicit BitmapNames(const std::string& bitmapPath) {
        std::size_t slash = bitmapPath.rfind('/');
        folder = slash == std::string::npos ? std::string() : bitmapPath.substr(0, slash + 1);
        stem = bitmapPath.substr(folder.size());
        if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".bmp") == 0) {
            stem.resize(stem.size() - 4);
        }
    }
    std::string prefix() const { return stem + "-"; }
};

// A monitor's name as part of a file name: letters, digits, ".", "_" and "-"
// stay, anything else becomes "_", so no name reaches outside the folder.
std::string fileNamePart(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '_' || c == '-';
        out += plain ? char(c) : '_';
    }
    return out.empty() ? "monitor" : out;
}

// Every file name of a plan is different: a later monitor whose name gives
// one already taken gets a number after it.
class FileNames {
  public:
    FileNames(const BitmapNames& names, const std::string& bitmapPath)
        : names_(names), taken_{bitmapPath, spanned()} {}
    std::string spanned() const { return names_.folder + names_.prefix() + "spanned.bmp"; }
    std::string forMonitor(const std::string& monitorName) {
        const std::string base = names_.folder + names_.prefix() + fileNamePart(monitorName);
        std::string path = base + ".bmp";
        for (int n = 2; std::find(taken_.begin(), taken_.end(), path) != taken_.end(); ++n) {
            path = base + "-" + std::to_string(n) + ".bmp";
        }
        taken_.push_back(path);
        return path;
    }

  private:
    const BitmapNames& names_;
    std::vector<std::string> taken_;
};

ScreenJob jobFor(int32_t width, int32_t height, const MonitorRect& area, int32_t originX,
                 int32_t originY, bool useWorkArea) {
    // Without the option the work area makes no difference, so it does not
    // tell canvases apart.
    if (!useWorkArea) return {width, height, 0, 0, width, height, {}};
    return {width,
            height,
            area.left - originX,
            area.top - originY,
            area.right - originX,
            area.bottom - originY,
            {}};
}

// A monitor drawn at a scale gets a canvas of its pixels, the work area scaled with it.
ScreenJob monitorJob(const Monitor& m, bool useWorkArea) {
    const int32_t w = m.pixelWidth > 0 ? m.pixelWidth : m.bounds.width();
    const int32_t h = m.pixelHeight > 0 ? m.pixelHeight : m.bounds.height();
    if (w == m.bounds.width() && h == m.bounds.height()) {
        return jobFor(w, h, m.workArea, m.bounds.left, m.bounds.top, useWorkArea);
    }
    auto scaled = [](int32_t offset, int32_t pixels, int32_t logical) {
        return int32_t((int64_t(offset) * pixels + logical / 2) / logical);
    };
    const MonitorRect& a = m.workArea;
    const MonitorRect& b = m.bounds;
    const MonitorRect area{b.left + scaled(a.left - b.left, w, b.width()),
                           b.top + scaled(a.top - b.top, h, b.height()),
                           b.left + scaled(a.right - b.left, w, b.width()),
                           b.top + scaled(a.bottom - b.top, h, b.height())};
    return jobFor(w, h, area, b.left, b.top, useWorkArea);
}

// The primary first, then the others in the order the server lists them.
std::vector<const Monitor*> primaryFirst(const platform::MonitorLayout& layout) {
    std::vector<const Monitor*> order{&layout.primary()};
    for (const Monitor& m : layout.monitors) {
        if (&m != order.front()) order.push_back(&m);
    }
    return order;
}

void addFile(MonitorPlan& plan, const std::string& path) {
    if (std::find(plan.files.begin(), plan.files.end(), path) == plan.files.end()) {
        plan.files.push_back(path);
    }
}

}  // namespace

std::vector<const Monitor*> PictureOrder(const platform::MonitorLayout& layout) {
    std::vector<const Monitor*> order = primaryFirst(layout);
    std::stable_sort(order.begin() + 1, order.end(), [](const Monitor* a, const Monitor* b) {
        if (a->bounds.left != b->bounds.left) return a->bounds.left < b->bounds.left;
        return a->bounds.top < b->bounds.top;
    });
    return order;
}

MonitorMode MonitorModeFrom(int32_t stored) {
    switch (stored) {
        case 0:
            return MonitorMode::Primary;
        case 2:
            return MonitorMode::Spanned;
        case 3:
            return MonitorMode::OwnPictures;
        default:
            return MonitorMode::EachMonitor;
    }
}

MonitorPlan PlanMonitors(const std::optional<platform::MonitorLayout>& layout, MonitorMode mode,
                         bool useWorkArea, const std::string& bitmapPath) {
    MonitorPlan plan;
    plan.wallpaperFile = bitmapPath;
    plan.files = {bitmapPath};
    if (layout && !layout->x11) {
        plan.singleScreen = monitorJob(layout->primary(), useWorkArea);
        plan.singleScreen->bitmap = bitmapPath;
    }
    if (!layout || layout->monitors.size() < 2 || mode == MonitorMode::Primary) return plan;

    const BitmapNames names(bitmapPath);
    FileNames files(names, bitmapPath);
    plan.pictures.rootWidth = layout->rootWidth;
    plan.pictures.rootHeight = layout->rootHeight;
    const std::vector<const Monitor*> order = primaryFirst(*layout);

    if (mode == MonitorMode::Spanned) {
        MonitorRect box;
        for (const Monitor* m : order) box = platform::BoundingBox(box, m->bounds);
        MonitorRect area = box;
        if (layout->desktopWorkArea) {
            MonitorRect on = platform::Intersection(*layout->desktopWorkArea, box);
            if (!on.empty()) area = on;
        }
        ScreenJob job = jobFor(box.width(), box.height(), area, box.left, box.top, useWorkArea);
        job.bitmap = bitmapPath;
        plan.canvases.push_back(job);
        for (const Monitor* m : order) {
            plan.pictures.monitors.push_back({m->name, m->bounds, bitmapPath,
                                              m->bounds.left - box.left, m->bounds.top - box.top,
                                              files.forMonitor(m->name), m->primary});
            addFile(plan, plan.pictures.monitors.back().ownFile);
        }
        plan.pictures.spannedFile = bitmapPath;
        return plan;
    }

    if (mode == MonitorMode::OwnPictures) {
        for (const Monitor* m : PictureOrder(*layout)) {
            ScreenJob job = monitorJob(*m, useWorkArea);
            job.bitmap = plan.canvases.empty() ? bitmapPath : files.forMonitor(m->name);
            plan.canvases.push_back(job);
            addFile(plan, job.bitmap);
            plan.pictures.monitors.push_back(
                {m->name, m->bounds, job.bitmap, 0, 0, job.bitmap, m->primary});
        }
        plan.pictures.spannedFile = files.spanned();
        addFile(plan, plan.pictures.spannedFile);
        return plan;
    }

    for (const Monitor* m : order) {
        ScreenJob job = monitorJob(*m, useWorkArea);
        auto same =
            std::find_if(plan.canvases.begin(), plan.canvases.end(), [&](const ScreenJob& j) {
                ScreenJob unnamed = j;
                unnamed.bitmap.clear();
                return unnamed == job;
            });
        if (same == plan.canvases.end()) {
            job.bitmap = plan.canvases.empty() ? bitmapPath : files.forMonitor(m->name);
            plan.canvases.push_back(job);
            addFile(plan, job.bitmap);
            same = plan.canvases.end() - 1;
        }
        plan.pictures.monitors.push_back(
            {m->name, m->bounds, same->bitmap, 0, 0, same->bitmap, m->primary});
    }
    plan.pictures.spannedFile = files.spanned();
    addFile(plan, plan.pictures.spannedFile);
    return plan;
}

void RemoveStaleMonitorFiles(const MonitorPlan& plan, const std::string& bitmapPath) {
    const BitmapNames names(bitmapPath);
    DIR* dir = opendir(names.folder.empty() ? "." : names.folder.c_str());
    if (!dir) return;
    const std::string prefix = names.prefix();
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".bmp") != 0) {
            continue;
        }
        const std::string path = names.folder + name;
        if (std::find(plan.files.begin(), plan.files.end(), path) == plan.files.end()) {
            unlink(path.c_str());
        }
    }
    closedir(dir);
}

}  // namespace kestrine::engine
