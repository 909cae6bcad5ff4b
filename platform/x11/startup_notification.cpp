// The startup notification protocol of freedesktop.org: a message is text of
// "key=value" pairs ended by a NUL, broadcast on the root window as client
// messages of 20 bytes, the first of type _NET_STARTUP_INFO_BEGIN, the rest
// _NET_STARTUP_INFO, all from one window so listeners can put them together.
#include "platform/x11/startup_notification.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrine::platform::x11 {
namespace {

constexpr std::size_t kPieceSize = 20;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

std::string StartupRemoveMessage(const std::string& id) {
    std::string message = "remove: ID=\"";
    for (const char c : id) {
        if (c == '"' || c == '\\') message += '\\';
        message += c;
    }
    return message + "\"";
}

bool EndStartupSequence(xcb_connection_t* connection, xcb_window_t window, const std::string& id) {
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
        &std::free);
    const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
    if (!geometry || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) return false;

    std::string message = StartupRemoveMessage(id);
    message.push_back('\0');
    for (std::size_t at = 0; at < message.size(); at += kPieceSize) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        const std::size_t size = std::min(kPieceSize, message.size() - at);
        std::memcpy(event.data.data8, message.data() + at, size);
        xcb_send_event(connection, 0, geometry->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
    return xcb_flush(connection) > 0;
}

}  // namespace kestrine::platform::x11
