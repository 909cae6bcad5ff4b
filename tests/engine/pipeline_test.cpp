#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "engine/core/statistics.h"
#include "tests/engine/rig.h"

namespace kestrine::engine::test {
namespace {

TEST(Pipeline, SuccessfulChangeWritesEverythingAndSaysSo) {
    EngineRig rig;
    rig.store.writeInteger("TaskBarSize", 0);
    rig.store.writeInteger("LargeViewType", 2);
    rig.store.writeInteger("SmallViewType", 0);
    rig.store.writeInteger("Filter", 1);
    rig.store.writeInteger("BackColor", 0x00123456);
    rig.texts.table["WallChanges"] = "Now: %s";
    rig.clock.advanceTo(4'000);
    rig.engine->changeWallpaper(ChangeDirection::Next);

    std::string bitmap = rig.dir.path + "/data/Kestrine.bmp";
    EXPECT_EQ(readFile(rig.dir.path + "/calls"),
              rig.picture("b.jpg") + "|" + bitmap + "|2|0|1|1193046|0\n");
    EXPECT_EQ(rig.wallpaper.applied, std::vector<std::string>{bitmap});
    EXPECT_EQ(rig.store.readString("Current", ""), rig.picture("b.jpg"));
    for (const char* name : {"TileWallpaper", "WallpaperStyle"}) {
        std::optional<StoredValue> v = rig.desktopValue(name);
        ASSERT_TRUE(v && v->type == kRegDword && v->dword == 0) << name;
    }
    std::optional<StoredValue> wallpaperValue = rig.desktopValue("Wallpaper");
    ASSERT_TRUE(wallpaperValue && wallpaperValue->type == kRegSz);
    EXPECT_EQ(wallpaperValue->text, bitmap);
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 1);
    EXPECT_EQ(rig.engine->lastChangeTick(), 4'000);
    ASSERT_EQ(rig.balloons.shown.size(), 1u);
    EXPECT_EQ(rig.balloons.shown[0].title, "Kestrine");
    EXPECT_EQ(rig.balloons.shown[0].text, "Now: \"" + rig.picture("b.jpg") + "\"");
    EXPECT_EQ(rig.balloons.shown[0].kind, IconKind::Information);

    rig.store.writeInteger("TaskBarSize", 1);
    rig.engine->changeWallpaper(ChangeDirection::Previous);
    EXPECT_NE(readFile(rig.dir.path + "/calls")
                  .find(rig.picture("a.jpg") + "|" + bitmap + "|2|0|1|1193046|-1\n"),
              std::string::npos)
        << "the work-area flag is -1 for true";
}

TEST(Pipeline, FailuresTellTheUserAndAreNotCounted) {
    TempDir scratch;
    struct Case {
        const char* name;
        std::string library;
        std::string picture;
        std::string wantTitle;  // empty: no balloon
        std::string wantText;
    };
    const Case cases[] = {
        {"library missing", scratch.path + "/librastrel.so", "a.jpg", "Kestrine - <UnableToLoad>",
         "<LoadCoreError>|librastrel.so"},
        {"export missing", NO_EXPORT_LIBRARY, "a.jpg", "Kestrine - <UnableToLoad>",
         "<LoadConvToWallError>|librastrel.so"},
        {"conversion failed", STAND_IN_LIBRARY, "unreadable.jpg", "", ""},
        {"no screen to size the bitmap for", STAND_IN_LIBRARY, "noscreen.jpg",
         "Kestrine - <ChangeWallError>", "<NoScreenSize>|stand-in found no screen"},
    };
    for (const Case& c : cases) {
        EngineRig rig({c.picture}, c.library);
        rig.store.writeString("Current", "/pics/before.jpg");
        rig.clock.advanceTo(1'000);
        rig.engine->changeWallpaper(ChangeDirection::Next);
        if (c.wantTitle.empty()) {
            EXPECT_TRUE(rig.balloons.shown.empty()) << c.name;
        } else {
            ASSERT_EQ(rig.balloons.shown.size(), 1u) << c.name;
            EXPECT_EQ(rig.balloons.shown[0].title, c.wantTitle) << c.name;
            EXPECT_EQ(rig.balloons.shown[0].text, c.wantText) << c.name;
            EXPECT_EQ(rig.balloons.shown[0].kind, IconKind::Error) << c.name;
        }
        EXPECT_TRUE(rig.wallpaper.applied.empty()) << c.name;
        EXPECT_EQ(rig.store.readString("Current", ""), "/pics/before.jpg") << c.name;
        EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 0) << c.name << ": nothing changed";
        EXPECT_EQ(rig.engine->lastChangeTick(), 0) << c.name;
        EXPECT_TRUE(rig.interval.running()) << c.name << ": the interval restarts";
    }
}

TEST(Pipeline, LibraryRemovedThenRestored) {
    TempDir folder;
    std::string library = folder.path + "/librastrel.so";
    EngineRig rig({"a.jpg"}, library);
    rig.engine->changeWallpaper(ChangeDirection::Next);
    ASSERT_EQ(rig.balloons.shown.size(), 1u);
    EXPECT_EQ(rig.balloons.shown[0].text, "<LoadCoreError>|librastrel.so");
    std::filesystem::copy_file(STAND_IN_LIBRARY, library);
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.wallpaper.applied.size(), 1u);
    EXPECT_EQ(rig.store.readString("Current", ""), rig.picture("a.jpg"));
}

TEST(Pipeline, RefusedByTheDesktopIsNotReportedAsAChange) {
    EngineRig rig;
    rig.store.writeString("Current", "/pics/shown.jpg");
    rig.store.writeInteger("PlaySound", 1);
    rig.store.writeString("SoundFile", rig.picture("a.jpg"));
    rig.wallpaper.succeed = false;
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_TRUE(rig.sounds.empty()) << "no sound for a change that did not happen";
    EXPECT_EQ(rig.wallpaper.applied.size(), 1u);
    EXPECT_EQ(rig.store.readString("Current", ""), "/pics/shown.jpg")
        << "\"Current\" names only a picture the desktop shows";
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 0);
    // Said once, not at every change that fails the same way.
    ASSERT_EQ(rig.balloons.shown.size(), 1u);
    EXPECT_EQ(rig.balloons.shown[0].title, "Kestrine - <ChangeWallError>");
    EXPECT_EQ(rig.balloons.shown[0].text, "<WallpaperNotShown>|\"" + rig.picture("b.jpg") + "\"");
    EXPECT_EQ(rig.balloons.shown[0].kind, IconKind::Error);
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.balloons.shown.size(), 1u);

    rig.wallpaper.succeed = true;
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.sounds, std::vector<std::string>{rig.picture("a.jpg")});
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 1);
    // After a change that went well, a new refusal is said again.
    rig.wallpaper.succeed = false;
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.balloons.shown.size(), 3u);
}

// A desktop no backend serves stays so while the engine runs: one balloon for
// the whole run, however many changes, and none of them counted or reported.
TEST(Pipeline, DesktopNobodyServesIsSaidOnceAndNoChangeIsMade) {
    EngineRig rig;
    rig.store.writeString("Current", "/pics/shown.jpg");
    rig.wallpaper.succeed = false;
    rig.wallpaper.unservedDesktop = "labwc";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rig.engine->changeWallpaper(ChangeDirection::Next),
                  protocol::ChangeAnswer::NotShown);
    }
    EXPECT_EQ(rig.store.readString("Current", ""), "/pics/shown.jpg");
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 0);
    ASSERT_EQ(rig.balloons.shown.size(), 1u);
    EXPECT_EQ(rig.balloons.shown[0].title, "Kestrine - <ChangeWallError>");
    EXPECT_EQ(rig.balloons.shown[0].text, "<DesktopUnserved>|labwc");
}

TEST(Pipeline, BalloonsOffSilencesEverything) {
    EngineRig rig(Entries{});
    rig.store.writeInteger("ShowBaloons", 256);  // only the low eight bits count
    rig.engine->changeWallpaper(ChangeDirection::Next);
    rig.setEntries({"a.jpg"});
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_TRUE(rig.balloons.shown.empty());
    EXPECT_EQ(rig.wallpaper.applied.size(), 1u);
}

TEST(Pipeline, GuardedApplicationSkipsTheChangeAndLogsOneLine) {
    EngineRig rig;
    rig.store.writeString("Applications", "/usr/bin/editor\r\n/opt/game/bin/game\r\n");
    rig.texts.table["ChangeAbort"] = "change skipped for %s";
    rig.foreground.current = "/opt/game/bin/game";
    rig.clock.advanceTo(7'000);
    rig.engine->changeWallpaper(ChangeDirection::Next);

    EXPECT_TRUE(rig.wallpaper.applied.empty());
    EXPECT_TRUE(rig.balloons.shown.empty());
    EXPECT_EQ(rig.engine->lastChangeTick(), 7'000);
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 1);
    EXPECT_TRUE(rig.interval.running());
    std::string log = readFile(rig.dir.path + "/data/Kestrine.log");
    std::string tail = " - change skipped for \"/opt/game/bin/game\"\r\n";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << "one line";
    LocalDateTime now = localDateTimeNow();
    EXPECT_EQ(log.rfind(now.date + " ", 0), 0u) << log;

    rig.foreground.current = "/OPT/game/bin/game";  // letter case counts
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.wallpaper.applied.size(), 1u);

    // An empty row while nothing can be told about the window in front.
    rig.store.writeString("Applications", "/usr/bin/editor\r\n\r\n/opt/game/bin/game\r\n");
    rig.foreground.current = "";
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.wallpaper.applied.size(), 2u);
    EXPECT_EQ(readFile(rig.dir.path + "/data/Kestrine.log"), log) << "nothing more logged";
}

TEST(Pipeline, CloseAfterChangeAfterEveryAttemptWithAList) {
    EngineRig rig(Entries{});
    rig.store.writeInteger("CloseAfterChange", 1);
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.closeRequests, 0) << "an empty list is no attempt";
    rig.setEntries({"unreadable.jpg"});
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.closeRequests, 1) << "a failed attempt closes too";
}

}  // namespace
}  // namespace kestrine::engine::test

namespace kestrine::engine::test {
namespace {

TEST(Pipeline, MissingPictureIsReportedAndTheListMovesOn) {
    EngineRig rig({"a.jpg", "b.jpg"});
    rig.texts.table["FileNotExists"] = "gone: %s";
    std::filesystem::remove(rig.picture("b.jpg"));
    rig.engine->changeWallpaper(ChangeDirection::Next);
    ASSERT_EQ(rig.balloons.shown.size(), 1u);
    EXPECT_EQ(rig.balloons.shown[0].title, "Kestrine - <ChangeWallError>");
    EXPECT_EQ(rig.balloons.shown[0].text, "gone: " + rig.picture("b.jpg"));
    EXPECT_EQ(rig.store.readInteger("Index", -1), 1) << "the position stays advanced";
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 0) << "no picture, no change";
    EXPECT_TRUE(rig.interval.running());
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.store.readString("Current", ""), rig.picture("a.jpg"));
}

// A save cut short leaves "Count" above the lines the list file holds: the lines
// there are the list, and a position past them wraps as the order says.
TEST(Pipeline, CountAboveTheLinesTakesTheLinesThere) {
    struct Case {
        const char* name;
        int32_t changeType, index;
        ChangeDirection direction;
        const char* want;
        int32_t wantIndex;
    };
    const Case cases[] = {
        {"forward from the last line", 0, 2, ChangeDirection::Next, "a.jpg", 0},
        {"forward from past the end", 0, 4, ChangeDirection::Next, "a.jpg", 0},
        {"backward from the first line", 1, 0, ChangeDirection::Scheduled, "c.jpg", 2},
        {"previous in forward order", 0, 0, ChangeDirection::Previous, "c.jpg", 2},
        {"shuffled, forward", 2, 1, ChangeDirection::Next, "c.jpg", 2},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.store.writeInteger("Count", 5);
        rig.store.writeInteger("ChangeType", c.changeType);
        rig.store.writeInteger("Index", c.index);
        rig.store.writeString("Current", "/pics/before.jpg");
        rig.engine->changeWallpaper(c.direction);
        EXPECT_EQ(rig.store.readString("Current", ""), rig.picture(c.want)) << c.name;
        EXPECT_EQ(rig.store.readInteger("Index", -1), c.wantIndex) << c.name;
        EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 1) << c.name;
    }
}

// No file at the list's place: no picture, so no change; nothing counted, "Current" kept.
TEST(Pipeline, APickThatFindsNoPictureIsNoChange) {
    EngineRig rig;
    rig.store.writeString("Current", "/pics/before.jpg");
    std::filesystem::remove(ListFilePath(rig.dir.path + "/data", "tester", true));
    EXPECT_EQ(rig.engine->changeWallpaper(ChangeDirection::Next),
              protocol::ChangeAnswer::NoPicture);
    EXPECT_EQ(rig.store.readString("Current", ""), "/pics/before.jpg");
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 0);
    EXPECT_TRUE(rig.wallpaper.applied.empty());
    EXPECT_TRUE(rig.interval.running());
}

// Choices the settings program wrote back as -1, or any other value outside their
// range, are taken as their defaults: every change is made as with nothing stored.
TEST(Pipeline, ChoicesOutOfRangeAreTheirDefaults) {
    EngineRig rig({"a.jpg", "b.jpg", "c.jpg"});
    rig.store.writeInteger("Filter", -3);
    rig.store.writeInteger("SmallViewType", 12);
    rig.store.writeInteger("LargeViewType", -1);
    rig.store.writeInteger("ChangeType", 7);
    rig.store.writeInteger("MonitorMode", 9);
    std::filesystem::remove(ListFilePath(rig.dir.path + "/data", "tester", false));
    EXPECT_EQ(rig.engine->changeWallpaper(ChangeDirection::Next), protocol::ChangeAnswer::Changed)
        << "ChangeType 7 reads the shuffled list as 2 does";
    rig.store.writeInteger("ChangeType", -1);
    EXPECT_EQ(rig.engine->changeWallpaper(ChangeDirection::Next), protocol::ChangeAnswer::Changed);
    EXPECT_EQ(rig.store.readString("Current", ""), rig.picture("c.jpg")) << "the list moved on";
    const std::string bitmap = rig.dir.path + "/data/Kestrine.bmp";
    EXPECT_EQ(readFile(rig.dir.path + "/calls"), rig.picture("b.jpg") + "|" + bitmap +
                                                     "|6|6|5|0|-1\n" + rig.picture("c.jpg") + "|" +
                                                     bitmap + "|6|6|5|0|-1\n");
    EXPECT_EQ(rig.store.readInteger("ChangesCount", 0), 2);
}

TEST(Pipeline, SamePictureTwiceIsConvertedAndSetAgain) {
    EngineRig rig({"only.jpg"});
    rig.engine->changeWallpaper(ChangeDirection::Next);
    rig.engine->changeWallpaper(ChangeDirection::Next);
    EXPECT_EQ(rig.wallpaper.applied.size(), 2u);
    EXPECT_EQ(rig.store.readString("Current", ""), rig.picture("only.jpg"));
    EXPECT_EQ(readFile(rig.dir.path + "/calls").size(),
              2 * (rig.picture("only.jpg") + "|" + rig.dir.path + "/data/Kestrine.bmp|6|6|5|0|-1\n")
                      .size())
        << "the engine's defaults, twice";
}

}  // namespace
}  // namespace kestrine::engine::test
