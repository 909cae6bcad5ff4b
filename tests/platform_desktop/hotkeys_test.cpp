#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "keys_x11/virtual_keys.h"
#include "platform/hotkeys.h"
#include "support/xvfb_session.h"

namespace kestrine::platform {
namespace {

TEST(VirtualKeys, TranslateBothWays) {
    struct Case {
        unsigned vk;
        bool hasKey;
    };
    for (const Case c :
         {Case{'N', true}, Case{'7', true}, Case{112, true}, Case{135, true}, Case{100, true},
          Case{220, true}, Case{37, true}, Case{0, false}, Case{255, false}}) {
        const auto syms = KeysymsForVirtualKey(c.vk);
        EXPECT_EQ(!syms.empty(), c.hasKey) << "vk " << c.vk;
        if (!syms.empty()) {
            EXPECT_EQ(VirtualKeyForKeysym(syms.front()), c.vk) << "vk " << c.vk;
        }
    }
}

// Presses a combination with xdotool, then collects the ids the grabber reports.
std::vector<int> PressAndCollect(HotKeys& keys, const char* combo) {
    const std::string cmd = std::string("xdotool key ") + combo;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::vector<int> ids;
    for (int i = 0; i < 250 && ids.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        keys.dispatch([&](int id) { ids.push_back(id); });
    }
    return ids;
}

TEST(X11HotKeys, GrabsDeliverAndRelease) {
    testing::XvfbSession x;
    auto keys = CreateX11HotKeys();
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(keys->registerHotKey(23433, kModControl | kModAlt, 'N'));
    EXPECT_EQ(PressAndCollect(*keys, "ctrl+alt+n"), std::vector<int>{23433});
    // Num Lock on must not disable the grab.
    ASSERT_EQ(std::system("xdotool key Num_Lock"), 0);
    EXPECT_EQ(PressAndCollect(*keys, "ctrl+alt+n"), std::vector<int>{23433});
    ASSERT_EQ(std::system("xdotool key Num_Lock"), 0);

    // The same combination under a second id of the same program is refused.
    EXPECT_FALSE(keys->registerHotKey(23432, kModControl | kModAlt, 'N'));
    // Another program holding it refuses it too, until that program lets go.
    auto other = CreateX11HotKeys();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->registerHotKey(1, kModControl | kModAlt, 'N'));
    keys->unregisterHotKey(23433);
    EXPECT_TRUE(other->registerHotKey(1, kModControl | kModAlt, 'N'));
    EXPECT_EQ(PressAndCollect(*other, "ctrl+alt+n"), std::vector<int>{1});
    std::vector<int> stale;
    keys->dispatch([&](int id) { stale.push_back(id); });
    EXPECT_TRUE(stale.empty());

    // A code with no key on this keyboard cannot be registered, and says why.
    EXPECT_FALSE(keys->registerHotKey(23434, kModControl, 255));
    EXPECT_FALSE(keys->keyExists(255));
    EXPECT_FALSE(keys->keyExists(0x7C)) << "F13: none under Xvfb";
    EXPECT_TRUE(keys->keyExists('N'));
}

}  // namespace
}  // namespace kestrine::platform
