#include <gtest/gtest.h>

#include "tests/engine/rig.h"

namespace kestrine::engine::test {
namespace {

TEST(Requests, AnswersAndEffects) {
    struct Case {
        uint32_t message, wParam;
        int64_t wantResult;
        std::size_t wantChanges;
        int wantCloses, wantShows;
        int wantConfigures = 0;
    };
    const Case cases[] = {
        {protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL, 0, 1, 0, 0},
        {protocol::WM_ENGINE_COMMAND, protocol::CMD_PREV_WALL, 0, 1, 0, 0},
        {protocol::WM_ENGINE_COMMAND, protocol::CMD_SHOW_UI, 0, 0, 0, 1},
        {protocol::WM_ENGINE_COMMAND, protocol::CMD_CONFIGURE_HOT_KEYS, 1, 0, 0, 0, 1},
        {protocol::WM_ENGINE_COMMAND, 0, 0, 0, 0, 0},
        {protocol::WM_ENGINE_COMMAND, 12345, 0, 0, 0, 0},
        {protocol::WM_CLOSE, 0, 0, 0, 1, 0},
        {protocol::WM_ENGINE_RELOAD, 0, 0, 0, 0, 0},
        {999, protocol::CMD_NEXT_WALL, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        int shows = 0, configures = 0;
        EngineServices services{rig.store, rig.texts,    *rig.list,      rig.clock,    rig.interval,
                                rig.pause, rig.balloons, rig.foreground, rig.wallpaper};
        EngineHooks hooks;
        hooks.postClose = [&] { ++rig.closeRequests; };
        hooks.showSettingsProgram = [&] { ++shows; };
        hooks.configureHotKeys = [&] { return ++configures > 0; };
        Engine engine(services, {STAND_IN_LIBRARY, rig.dir.path + "/b.bmp", rig.dir.path + "/l"},
                      hooks);
        EXPECT_EQ(engine.handleRequest({c.message, c.wParam, 77}), c.wantResult) << c.message;
        EXPECT_EQ(rig.wallpaper.applied.size(), c.wantChanges) << c.message << "/" << c.wParam;
        EXPECT_EQ(rig.closeRequests, c.wantCloses) << c.message;
        EXPECT_EQ(shows, c.wantShows) << c.message << "/" << c.wParam;
        EXPECT_EQ(configures, c.wantConfigures) << c.message << "/" << c.wParam;
    }
    // Where the desktop has no dialog, or no hot keys are the desktop's.
    EngineRig rig;
    EXPECT_EQ(rig.engine->handleRequest(
                  {protocol::WM_ENGINE_COMMAND, protocol::CMD_CONFIGURE_HOT_KEYS, 0}),
              0);
}

TEST(Requests, NextAndPreviousStepTheList) {
    EngineRig rig;
    rig.engine->handleRequest({protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL, 0});
    rig.engine->handleRequest({protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL, 0});
    EXPECT_EQ(rig.store.readString("Current", ""), rig.picture("c.jpg"));
    rig.engine->handleRequest({protocol::WM_ENGINE_COMMAND, protocol::CMD_PREV_WALL, 0});
    EXPECT_EQ(rig.store.readString("Current", ""), rig.picture("b.jpg"));
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 3);
}

TEST(Requests, UptimeWrapsAsAnUnsigned32BitNumber) {
    EngineRig rig;
    rig.clock.advanceTo(5'000);
    rig.engine->takeStartTick();
    EXPECT_EQ(rig.engine->handleRequest({protocol::WM_ENGINE_UPTIME, 0, 0}), 0);
    rig.clock.advanceBy(1234);
    EXPECT_EQ(rig.engine->handleRequest({protocol::WM_ENGINE_UPTIME, 0, 0}), 1234);
    rig.clock.advanceTo(5'000 + (int64_t(1) << 32) - 1);
    EXPECT_EQ(rig.engine->handleRequest({protocol::WM_ENGINE_UPTIME, 0, 0}), 4294967295);
    rig.clock.advanceBy(6);
    EXPECT_EQ(rig.engine->handleRequest({protocol::WM_ENGINE_UPTIME, 0, 0}), 5);
}

TEST(Requests, ReloadAppliesPriorityAndHotKeys) {
    EngineRig rig;
    std::vector<int32_t> priorities;
    int hotKeys = 0;
    EngineServices services{rig.store, rig.texts,    *rig.list,      rig.clock,    rig.interval,
                            rig.pause, rig.balloons, rig.foreground, rig.wallpaper};
    EngineHooks hooks;
    hooks.applyPriority = [&](int32_t p) { priorities.push_back(p); };
    hooks.registerHotKeys = [&] { ++hotKeys; };
    Engine engine(services, {STAND_IN_LIBRARY, rig.dir.path + "/b.bmp", rig.dir.path + "/l"},
                  hooks);
    engine.reloadSettings(false);
    rig.store.writeInteger("CorePriority", 2);
    engine.handleRequest({protocol::WM_ENGINE_RELOAD, 0, 0});
    EXPECT_EQ(priorities, (std::vector<int32_t>{5, 2})) << "absent means 5";
    EXPECT_EQ(hotKeys, 2);
    EXPECT_TRUE(rig.interval.running()) << "a reload restarts the schedule";
    rig.store.writeInteger("CorePriority", 9);
    engine.handleRequest({protocol::WM_ENGINE_RELOAD, 0, 0});
    EXPECT_EQ(priorities.back(), 5) << "out of range is the default";
}

// Asked for it, a change answers how it went; everyone else still gets 0.
TEST(Requests, ChangeAnswersHowItWentWhenAsked) {
    using protocol::ChangeAnswer;
    struct Case {
        const char* name;
        Entries entries;
        bool desktopTakes;
        ChangeAnswer want;
    };
    const Case cases[] = {
        {"changed", {"a.jpg"}, true, ChangeAnswer::Changed},
        {"empty list", {}, true, ChangeAnswer::EmptyList},
        {"not converted", {"unreadable.jpg"}, true, ChangeAnswer::NotConverted},
        {"no screen", {"noscreen.jpg"}, true, ChangeAnswer::NoScreen},
        {"refused by the desktop", {"a.jpg"}, false, ChangeAnswer::NotShown},
    };
    for (const Case& c : cases) {
        for (uint32_t lParam : {protocol::kAskChangeAnswer, 0u}) {
            EngineRig rig(c.entries);
            rig.wallpaper.succeed = c.desktopTakes;
            const int64_t want = lParam == 0 ? 0 : int64_t(c.want);
            EXPECT_EQ(rig.engine->handleRequest(
                          {protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL, lParam}),
                      want)
                << c.name << " lParam " << lParam;
        }
    }
    EngineRig rig({"a.jpg", "b.jpg"});
    std::filesystem::remove(rig.picture("b.jpg"));
    EXPECT_EQ(rig.engine->handleRequest({protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL,
                                         protocol::kAskChangeAnswer}),
              int64_t(ChangeAnswer::NoPicture));
    rig.store.writeString("Applications", rig.picture("game") + "\r\n");
    rig.foreground.current = rig.picture("game");
    EXPECT_EQ(rig.engine->handleRequest({protocol::WM_ENGINE_COMMAND, protocol::CMD_PREV_WALL,
                                         protocol::kAskChangeAnswer}),
              int64_t(ChangeAnswer::Guarded));
}

}  // namespace
}  // namespace kestrine::engine::test
