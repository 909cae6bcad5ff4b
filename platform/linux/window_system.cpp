#include "platform/window_system.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kestrine::platform {
namespace {

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A socket file alone proves nothing: a compositor that crashed leaves it behind.
bool accepts(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // Never blocking: a server that listens but does not accept (a compositor
    // that hangs, its queue full) must not hold a program's start.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
                    errno == EAGAIN || errno == EINPROGRESS;
    close(fd);
    return ok;
}

// ":N", ":N.S" and "unix:N" are local sockets; a display over the network
// (or any other form) is left for the toolkit to try.
bool xDisplayLive(const std::string& display) {
    if (display.empty()) return false;
    std::string rest;
    if (display[0] == ':') {
        rest = display.substr(1);
    } else if (display.rfind("unix:", 0) == 0) {
        rest = display.substr(5);
    } else {
        return true;
    }
    const std::string number = rest.substr(0, rest.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string path = "/tmp/.X11-unix/X" + number;
    return accepts(path, false) || accepts(path, true);
}

bool pluginIn(const std::string& folders, const std::vector<std::string>& files) {
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        for (const std::string& file : files) {
            struct stat st {};
            std::string plugin = folder;
            plugin += "/platforms/";
            plugin += file;
            if (!folder.empty() && stat(plugin.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string WaylandSocketPath() {
    std::string name = envText("WAYLAND_DISPLAY");
    if (name.empty()) return {};
    if (name[0] == '/') return name;
    const std::string runtime = envText("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string() : runtime + "/" + name;
}

bool WaylandSessionLive() {
    return accepts(WaylandSocketPath(), false);
}

WindowSystemFacts WindowSystemFacts::probe(const std::string& pluginFolders) {
    WindowSystemFacts facts;
    facts.forced = envText("QT_QPA_PLATFORM");
    facts.waylandDisplay = envText("WAYLAND_DISPLAY");
    facts.waylandLive = WaylandSessionLive();
    facts.waylandPlugin = pluginIn(pluginFolders, {"libqwayland-generic.so", "libqwayland-egl.so"});
    facts.display = envText("DISPLAY");
    facts.xLive = xDisplayLive(facts.display);
    facts.xcbPlugin = pluginIn(pluginFolders, {"libqxcb.so"});
    return facts;
}

WindowSystemChoice ChooseWindowSystem(const WindowSystemFacts& facts) {
    WindowSystemChoice choice;
    if (!facts.forced.empty()) {
        choice.platforms = facts.forced;
        return choice;
    }
    std::string wayland = "wayland (";
    if (facts.waylandDisplay.empty()) {
        wayland += "WAYLAND_DISPLAY is not set";
    } else if (!facts.waylandLive) {
        wayland += "no compositor answers at WAYLAND_DISPLAY=" + facts.waylandDisplay;
    } else if (!facts.waylandPlugin) {
        wayland += "Qt's wayland platform plugin is missing: install the package qt6-wayland";
    } else {
        choice.platforms = "wayland";
    }
    std::string xcb = "xcb (";
    if (facts.display.empty()) {
        xcb += "DISPLAY is not set";
    } else if (!facts.xLive) {
        xcb += "no X server answers at DISPLAY=" + facts.display;
    } else if (!facts.xcbPlugin) {
        xcb += "Qt's xcb platform plugin is missing: install the package libqt6gui6";
    } else {
        choice.platforms += choice.platforms.empty() ? "xcb" : ";xcb";
    }
    if (choice.platforms.empty()) {
        choice.problem = "no window system to start on: tried " + wayland + "), " + xcb + ")";
    }
    return choice;
}

bool PrepareWindowSystem(const char* program, const std::string& pluginFolders) {
    const WindowSystemChoice choice = ChooseWindowSystem(WindowSystemFacts::probe(pluginFolders));
    if (choice.platforms.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, choice.problem.c_str());
        return false;
    }
    setenv("QT_QPA_PLATFORM", choice.platforms.c_str(), 1);
    return true;
}

}  // namespace kestrine::platform
