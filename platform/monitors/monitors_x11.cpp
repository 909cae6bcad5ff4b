// The monitor report from the X server: RandR 1.5 monitors (user-defined ones
// included), else the CRTCs of the active outputs, and the work areas the
// window manager publishes on the root window.
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/monitors.h"
#include "platform/x11/display_connection.h"

namespace kestrine::platform {
namespace {

// libxcb allocates replies with malloc and leaves them to the caller, so free and not delete has
// to release them.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// xcb_connect returns an object even when it fails, and that one too must go to xcb_disconnect.
struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// Sizes beyond any screen are not trusted.
constexpr uint32_t kMaxCoordinate = 65535;
// No desktop has more; a larger index is a damaged property.
constexpr uint32_t kMaxDesktops = 1024;
constexpr uint32_t kMaxWorkAreas = 64;

xcb_screen_t* screenOf(xcb_connection_t* c, int number) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The iterator can only step forward. rem reaches 0 when the server has fewer screens than
    // number asks for, and the answer is then null.
    for (int i = 0; i < number && it.rem; ++i) xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

std::string atomName(xcb_connection_t* c, xcb_atom_t atom) {
    Reply<xcb_get_atom_name_reply_t> r(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!r) return {};
    // The name in the reply has no terminating zero, so its length has to go with it.
    return {xcb_get_atom_name_name(r.get()), std::size_t(xcb_get_atom_name_name_length(r.get()))};
}

// The request passes 1 for only-if-exists, so a name that nobody has registered gives
// XCB_ATOM_NONE and is not created on the server. A failed request gives the same answer.
xcb_atom_t atomNamed(xcb_connection_t* c, const std::string& name) {
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.c_str()), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// CARDINAL values of a root property, at most `count` of them.
std::vector<uint32_t> cardinals(xcb_connection_t* c, xcb_window_t root, const std::string& name,
                                uint32_t count) {
    const xcb_atom_t atom = atomNamed(c, name);
    if (atom == XCB_ATOM_NONE) return {};
    // Offset and length are counted in 32-bit units here, so count is directly the number of
    // values.
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom, XCB_ATOM_CARDINAL, 0, count), nullptr));
    // Both must match before the data is read as 32-bit numbers. A property that is not set on the
    // root has format 0 and ends here as well.
    if (!r || r->format != 32 || r->type != XCB_ATOM_CARDINAL) return {};
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    // The length comes in bytes: 16 bytes are 4 values.
    const int n = xcb_get_property_value_length(r.get()) / 4;
    return {v, v + n};
}

// x, y, width, height as the desktop writes them.
std::optional<MonitorRect> rectOf(const uint32_t* v) {
    // The limit also keeps the sums below in range: 65535 + 65535 = 131070 fits int32_t easily.
    if (v[0] > kMaxCoordinate || v[1] > kMaxCoordinate || v[2] > kMaxCoordinate ||
        v[3] > kMaxCoordinate) {
        return std::nullopt;
    }
    const auto x = int32_t(v[0]), y = int32_t(v[1]);
    return MonitorRect{x, y, x + int32_t(v[2]), y + int32_t(v[3])};
}

void readWorkAreas(xcb_connection_t* c, xcb_window_t root, MonitorReport& report) {
    const auto current = cardinals(c, root, "_NET_CURRENT_DESKTOP", 1);
    // A window manager that does not publish the current desktop is treated as showing the first
    // one.
    const uint32_t desktop = current.empty() ? 0 : current[0];
    if (desktop >= kMaxDesktops) return;
    // The property holds four values for each desktop in turn. Desktop 2 needs 4 * 3 = 12 of them,
    // and numbers 8 to 11 are its own. A shorter property leaves desktopWorkArea unset.
    const auto all = cardinals(c, root, "_NET_WORKAREA", 4 * (desktop + 1));
    if (all.size() >= 4 * std::size_t(desktop + 1)) {
        report.desktopWorkArea = rectOf(all.data() + 4 * std::size_t(desktop));
    }
    const auto each =
        cardinals(c, root, "_GTK_WORKAREAS_D" + std::to_string(desktop), 4 * kMaxWorkAreas);
    // An incomplete group at the end is not read, and a refused rectangle is skipped without
    // losing those after it.
    for (std::size_t i = 0; i + 4 <= each.size(); i += 4) {
        if (auto r = rectOf(each.data() + i)) report.perMonitorWorkAreas.push_back(*r);
    }
}

std::optional<MonitorRect> crtcRect(xcb_connection_t* c, xcb_randr_crtc_t crtc) {
    // An output that is switched off has no CRTC and so no rectangle.
    if (crtc == XCB_NONE) return std::nullopt;
    Reply<xcb_randr_get_crtc_info_reply_t> info(xcb_randr_get_crtc_info_reply(
        c, xcb_randr_get_crtc_info(c, crtc, XCB_CURRENT_TIME), nullptr));
    if (!info || info->width == 0 || info->height == 0) return std::nullopt;
    // The 16-bit fields are widened to int before adding, so 32767 + 65535 = 102302 does not wrap.
    return MonitorRect{info->x, info->y, info->x + info->width, info->y + info->height};
}

struct OutputState {
    std::string name;
    xcb_randr_crtc_t crtc = XCB_NONE;
};

std::optional<OutputState> outputState(xcb_connection_t* c, xcb_randr_output_t output) {
    Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
        c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
    if (!info) return std::nullopt;
    const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
    return OutputState{{name, std::size_t(xcb_randr_get_output_info_name_length(info.get()))},
                       info->crtc};
}

// Tells the server that this client knows RandR up to 1.5 and compares the version it answers
// with. minor counts within version 1: a 1.3 server passes for 3 and fails for 5, while a higher
// major version passes for both.
bool randrAtLeast(xcb_connection_t* c, uint32_t minor) {
    // This data belongs to the connection's cache and must not be freed, unlike the replies.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present) return false;
    Reply<xcb_randr_query_version_reply_t> v(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    return v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= minor));
}

void readMonitors(xcb_connection_t* c, xcb_window_t root, MonitorReport& report) {
    // The 1 asks for active monitors only. Without a reply the list stays empty, and
    // BuildMonitorLayout then treats the whole root as one monitor.
    Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!monitors) return;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        report.monitors.push_back({atomName(c, m->name),
                                   {m->x, m->y, m->x + m->width, m->y + m->height},
                                   m->primary != 0});
    }
}

// The primary output's CRTC, else the first active output's; with RandR
// older than 1.5 every active CRTC also becomes a monitor of its own.
void readOutputs(xcb_connection_t* c, xcb_window_t root, bool asMonitors, MonitorReport& report) {
    Reply<xcb_randr_get_output_primary_reply_t> primary(
        xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, root), nullptr));
    if (primary && primary->output != XCB_NONE) {
        if (auto state = outputState(c, primary->output)) {
            // This stays empty when the primary output is switched off, and the loop below then
            // fills it from the first active output.
            report.primaryOutput = crtcRect(c, state->crtc);
        }
    }
    // The "current" request returns what the server already knows; the older one may probe the
    // hardware, which can be slow.
    Reply<xcb_randr_get_screen_resources_current_reply_t> res(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!res) return;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(res.get());
    const int n = xcb_randr_get_screen_resources_current_outputs_length(res.get());
    std::vector<xcb_randr_crtc_t> seen;
    for (int i = 0; i < n; ++i) {
        std::optional<OutputState> state = outputState(c, outputs[i]);
        if (!state) continue;
        std::optional<MonitorRect> rect = crtcRect(c, state->crtc);
        if (!rect) continue;
        if (!report.primaryOutput) report.primaryOutput = rect;
        // Mirrored outputs share a CRTC, which is listed once under the first output's name. If
        // the primary is a later mirror, no entry is marked, and primaryIndex finds the monitor by
        // its equality with primaryOutput.
        if (!asMonitors || std::find(seen.begin(), seen.end(), state->crtc) != seen.end()) continue;
        seen.push_back(state->crtc);
        const bool isPrimary = primary && primary->output == outputs[i];
        report.monitors.push_back({state->name, *rect, isPrimary});
    }
}

// Owns a connection used for nothing but events. The caller waits until fd() is readable and then
// calls takeChanges(), which empties the queue and answers once for however many events were in
// it.
class X11MonitorWatcher final : public MonitorWatcher {
  public:
    X11MonitorWatcher(Connection c, uint8_t randrBase) : c_(std::move(c)), randrBase_(randrBase) {}
    int fd() const override { return xcb_get_file_descriptor(c_.get()); }
    bool takeChanges() override {
        bool changed = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_.get())) {
            // The top bit only marks an event sent by another client and is no part of its type.
            const uint8_t type = e->response_type & 0x7F;
            // ConfigureNotify tells of a new root size even without RandR. RandR's own events are
            // numbered from a base the server assigns, so they can be recognised only by adding
            // it.
            if (type == XCB_CONFIGURE_NOTIFY ||
                (randrBase_ != 0 && (type == randrBase_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                     type == randrBase_ + XCB_RANDR_NOTIFY))) {
                changed = true;
            }
            std::free(e);
        }
        // A broken connection would wake the caller for ever; it says so once.
        if (xcb_connection_has_error(c_.get()) && !broken_) {
            broken_ = true;
            changed = true;
        }
        return changed;
    }

  private:
    Connection c_;
    // 0 means that RandR events were not asked for.
    uint8_t randrBase_;
    bool broken_ = false;
};

}  // namespace

// The result is set as the last step, so a missing display or root geometry gives nullopt. The
// other queries may fail singly and only leave their part of the report empty.
std::optional<MonitorReport> QueryMonitorReport() {
    std::optional<MonitorReport> result;
    x11::withDisplay([&](const x11::Display& display) {
        xcb_connection_t* c = display.connection;
        MonitorReport report;
        // The connection's setup data keeps the size the root had when it was made.
        Reply<xcb_get_geometry_reply_t> root(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, display.screen->root), nullptr));
        if (!root) return;
        report.rootWidth = root->width;
        report.rootHeight = root->height;
        // The primary output and the current resources need RandR 1.3, monitors need 1.5. On 1.5
        // readOutputs still runs, but only to find primaryOutput; on 1.3 and 1.4 it supplies the
        // monitors too.
        if (randrAtLeast(c, 3)) {
            const bool haveMonitors = randrAtLeast(c, 5);
            if (haveMonitors) readMonitors(c, display.screen->root, report);
            readOutputs(c, display.screen->root, !haveMonitors, report);
        }
        readWorkAreas(c, display.screen->root, report);
        result = std::move(report);
    });
    return result;
}

std::optional<MonitorLayout> QueryMonitorLayout() {
    std::optional<MonitorReport> report = QueryMonitorReport();
    if (!report) return std::nullopt;
    return BuildMonitorLayout(*report);
}

std::unique_ptr<MonitorWatcher> WatchMonitors() {
    int number = 0;
    // The watcher needs a connection that stays open as long as it lives; on the early returns
    // below conn closes it.
    Connection conn(xcb_connect(nullptr, &number));
    xcb_connection_t* c = conn.get();
    if (xcb_connection_has_error(c)) return nullptr;
    const xcb_screen_t* screen = screenOf(c, number);
    if (!screen) return nullptr;
    uint8_t randrBase = 0;
    // CRTC and output change events came with RandR 1.2. An older server leaves the base at 0, and
    // ConfigureNotify alone reports changes.
    if (randrAtLeast(c, 2)) {
        randrBase = xcb_get_extension_data(c, &xcb_randr_id)->first_event;
        xcb_randr_select_input(c, screen->root,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    // Other clients' event masks on the root stay as they are: each client has its own.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    // Requests wait in a buffer on the client's side. Unsent, they would leave the caller waiting
    // on fd() for events the server was never asked for.
    xcb_flush(c);
    return std::make_unique<X11MonitorWatcher>(std::move(conn), randrBase);
}

}  // namespace kestrine::platform
