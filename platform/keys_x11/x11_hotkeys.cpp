// Global hot keys as passive key grabs on the root window. Every combination is
// grabbed four times, with and without Caps Lock and Num Lock, so that the lock
// keys do not disable it.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/hotkeys.h"
#include "virtual_keys.h"

namespace kestrine::platform {
namespace {

struct Grab {
    std::uint16_t modifiers;
    xcb_keycode_t keycode;
    bool operator==(const Grab&) const = default;
};

class X11HotKeys final : public HotKeys {
  public:
    X11HotKeys(xcb_connection_t* conn, xcb_window_t root)
        : conn_(conn), root_(root), symbols_(xcb_key_symbols_alloc(conn)) {
        numLockMask_ = FindNumLockMask();
    }
    ~X11HotKeys() override {
        for (const auto& [id, grabs] : registered_) Ungrab(grabs);
        xcb_flush(conn_);
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(conn_);
    }

    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override {
        unregisterHotKey(id);
        const std::uint16_t mods = ToXModifiers(modifiers);
        const std::vector<xcb_keycode_t> codes = KeycodesFor(virtualKey);
        if (codes.empty()) return false;

        std::vector<Grab> grabs;
        for (xcb_keycode_t code : codes) {
            for (const auto& [other, otherGrabs] : registered_) {
                for (const Grab& g : otherGrabs) {
                    if (g == Grab{mods, code}) return false;
                }
            }
            grabs.push_back({mods, code});
        }

        std::vector<Grab> done;
        bool refused = false;
        for (const Grab& g : grabs) {
            for (std::uint16_t lock : LockVariants()) {
                const xcb_void_cookie_t cookie =
                    xcb_grab_key_checked(conn_, 1, root_, g.modifiers | lock, g.keycode,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
                if (xcb_generic_error_t* err = xcb_request_check(conn_, cookie)) {
                    std::free(err);
                    refused = true;
                    break;
                }
            }
            done.push_back(g);
            if (refused) break;
        }
        if (refused) {
            Ungrab(done);
            xcb_flush(conn_);
            return false;
        }
        registered_[id] = std::move(grabs);
        xcb_flush(conn_);
        return true;
    }

    void unregisterHotKey(int id) override {
        auto it = registered_.find(id);
        if (it == registered_.end()) return;
        Ungrab(it->second);
        registered_.erase(it);
        xcb_flush(conn_);
    }

    bool keyExists(unsigned virtualKey) override { return !KeycodesFor(virtualKey).empty(); }

    int eventFd() const override { return xcb_get_file_descriptor(conn_); }

    void dispatch(const std::function<void(int)>& pressed) override {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_)) {
            const std::uint8_t type = ev->response_type & 0x7F;
            if (type == XCB_KEY_PRESS) {
                const auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
                const std::uint16_t state =
                    key->state & ~(XCB_MOD_MASK_LOCK | numLockMask_) & kRelevantMask;
                for (const auto& [id, grabs] : registered_) {
                    for (const Grab& g : grabs) {
                        if (g.keycode == key->detail && g.modifiers == state) pressed(id);
                    }
                }
            } else if (type == XCB_MAPPING_NOTIFY) {
                xcb_refresh_keyboard_mapping(symbols_,
                                             reinterpret_cast<xcb_mapping_notify_event_t*>(ev));
            }
            std::free(ev);
        }
    }

  private:
    static constexpr std::uint16_t kRelevantMask =
        XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

    static std::uint16_t ToXModifiers(unsigned m) {
        std::uint16_t x = 0;
        if (m & kModAlt) x |= XCB_MOD_MASK_1;
        if (m & kModControl) x |= XCB_MOD_MASK_CONTROL;
        if (m & kModShift) x |= XCB_MOD_MASK_SHIFT;
        if (m & kModWin) x |= XCB_MOD_MASK_4;
        return x;
    }

    std::vector<std::uint16_t> LockVariants() const {
        std::vector<std::uint16_t> v{0, XCB_MOD_MASK_LOCK};
        if (numLockMask_ != 0) {
            v.push_back(numLockMask_);
            v.push_back(static_cast<std::uint16_t>(numLockMask_ | XCB_MOD_MASK_LOCK));
        }
        return v;
    }

    std::vector<xcb_keycode_t> KeycodesFor(unsigned virtualKey) {
        for (std::uint32_t sym : KeysymsForVirtualKey(virtualKey)) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym);
            if (codes == nullptr) continue;
            std::vector<xcb_keycode_t> out;
            for (xcb_keycode_t* c = codes; *c != XCB_NO_SYMBOL; ++c) out.push_back(*c);
            std::free(codes);
            if (!out.empty()) return out;
        }
        return {};
    }

    std::uint16_t FindNumLockMask() {
        xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(symbols_, XK_Num_Lock);
        if (numLock == nullptr) return 0;
        std::uint16_t mask = 0;
        auto cookie = xcb_get_modifier_mapping(conn_);
        if (auto* reply = xcb_get_modifier_mapping_reply(conn_, cookie, nullptr)) {
            const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
            const int perMod = reply->keycodes_per_modifier;
            for (int mod = 0; mod < 8 && mask == 0; ++mod) {
                for (int k = 0; k < perMod; ++k) {
                    for (xcb_keycode_t* c = numLock; *c != XCB_NO_SYMBOL; ++c) {
                        if (map[mod * perMod + k] == *c) {
                            mask = static_cast<std::uint16_t>(1u << mod);
                        }
                    }
                }
            }
            std::free(reply);
        }
        std::free(numLock);
        return mask;
    }

    void Ungrab(const std::vector<Grab>& grabs) {
        for (const Grab& g : grabs) {
            for (std::uint16_t lock : LockVariants()) {
                xcb_ungrab_key(conn_, g.keycode, root_, g.modifiers | lock);
            }
        }
    }

    xcb_connection_t* conn_;
    xcb_window_t root_;
    xcb_key_symbols_t* symbols_;
    std::uint16_t numLockMask_ = 0;
    std::map<int, std::vector<Grab>> registered_;
};

}  // namespace

std::unique_ptr<HotKeys> CreateX11HotKeys() {
    int screenIndex = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenIndex);
    if (conn == nullptr || xcb_connection_has_error(conn)) {
        if (conn) xcb_disconnect(conn);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenIndex && it.rem; ++i) xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(conn);
        return nullptr;
    }
    return std::make_unique<X11HotKeys>(conn, it.data->root);
}

}  // namespace kestrine::platform
