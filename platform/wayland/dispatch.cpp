#include "platform/wayland/dispatch.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace kestrine::platform::wayland {
namespace {

void onSyncDone(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener syncListener = {onSyncDone};

}  // namespace

bool DispatchUntil(wl_display* d, Clock::time_point deadline, const bool* done) {
    while (!(done && *done)) {
        while (wl_display_prepare_read(d) != 0) {
            if (wl_display_dispatch_pending(d) < 0) return false;
        }
        if (done && *done) {
            wl_display_cancel_read(d);
            break;
        }
        if (wl_display_flush(d) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(d);
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{wl_display_get_fd(d), POLLIN, 0};
        const int ready = poll(&p, 1, int(std::max<int64_t>(left.count(), 0)));
        if (ready <= 0) {
            wl_display_cancel_read(d);
            if (ready < 0 && errno == EINTR) continue;
            return false;
        }
        if (wl_display_read_events(d) < 0 || wl_display_dispatch_pending(d) < 0) return false;
    }
    return wl_display_get_error(d) == 0;
}

bool RoundTrip(wl_display* d, Clock::time_point deadline) {
    bool done = false;
    wl_callback* callback = wl_display_sync(d);
    wl_callback_add_listener(callback, &syncListener, &done);
    const bool ok = DispatchUntil(d, deadline, &done);
    wl_callback_destroy(callback);
    return ok && done;
}

}  // namespace kestrine::platform::wayland
