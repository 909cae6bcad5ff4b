// One engine wired to a store in memory, the stand-in image library and a
// clock that moves only when the test says so.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "platform/fake/fake_desktop.h"
#include "tests/engine/support.h"
#include "tests/engine/temp_dir.h"

namespace kestrine::engine::test {

using Entries = std::vector<std::string>;

struct EngineRig {
    explicit EngineRig(std::vector<std::string> entries = {"/pics/a.jpg", "/pics/b.jpg",
                                                           "/pics/c.jpg"},
                       std::string library = STAND_IN_LIBRARY)
        : list(std::move(entries)) {
        clock.add(interval);
        clock.add(pause);
        list.onEmpty = [this] {
            engine->notifyUser(texts.text("ChangeWallError"), texts.text("EmptyFileList"),
                               IconKind::Error);
        };
        EngineServices services{store,    texts,    list,       clock,     interval,
                                pause,    balloons, foreground, wallpaper};
        EngineHooks hooks;
        hooks.postClose = [this] { ++closeRequests; };
        hooks.countdown = [this](const std::string& t) { countdowns.push_back(t); };
        engine = std::make_unique<Engine>(
            services, EnginePaths{library, dir.path + "/data/Kestrine.bmp", dir.path + "/data/Kestrine.log"},
            hooks);
        interval.onTick = [this] { engine->scheduler().onIntervalTick(); };
        pause.onTick = [this] { engine->scheduler().onPauseTick(); };
        wallpaper.onApply = [this] { changeTimes.push_back(clock.nowMs()); };
        setenv("KESTRINE_TEST_CALLS", (dir.path + "/calls").c_str(), 1);
        engine->takeStartTick();
    }

    std::vector<int64_t> changesInSeconds() const {
        std::vector<int64_t> s;
        for (int64_t t : changeTimes) s.push_back(t / 1000);
        return s;
    }

    TempDir dir;
    MemoryStore store;
    TableTexts texts;
    VectorList list;
    platform::fake::Timeline clock;
    platform::fake::ManualTimer interval{clock, 500};
    platform::fake::ManualTimer pause{clock, 1000};
    RecordingBalloons balloons;
    platform::fake::FixedForegroundApplication foreground;
    platform::fake::RecordingWallpaperSetter wallpaper;
    std::vector<int64_t> changeTimes;
    std::vector<std::string> countdowns;
    int closeRequests = 0;
    std::unique_ptr<Engine> engine;
};

}  // namespace kestrine::engine::test
