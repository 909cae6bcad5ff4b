// The session's monitors as the engine learns them, one line each, asked from
// inside another user's session.
#include <cstdio>

#include "platform/monitors.h"

int main() {
    const auto layout = kestrine::platform::QuerySessionMonitorLayout();
    if (!layout) {
        std::puts("none");
        return 1;
    }
    for (const auto& m : layout->monitors) {
        std::printf("%s %d,%d,%d,%d work %d,%d,%d,%d pixels %dx%d%s\n", m.name.c_str(),
                    m.bounds.left, m.bounds.top, m.bounds.right, m.bounds.bottom, m.workArea.left,
                    m.workArea.top, m.workArea.right, m.workArea.bottom, m.pixelWidth,
                    m.pixelHeight, m.primary ? " primary" : "");
    }
    return 0;
}
