/*
 * Keeps one X connection for the whole process and lends it to one query at a time. withDisplay
 * takes the lock, has the connection reused or reopened, runs the query and then looks whether the
 * connection survived it; if an older one did not, the loop goes round again.
 */
#include "platform/x11/display_connection.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace kestrine::platform::x11 {
namespace {

class KeptDisplay {
  public:
    ~KeptDisplay() { drop(); }

    // The connection to `name`, opened when there is none yet; false when the
    // display cannot be reached.
    bool open(const std::string& name, bool& fresh) {
        fresh = false;
        if (connection_ && name_ == name && !xcb_connection_has_error(connection_)) return true;
        drop();
        int number = 0;
        connection_ = xcb_connect(name.empty() ? nullptr : name.c_str(), &number);
        name_ = name;
        fresh = true;
        // xcb_connect returns an object even on failure, and that too has to be disconnected,
        // which drop does.
        if (xcb_connection_has_error(connection_)) {
            drop();
            return false;
        }
        auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < number && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) {
            drop();
            return false;
        }
        // Points into the connection's own setup data, so it is valid only until the disconnect.
        screen_ = it.data;
        return true;
    }

    Display display() const { return {connection_, screen_}; }
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }

    void drop() {
        if (connection_) xcb_disconnect(connection_);
        connection_ = nullptr;
        screen_ = nullptr;
    }

  private:
    xcb_connection_t* connection_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    std::string name_;
};

}  // namespace

bool withDisplay(const std::function<void(const Display&)>& query) {
    static std::mutex mutex;
    static KeptDisplay kept;
    // Held while the query runs; a query that calls withDisplay itself would deadlock.
    std::lock_guard<std::mutex> lock(mutex);
    const char* env = std::getenv("DISPLAY");
    const std::string name = env ? env : "";
    for (;;) {
        bool fresh = false;
        if (!kept.open(name, fresh)) return false;
        query(kept.display());
        if (!kept.broken()) return true;
        kept.drop();
        // What a new connection could not answer, another would not either.
        if (fresh) return true;
    }
}

}  // namespace kestrine::platform::x11
