// The monitor report from the Wayland compositor (wl_output with xdg-output),
// its watch, and the choice of source by session.
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foreground_app.h"
#include "platform/monitors.h"
#include "platform/wayland/dispatch.h"
#include "platform/window_system.h"
#include "xdg-output-client.h"

namespace kestrine::platform {
namespace {

using wayland::Clock;

// A compositor that stops answering must not hold a change or the engine's start.
constexpr std::chrono::milliseconds kAnswerDeadline{1000};
constexpr int kIpcDeadlineMs = 1000;
constexpr uint32_t kIpcGetWorkspaces = 1;
// No desktop has more; past it, a compositor's flood of globals is not followed.
constexpr std::size_t kMaxOutputs = 64;

struct DisplayCloser {
    void operator()(wl_display* d) const { wl_display_disconnect(d); }
};

struct Output {
    uint32_t global = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    WaylandOutput facts;
    std::string outputName;  // wl_output's own (version 4), when xdg-output has none
    bool* changed = nullptr;
    ~Output() {
        if (xdg) zxdg_output_v1_destroy(xdg);
        if (output) {
            if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
                wl_output_release(output);
            } else {
                wl_output_destroy(output);
            }
        }
    }
};

void onGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                const char*, const char*, int32_t transform) {
    auto* o = static_cast<Output*>(data);
    o->facts.x = x;
    o->facts.y = y;
    o->facts.transform = transform;
}
void onMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto* o = static_cast<Output*>(data);
    o->facts.modeWidth = width;
    o->facts.modeHeight = height;
}
void onDone(void* data, wl_output*) {
    auto* o = static_cast<Output*>(data);
    if (o->changed) *o->changed = true;
}
void onScale(void* data, wl_output*, int32_t factor) {
    static_cast<Output*>(data)->facts.scale = factor;
}
void onName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->outputName = name ? name : "";
}
void onDescription(void*, wl_output*, const char*) {}
const wl_output_listener outputListener = {onGeometry, onMode, onDone,
                                           onScale,    onName, onDescription};

void onLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* o = static_cast<Output*>(data);
    MonitorRect r = o->facts.logical.value_or(MonitorRect{});
    o->facts.logical = MonitorRect{x, y, x + r.width(), y + r.height()};
}
void onLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* o = static_cast<Output*>(data);
    MonitorRect r = o->facts.logical.value_or(MonitorRect{});
    o->facts.logical = MonitorRect{r.left, r.top, r.left + width, r.top + height};
}
void onXdgDone(void* data, zxdg_output_v1*) {
    auto* o = static_cast<Output*>(data);
    if (o->changed) *o->changed = true;
}
void onXdgName(void* data, zxdg_output_v1*, const char* name) {
    static_cast<Output*>(data)->facts.name = name ? name : "";
}
void onXdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener xdgListener = {onLogicalPosition, onLogicalSize, onXdgDone, onXdgName,
                                             onXdgDescription};

// The outputs of one connection, followed as the compositor adds and removes them.
class Outputs {
  public:
    explicit Outputs(wl_display* display) : registry_(wl_display_get_registry(display)) {
        wl_registry_add_listener(registry_, &registryListener, this);
    }
    ~Outputs() {
        outputs_.clear();
        if (manager_) zxdg_output_manager_v1_destroy(manager_);
        wl_registry_destroy(registry_);
    }
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    // Gives every output without one its xdg-output, once the manager is known.
    void describeAll() {
        if (!manager_) return;
        for (auto& o : outputs_) {
            if (o->xdg) continue;
            o->xdg = zxdg_output_manager_v1_get_xdg_output(manager_, o->output);
            zxdg_output_v1_add_listener(o->xdg, &xdgListener, o.get());
        }
    }
    std::vector<WaylandOutput> facts() const {
        std::vector<WaylandOutput> all;
        for (const auto& o : outputs_) {
            WaylandOutput f = o->facts;
            if (f.name.empty()) f.name = o->outputName;
            all.push_back(f);
        }
        return all;
    }
    // From now on, every event of an output, and an output added or removed, is a change.
    void watch(bool* changed) {
        changed_ = changed;
        for (auto& o : outputs_) o->changed = changed;
    }

  private:
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version) {
        auto* self = static_cast<Outputs*>(data);
        if (std::strcmp(interface, wl_output_interface.name) == 0) {
            if (self->outputs_.size() >= kMaxOutputs) return;
            auto o = std::make_unique<Output>();
            o->global = name;
            o->output = static_cast<wl_output*>(
                wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 4u)));
            wl_output_add_listener(o->output, &outputListener, o.get());
            o->changed = self->changed_;
            self->outputs_.push_back(std::move(o));
            self->describeAll();
            if (self->changed_) *self->changed_ = true;
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
                   !self->manager_) {
            self->manager_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
                registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
            self->describeAll();
        }
    }
    static void onGlobalRemove(void* data, wl_registry*, uint32_t name) {
        auto* self = static_cast<Outputs*>(data);
        auto it = std::find_if(self->outputs_.begin(), self->outputs_.end(),
                               [&](const auto& o) { return o->global == name; });
        if (it == self->outputs_.end()) return;
        self->outputs_.erase(it);
        if (self->changed_) *self->changed_ = true;
    }
    static constexpr wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

    wl_registry* registry_;
    zxdg_output_manager_v1* manager_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    bool* changed_ = nullptr;
};

using Display = std::unique_ptr<wl_display, DisplayCloser>;

// The outputs with all they describe: globals, then their events, then the
// xdg-output events of outputs bound in between.
bool learnOutputs(wl_display* d, Outputs& outputs) {
    const Clock::time_point deadline = Clock::now() + kAnswerDeadline;
    for (int i = 0; i < 3; ++i) {
        if (!wayland::RoundTrip(d, deadline)) return false;
        outputs.describeAll();
    }
    return true;
}

class WaylandMonitorWatcher final : public MonitorWatcher {
  public:
    explicit WaylandMonitorWatcher(Display d) : display_(std::move(d)), outputs_(display_.get()) {}
    bool start() {
        if (!learnOutputs(display_.get(), outputs_)) return false;
        outputs_.watch(&changed_);
        changed_ = false;
        return true;
    }
    int fd() const override { return wl_display_get_fd(display_.get()); }
    bool takeChanges() override {
        wl_display* d = display_.get();
        if (!broken_) {
            // Only what has arrived: the fd said so, and nothing here waits.
            if (!wayland::DispatchUntil(d, Clock::now(), nullptr) && wl_display_get_error(d) != 0) {
                broken_ = true;
                changed_ = true;
            }
        }
        const bool changed = changed_;
        changed_ = false;
        return changed;
    }

  private:
    Display display_;
    Outputs outputs_;
    bool changed_ = false;
    bool broken_ = false;
};

std::optional<std::string> swaySocket() {
    SessionFacts facts = SessionFacts::fromProcess();
    if (facts.swaySocket.empty()) return std::nullopt;
    return facts.swaySocket;
}

}  // namespace

std::optional<MonitorLayout> QueryWaylandMonitorLayout() {
    Display display(wl_display_connect(nullptr));
    if (!display) return std::nullopt;
    std::vector<WaylandOutput> facts;
    {
        Outputs outputs(display.get());
        if (!learnOutputs(display.get(), outputs)) return std::nullopt;
        facts = outputs.facts();
    }
    MonitorReport report = ReportFromWaylandOutputs(facts, {});
    if (report.monitors.empty()) return std::nullopt;
    if (std::optional<std::string> socket = swaySocket()) {
        if (std::optional<std::string> answer =
                i3IpcRequest(*socket, kIpcGetWorkspaces, "", kIpcDeadlineMs)) {
            report.perMonitorWorkAreas = VisibleWorkspaceRects(*answer);
        }
    } else if (const char* x = std::getenv("DISPLAY"); x && *x) {
        // GNOME and KDE tell their panels only to XWayland's root window.
        if (std::optional<MonitorReport> xwayland = QueryMonitorReport()) {
            const MonitorReport areas = XWaylandAreasInLogicalSpace(*xwayland, report);
            report.perMonitorWorkAreas = areas.perMonitorWorkAreas;
            report.desktopWorkArea = areas.desktopWorkArea;
        }
    }
    return BuildMonitorLayout(report);
}

std::unique_ptr<MonitorWatcher> WatchWaylandMonitors() {
    Display display(wl_display_connect(nullptr));
    if (!display) return nullptr;
    auto watcher = std::make_unique<WaylandMonitorWatcher>(std::move(display));
    if (!watcher->start()) return nullptr;
    return watcher;
}

std::optional<MonitorLayout> QuerySessionMonitorLayout() {
    if (WaylandSessionLive()) return QueryWaylandMonitorLayout();
    return QueryMonitorLayout();
}

std::unique_ptr<MonitorWatcher> WatchSessionMonitors() {
    if (WaylandSessionLive()) return WatchWaylandMonitors();
    return WatchMonitors();
}

}  // namespace kestrine::platform
