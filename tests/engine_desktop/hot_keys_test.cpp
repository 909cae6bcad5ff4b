#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine_hot_keys.h"
#include "tests/engine/support.h"

namespace kestrine::engine {
namespace {

using platform::kModAlt;
using platform::kModControl;
using platform::kModShift;
using platform::kModWin;

// Keeps registrations as the desktop would: a combination held once, by one
// id, and combinations in `taken` held by another program.
class RecordingHotKeys final : public platform::HotKeys {
  public:
    struct Call {
        std::string what;
        int id;
        unsigned modifiers = 0;
        unsigned key = 0;
        bool operator==(const Call&) const = default;
    };
    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override {
        calls.push_back({"register", id, modifiers, virtualKey});
        const auto combo = std::make_pair(modifiers, virtualKey);
        if (taken.count(combo) || !keyExists(virtualKey)) return false;
        for (const auto& [other, held] : held_)
            if (held == combo) return false;
        held_[id] = combo;
        return true;
    }
    void unregisterHotKey(int id) override {
        calls.push_back({"unregister", id});
        held_.erase(id);
    }
    bool keyExists(unsigned virtualKey) override { return !missing.count(virtualKey); }
    int eventFd() const override { return -1; }
    void dispatch(const std::function<void(int)>&) override {}

    std::vector<Call> calls;
    std::set<std::pair<unsigned, unsigned>> taken;
    std::set<unsigned> missing;  // codes without a key on this keyboard
    std::map<int, std::pair<unsigned, unsigned>> held_;
};

class MapSettings final : public SettingsStore {
  public:
    std::string readString(std::string_view name, std::string_view fallback) override {
        auto it = values.find(std::string(name));
        return it == values.end() ? std::string(fallback) : it->second;
    }
    int32_t readInteger(std::string_view, int32_t fallback) override { return fallback; }
    bool readBool(std::string_view, bool fallback) override { return fallback; }
    void writeString(std::string_view, std::string_view) override {}
    void writeInteger(std::string_view, int32_t) override {}
    void writeDesktopString(std::string_view, std::string_view) override {}
    void writeDesktopInteger(std::string_view, int32_t) override {}
    std::map<std::string, std::string> values;
};

struct Rig {
    RecordingHotKeys keys;
    MapSettings settings;
    test::TableTexts texts;
    std::vector<test::Balloon> balloons;
    Rig() {
        texts.table["SetHotKeyError"] = "Hot key";
        texts.table["CantSetHotKey"] = "Cannot set %s";
        texts.table["HotKeyNotOnKeyboard"] = "No key for %s";
    }
    void reload() {
        RegisterEngineHotKeys(keys, settings, texts,
                              [this](const std::string& t, const std::string& x, IconKind k) {
                                  balloons.push_back({t, x, k});
                              });
    }
};

TEST(EngineHotKeys, RowsInOrderWithTheirIds) {
    const auto rows = EngineHotKeyRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].setting.name, "NextWallShortCut");
    EXPECT_EQ(rows[0].id, 23433u);
    EXPECT_EQ(rows[1].setting.name, "PrevWallShortCut");
    EXPECT_EQ(rows[1].id, 23432u);
    EXPECT_EQ(rows[2].setting.name, "ShowUIShortCut");
    EXPECT_EQ(rows[2].id, 23434u);
}

TEST(EngineHotKeys, StoredTextsBecomeRegistrations) {
    struct Case {
        const char* stored;
        bool registered;
        unsigned modifiers;
        unsigned key;
    };
    const Case cases[] = {
        {"-16462", true, kModWin | kModControl, 78},
        {"57456", true, kModAlt | kModControl | kModShift, 112},  // 0xE070
        {"16401", true, kModControl, 17},
        {"8257", true, kModShift, 65},
        {"65", true, 0, 65},
        {"-65", true, kModWin, 65},
        {"17", false, 0, 0},
        {"16", false, 0, 0},
        {"-18", false, 0, 0},
        {"0", false, 0, 0},
        {"", false, 0, 0},
        {"Ctrl+N", false, 0, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.settings.values["NextWallShortCut"] = c.stored;
        rig.reload();
        std::vector<RecordingHotKeys::Call> want{{"unregister", 23433}};
        if (c.registered) want.push_back({"register", 23433, c.modifiers, c.key});
        want.push_back({"unregister", 23432});
        want.push_back({"unregister", 23434});
        EXPECT_EQ(rig.keys.calls, want) << "stored " << c.stored;
        EXPECT_TRUE(rig.balloons.empty()) << "stored " << c.stored;
    }
}

TEST(EngineHotKeys, FailuresNameTheCombinationAndTheOtherRowsGoOn) {
    Rig rig;
    rig.settings.values["NextWallShortCut"] = "57456";  // Ctrl + Shift + Alt + F1
    rig.settings.values["PrevWallShortCut"] = "57456";  // the same again
    rig.settings.values["ShowUIShortCut"] = "-16462";   // taken elsewhere
    rig.keys.taken.insert({kModWin | kModControl, 78});
    rig.reload();
    ASSERT_EQ(rig.balloons.size(), 2u);
    EXPECT_EQ(rig.balloons[0].title, "Hot key");
    EXPECT_EQ(rig.balloons[0].text, "Cannot set \"Ctrl + Shift + Alt + F1\"");
    EXPECT_EQ(rig.balloons[0].kind, IconKind::Error);
    EXPECT_EQ(rig.balloons[1].text, "Cannot set \"Win + Ctrl + N\"");
    EXPECT_EQ(rig.keys.held_.count(23433), 1u);

    // Freed elsewhere and reloaded: registered; every reload drops all three first.
    rig.keys.taken.clear();
    rig.settings.values["PrevWallShortCut"] = "0";
    rig.balloons.clear();
    rig.keys.calls.clear();
    rig.reload();
    EXPECT_TRUE(rig.balloons.empty());
    EXPECT_EQ(rig.keys.calls.front(), (RecordingHotKeys::Call{"unregister", 23433}));
    EXPECT_EQ(rig.keys.held_.count(23434), 1u);
    EXPECT_EQ(rig.keys.held_.count(23432), 0u);
}

TEST(EngineHotKeys, AKeyThisKeyboardLacksIsNotSaidToBeTaken) {
    Rig rig;
    rig.settings.values["NextWallShortCut"] = "124";  // F13
    rig.keys.missing.insert(124);
    rig.reload();
    ASSERT_EQ(rig.balloons.size(), 1u);
    EXPECT_EQ(rig.balloons[0].title, "Hot key");
    EXPECT_EQ(rig.balloons[0].text, "No key for \"F13\"");
    EXPECT_EQ(rig.balloons[0].kind, IconKind::Error);
}

}  // namespace
}  // namespace kestrine::engine
