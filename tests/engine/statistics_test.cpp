/*
 * Checks how running time and start counts build up in the settings store and how they are turned
 * into text. EngineRig supplies the engine, its store and a clock moved by hand, so elapsed times
 * are exact. The first two tests drive the engine and read the store back. The others fill the
 * store directly and pass it to the text functions with TableTexts, whose "<key>" output shows the
 * key behind each label.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/statistics.h"
#include "tests/engine/rig.h"

namespace kestrine::engine::test {
namespace {

TEST(Statistics, RunTimeIsAddedOncePerEvent) {
    EngineRig rig;
    rig.store.writeString("WorkTime", "123");
    rig.clock.advanceTo(2'000);
    rig.engine->close();
    EXPECT_EQ(rig.store.readString("WorkTime", ""), "2123");

    EngineRig fresh;
    fresh.clock.advanceTo(7'200'000);
    fresh.engine->endSession();
    // The session end already stores the total. Adding the whole run again at the close would give
    // 14401000.
    EXPECT_EQ(fresh.store.readString("WorkTime", ""), "7200000");
    // The session went on after all; the close counts only the time since.
    fresh.clock.advanceBy(1'000);
    fresh.engine->close();
    EXPECT_EQ(fresh.store.readString("WorkTime", ""), "7201000");

    EngineRig garbage;
    // A stored total that is not a number counts as zero, so only this run's 10 ms remain.
    garbage.store.writeString("WorkTime", "lots");
    garbage.clock.advanceTo(10);
    garbage.engine->close();
    EXPECT_EQ(garbage.store.readString("WorkTime", ""), "10");

    EngineRig full;
    // This is 7 below the largest int64_t, so adding 100 would overflow; the sum stops at the
    // limit.
    full.store.writeString("WorkTime", "9223372036854775800");
    full.clock.advanceTo(100);
    full.engine->close();
    EXPECT_EQ(full.store.readString("WorkTime", ""), "9223372036854775807") << "held, not wrapped";
}

TEST(Statistics, CountersGrow) {
    EngineRig rig;
    rig.engine->countStart();
    rig.engine->countStart();
    EXPECT_EQ(rig.store.readInteger("ExecCount", 0), 2);
}

TEST(Statistics, TextInItsOrder) {
    EngineRig rig;
    SettingsStore& store = rig.store;
    TableTexts texts;
    store.writeString("WorkTime", "1000");
    store.writeInteger("ExecCount", 4);
    store.writeInteger("Count", 12);
    store.writeInteger("IntervalType", 1);
    // The run began at 40000, so it has lasted 60000 ms, and with the stored 1000 the total is
    // 61000. The last change was at 90000: of a 180000 ms interval 10000 have passed and 170000
    // remain.
    StatisticsMoment m{100'000, 40'000, 90'000, "20.12.2026", "03:15:00"};
    std::string want =
        "<CommonInfo>\r\n"
        "- <Date>: 20.12.2026\r\n"
        "- <Time>: 03:15:00\r\n"
        "- <WindowsTime>: 100000ms\r\n"
        "\r\n"
        "<RunTime>:\r\n"
        "- <CommonRunTime>: 61000ms\r\n"
        "- <CurrentRunTime>: 60000ms\r\n"
        "\r\n"
        "<ExecCount>: 4\r\n"
        "<FilesCount>: 12\r\n"
        "<ChangesCount>: 0\r\n"
        "\r\n"
        "<RemainedTime>: 170000ms\r\n\r\n"
        "<AverageChangeTime> 61000ms";
    EXPECT_EQ(statisticsText(store, texts, m), want) << "no changes: the average is the total";
    // 61000 ms over 4 changes is 15250 ms.
    store.writeInteger("ChangesCount", 4);
    EXPECT_NE(statisticsText(store, texts, m).find("<AverageChangeTime> 15250ms"),
              std::string::npos);
}

TEST(Statistics, RemainingTime) {
    struct Case {
        std::optional<int32_t> type;
        int64_t lastChange, now;
        std::string want;
    };
    // The interval works out at three units: 10800000 ms in hours, 180000 ms for type 1, which is
    // minutes. Once the elapsed time reaches it, as at 190000 - 10000, the text is empty rather
    // than zero or negative. Type 0 gives no text at any time.
    const Case cases[] = {
        {std::nullopt, 0, 1'000, "<RemainedTime>: 10799000ms\r\n\r\n"},  // absent reads as hours
        {1, 0, 1'000, "<RemainedTime>: 179000ms\r\n\r\n"},
        {1, 10'000, 190'000, ""},
        {1, 10'000, 200'000, ""},
        {0, 0, 1'000, ""},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        SettingsStore& store = rig.store;
        TableTexts texts;
        if (c.type) store.writeInteger("IntervalType", *c.type);
        EXPECT_EQ(remainingTimeText(store, texts, c.lastChange, c.now), c.want)
            << c.lastChange << "/" << c.now;
    }
}

}  // namespace
}  // namespace kestrine::engine::test
