// The monitors of the desktop: where each one lies on the root window, its
// name, its work area, and which one is primary; and a watch on the X server
// that says when they change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrine::platform {

// Root-window pixels; right and bottom are exclusive.
struct MonitorRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const MonitorRect&) const = default;
};

// The overlap of two rectangles; empty when they do not meet.
MonitorRect Intersection(const MonitorRect& a, const MonitorRect& b);
// The smallest rectangle holding both (an empty one adds nothing).
MonitorRect BoundingBox(const MonitorRect& a, const MonitorRect& b);

struct Monitor {
    std::string name;
    MonitorRect bounds;
    MonitorRect workArea;  // inside bounds: the desktop without docked bars
    bool primary = false;
    // The bitmap's size where the desktop draws the monitor at a scale (a HiDPI
    // output whose bounds are logical): its mode in pixels. Zero: its bounds' size.
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    bool operator==(const Monitor&) const = default;
};

struct MonitorLayout {
    int32_t rootWidth = 0;
    int32_t rootHeight = 0;
    std::vector<Monitor> monitors;  // never empty; exactly one is primary
    // The whole desktop's work area (_NET_WORKAREA), clipped to the root.
    std::optional<MonitorRect> desktopWorkArea;
    // False where the image library cannot ask the X display for the primary
    // screen (the compositor's report): a single canvas then takes its size from here.
    bool x11 = true;
    const Monitor& primary() const;
    bool operator==(const MonitorLayout&) const = default;
};

// What the X server says, before it is made into a layout.
struct MonitorReport {
    int32_t rootWidth = 0;
    int32_t rootHeight = 0;
    struct Entry {
        std::string name;
        MonitorRect bounds;
        bool primary = false;
        int32_t pixelWidth = 0;  // as Monitor's
        int32_t pixelHeight = 0;
    };
    // RandR 1.5 monitors, else the active outputs' CRTCs (named after their
    // outputs); empty when RandR has neither.
    std::vector<Entry> monitors;
    // The primary output's CRTC, else the first active one: the screen the
    // single-canvas wallpaper is made for.
    std::optional<MonitorRect> primaryOutput;
    std::optional<MonitorRect> desktopWorkArea;    // _NET_WORKAREA of the current desktop
    std::vector<MonitorRect> perMonitorWorkAreas;  // _GTK_WORKAREAS_D<current desktop>
    bool x11 = true;
};

// Monitors without size are dropped; none left gives the root window as the
// one monitor. The primary is the one RandR marks, else the one on the
// primary output, else the first. Each work area is the desktop's own for
// that monitor where it publishes one, else _NET_WORKAREA, clipped to the
// monitor; the whole monitor when neither leaves anything of it.
MonitorLayout BuildMonitorLayout(const MonitorReport& report);

// Asks the X display named by DISPLAY; nullopt when there is none.
std::optional<MonitorReport> QueryMonitorReport();
std::optional<MonitorLayout> QueryMonitorLayout();

// A connection that listens for the events a change of monitors brings (RandR
// screen, CRTC and output changes, and the root's ConfigureNotify that
// RRSetMonitor and RRDeleteMonitor send). Nothing is polled: the caller waits
// on fd() and calls takeChanges() when it is readable.
class MonitorWatcher {
  public:
    virtual ~MonitorWatcher() = default;
    virtual int fd() const = 0;
    // Reads every pending event; true when one of them may have moved a monitor.
    virtual bool takeChanges() = 0;
};

// Null when there is no X display.
std::unique_ptr<MonitorWatcher> WatchMonitors();

// One output as the compositor describes it: wl_output's mode, scale and
// transform, xdg-output's name and logical place and size.
struct WaylandOutput {
    std::string name;
    int32_t x = 0;  // wl_output's place, for compositors without xdg-output
    int32_t y = 0;
    int32_t modeWidth = 0;  // the current mode, in pixels, before the transform
    int32_t modeHeight = 0;
    int32_t scale = 1;
    int32_t transform = 0;               // wl_output.transform; odd values turn by 90 degrees
    std::optional<MonitorRect> logical;  // xdg-output
    bool operator==(const WaylandOutput&) const = default;
};

// The report of the compositor's outputs. Bounds are logical; the pixel size
// is the mode after the transform. The primary is the output at the origin,
// else the top-left one. `workAreas` are the desktop's areas in the same
// logical space (sway's visible workspaces); outputs without a mode are dropped.
MonitorReport ReportFromWaylandOutputs(const std::vector<WaylandOutput>& outputs,
                                       const std::vector<MonitorRect>& workAreas);

// XWayland's root covers the logical desktop of the compositor's outputs
// (`compositor`), but a compositor that scales X clients itself (KWin, by its
// largest output scale) gives that root more pixels: the report's work areas,
// from XWayland's root, put into the logical space. Unchanged where the sizes
// agree.
MonitorReport XWaylandAreasInLogicalSpace(MonitorReport xwayland, const MonitorReport& compositor);

// The "rect" of every visible workspace in an answer to i3/sway IPC's
// get_workspaces; nothing for an answer that is not such a list.
std::vector<MonitorRect> VisibleWorkspaceRects(const std::string& json);

// The compositor's report, as the session's WAYLAND_DISPLAY names it; nullopt
// when it does not answer within a second or has no output.
std::optional<MonitorLayout> QueryWaylandMonitorLayout();
// Null when there is no compositor to watch.
std::unique_ptr<MonitorWatcher> WatchWaylandMonitors();

// The session's monitors: the compositor's when the session is Wayland (with
// the work areas sway's IPC gives, else those the XWayland root carries), the
// X server's otherwise; nullopt when neither answers.
std::optional<MonitorLayout> QuerySessionMonitorLayout();
// The watch of the same source; null when there is none.
std::unique_ptr<MonitorWatcher> WatchSessionMonitors();

}  // namespace kestrine::platform
