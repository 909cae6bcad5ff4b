#include <gtest/gtest.h>

#include <limits>

#include "engine/core/interval.h"
#include "tests/engine/rig.h"

namespace kestrine::engine::test {
namespace {

using Seconds = std::vector<int64_t>;

TEST(Scheduler, PauseThenIntervalAndAHotKeyMovesTheNextChange) {
    EngineRig rig;
    rig.store.writeInteger("UseTimeOut", 1);
    rig.store.writeInteger("TimeOutValue", 60);
    rig.store.writeInteger("IntervalType", 1);
    rig.store.writeInteger("IntervalValue", 3);
    rig.engine->scheduler().begin();

    rig.clock.advanceTo(59'999);
    EXPECT_EQ(rig.changesInSeconds(), Seconds{}) << "nothing changes during the pause";
    EXPECT_GE(rig.countdowns.size(), 100u) << "the countdown ticks every half second";
    EXPECT_EQ(rig.interval.interval(), 500);

    rig.clock.advanceTo(299'000);
    EXPECT_EQ(rig.changesInSeconds(), (Seconds{60, 240}));
    rig.clock.advanceTo(300'000);
    rig.engine->handleRequest({protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL, 0});
    rig.clock.advanceTo(481'000);
    EXPECT_EQ(rig.changesInSeconds(), (Seconds{60, 240, 300, 480}));
    EXPECT_FALSE(rig.pause.running());
    EXPECT_EQ(rig.interval.interval(), 180'000);
}

TEST(Scheduler, StartupChangeWithoutPause) {
    struct Case {
        const char* name;
        int32_t intervalType;
        bool changeOnStartup;
        Seconds want;  // within the first ten minutes
    };
    const Case cases[] = {
        {"minutes", 1, true, {0, 180, 360, 540}},
        {"only at start: the start-up change and the schedule's", 0, true, {0, 0}},
        {"only at start, no start-up change", 0, false, {0}},
        {"hours", 2, true, {0}},
        {"a type out of range is taken as the default, minutes", 7, true, {0, 180, 360, 540}},
        {"no start-up change, minutes", 1, false, {180, 360, 540}},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.store.writeInteger("IntervalType", c.intervalType);
        rig.store.writeInteger("ChangeOnStartup", c.changeOnStartup ? 1 : 0);
        rig.engine->scheduler().begin();
        rig.clock.advanceTo(600'000);
        EXPECT_EQ(rig.changesInSeconds(), c.want) << c.name;
    }
}

TEST(Scheduler, CancellingThePauseChangesAtOnce) {
    EngineRig rig;
    rig.store.writeInteger("UseTimeOut", 1);
    rig.engine->scheduler().begin();
    rig.clock.advanceTo(10'000);
    rig.engine->scheduler().cancelPause();
    EXPECT_EQ(rig.changesInSeconds(), Seconds{10});
    rig.clock.advanceTo(60'000 + 5'000);
    EXPECT_EQ(rig.changesInSeconds(), Seconds{10}) << "the cancelled pause does not fire later";
    rig.clock.advanceTo(190'000);
    EXPECT_EQ(rig.changesInSeconds(), (Seconds{10, 190}));
}

TEST(Scheduler, ManualChangeDuringThePauseKeepsTheCountdown) {
    EngineRig rig;
    rig.store.writeInteger("UseTimeOut", 1);
    rig.store.writeInteger("TimeOutValue", 20);
    rig.engine->scheduler().begin();
    rig.clock.advanceTo(5'000);
    rig.engine->handleRequest({protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL, 0});
    EXPECT_TRUE(rig.pause.running());
    EXPECT_EQ(rig.interval.interval(), 500);
    std::size_t before = rig.countdowns.size();
    rig.clock.advanceTo(19'999);
    EXPECT_EQ(rig.countdowns.size() - before, 29u) << "one countdown every 500 ms";
    EXPECT_EQ(rig.countdowns.back(), "<TimeOut>| 500ms");
    rig.clock.advanceTo(20'000);
    EXPECT_EQ(rig.changesInSeconds(), (Seconds{5, 20})) << "the pause was not shortened";
}

TEST(Scheduler, ReloadDuringThePauseKeepsCountingDown) {
    EngineRig rig;
    rig.store.writeInteger("UseTimeOut", 1);
    rig.store.writeInteger("IntervalType", 0);
    rig.engine->scheduler().begin();
    rig.clock.advanceTo(1'000);
    rig.engine->handleRequest({protocol::WM_ENGINE_RELOAD, 0, 0});
    EXPECT_TRUE(rig.interval.running());
    EXPECT_TRUE(rig.changeTimes.empty()) << "type 0 changes on reload only outside the pause";
    rig.clock.advanceTo(60'000);
    EXPECT_EQ(rig.changesInSeconds(), (Seconds{60, 60}));
    EXPECT_FALSE(rig.interval.running());
    rig.engine->handleRequest({protocol::WM_ENGINE_RELOAD, 0, 0});
    EXPECT_EQ(rig.changesInSeconds(), (Seconds{60, 60, 60})) << "type 0: one change a reload";
}

TEST(Scheduler, EmptyListStopsTheTimerUntilAReload) {
    EngineRig rig(Entries{});
    rig.engine->scheduler().begin();
    ASSERT_EQ(rig.balloons.shown.size(), 1u);
    EXPECT_EQ(rig.balloons.shown[0].title, "Kestrine - <ChangeWallError>");
    EXPECT_EQ(rig.balloons.shown[0].text, "<EmptyFileList>");
    EXPECT_EQ(rig.balloons.shown[0].kind, IconKind::Error);
    // The start-up change found nothing, then the schedule started the interval.
    rig.clock.advanceTo(180'000);
    EXPECT_EQ(rig.balloons.shown.size(), 2u) << "the first interval tick reports once";
    EXPECT_FALSE(rig.interval.running());
    rig.clock.advanceTo(3'600'000);
    EXPECT_EQ(rig.balloons.shown.size(), 2u) << "and no tick repeats it";
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 0);

    rig.setEntries({"a.jpg"});
    rig.engine->handleRequest({protocol::WM_ENGINE_RELOAD, 0, 0});
    rig.clock.advanceTo(3'600'000 + 180'000);
    EXPECT_EQ(rig.changesInSeconds(), Seconds{3780});
}

TEST(Scheduler, TimerLengthsNeverZeroNorOverflowed) {
    struct Case {
        int32_t type, value;
        std::optional<int32_t> want;
    };
    const int32_t max = std::numeric_limits<int32_t>::max();
    const Case cases[] = {
        {1, 3, 180'000},      {2, 24, 86'400'000},  {1, 0, 60'000},        {1, -7, 60'000},
        {2, 0, 3'600'000},    {2, 597, max},        {1, 35'792, max},      {1, max, max},
        {0, 3, std::nullopt}, {3, 3, std::nullopt}, {-1, 3, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(changeIntervalMs(c.type, c.value), c.want) << c.type << "/" << c.value;
    EXPECT_EQ(pauseLengthMs(0), 1000);
    EXPECT_EQ(pauseLengthMs(60), 60'000);
    EXPECT_EQ(pauseLengthMs(max), max);
}

TEST(Scheduler, ZeroIntervalValueIsNotABusyLoop) {
    EngineRig rig;
    rig.store.writeInteger("IntervalValue", 0);
    rig.engine->scheduler().begin();
    rig.clock.advanceTo(180'000);
    EXPECT_EQ(rig.changesInSeconds(), (Seconds{0, 60, 120, 180}));
}

TEST(Scheduler, ATypeChangedWithoutReloadStillGetsItsInterval) {
    EngineRig rig;
    rig.store.writeInteger("IntervalType", 0);
    rig.engine->scheduler().begin();
    rig.store.writeInteger("IntervalType", 1);
    rig.clock.advanceTo(10'000);
    rig.engine->handleRequest({protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL, 0});
    rig.clock.advanceTo(200'000);
    EXPECT_EQ(rig.changesInSeconds(), (Seconds{0, 0, 10, 190}));
}

}  // namespace
}  // namespace kestrine::engine::test
