// One engine wired to a real settings store and real list files in a private
// folder, the stand-in image library, and a clock that moves only when the
// test says so.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/list_files.h"
#include "common/registry_store.h"
#include "common/settings_schema.h"
#include "engine/core/engine.h"
#include "engine/core/store_adapters.h"
#include "platform/fake/fake_desktop.h"
#include "tests/engine/support.h"
#include "tests/engine/temp_dir.h"

namespace kestrine::engine::test {

using Entries = std::vector<std::string>;

// Callbacks capture this, so a rig must stay where it was built. Members are initialised in
// declaration order and destroyed in reverse: dir comes first because the store's path is built
// from it, and engine comes last so that it goes before everything it refers to.
struct EngineRig {
    // Entries are file names in the rig's picture folder; each is created.
    explicit EngineRig(Entries names = {"a.jpg", "b.jpg", "c.jpg"},
                       std::string library = STAND_IN_LIBRARY)
        : storeFile(dir.path + "/config/registry.sqlite3"), store(storeFile) {
        std::filesystem::create_directories(dir.path + "/pics");
        std::filesystem::create_directories(dir.path + "/data");
        // A short-lived second store on the same file creates the root key before setEntries
        // writes "Count".
        RegistryStore(storeFile).CreateKey(schema::kRootKey);
        setEntries(names);
        // The callback uses engine, which is still null here, so the list must not report anything
        // until the constructor has created it.
        list = std::make_unique<FileWallpaperList>(
            store, texts, dir.path + "/data", "tester",
            [this](const std::string& title, const std::string& text, IconKind kind) {
                engine->notifyUser(title, text, kind);
            });
        clock.add(interval);
        clock.add(pause);
        EngineServices services{store, texts,    *list,      clock,    interval,
                                pause, balloons, foreground, wallpaper};
        EngineHooks hooks;
        hooks.postClose = [this] { ++closeRequests; };
        hooks.countdown = [this](const std::string& t) { countdowns.push_back(t); };
        hooks.monitorLayout = [this] { return monitors; };
        hooks.playSound = [this](const std::string& file) { sounds.push_back(file); };
        engine = std::make_unique<Engine>(
            services,
            EnginePaths{library, dir.path + "/data/Kestrine.bmp", dir.path + "/data/Kestrine.log"},
            hooks);
        // The timers know nothing of the scheduler. These callbacks join them, so advancing the
        // clock is what drives the engine.
        interval.onTick = [this] { engine->scheduler().onIntervalTick(); };
        pause.onTick = [this] { engine->scheduler().onPauseTick(); };
        wallpaper.onApply = [this] { changeTimes.push_back(clock.nowMs()); };
        setenv("KESTRINE_TEST_CALLS", (dir.path + "/calls").c_str(), 1);
        engine->takeStartTick();
    }

    std::string picture(const std::string& name) const { return dir.path + "/pics/" + name; }

    // Both list files with the same order, and "Count", as the settings program saves them.
    void setEntries(const Entries& names) {
        Entries paths;
        for (const std::string& n : names) {
            paths.push_back(picture(n));
            std::ofstream(picture(n)) << "x";
        }
        // Giving both files the same order keeps the expected pictures the same whether or not
        // shuffling is on.
        for (bool shuffled : {false, true})
            std::ofstream(ListFilePath(dir.path + "/data", "tester", shuffled), std::ios::binary)
                << ListFileBytes(paths);
        store.writeInteger("Count", int32_t(paths.size()));
    }

    // Opens the file afresh, so the answer is what was really stored and not something held in
    // memory.
    std::optional<StoredValue> desktopValue(const char* name) const {
        return RegistryStore(storeFile).QueryValue(schema::kDesktopKey, name);
    }

    // Whole seconds, rounded down: a change at 59,999 ms would read as 59, so an early change is
    // not hidden.
    std::vector<int64_t> changesInSeconds() const {
        std::vector<int64_t> s;
        for (int64_t t : changeTimes) s.push_back(t / 1000);
        return s;
    }

    TempDir dir;
    std::string storeFile;
    StoreSettings store;
    TableTexts texts;
    std::unique_ptr<FileWallpaperList> list;
    platform::fake::Timeline clock;
    platform::fake::ManualTimer interval{clock, 500};
    platform::fake::ManualTimer pause{clock, 1000};
    RecordingBalloons balloons;
    platform::fake::FixedForegroundApplication foreground;
    platform::fake::RecordingWallpaperSetter wallpaper;
    // Clock times in milliseconds, added by the wallpaper setter's callback.
    std::vector<int64_t> changeTimes;
    std::vector<std::string> countdowns;
    std::vector<std::string> sounds;                  // the files the engine asked to play
    std::optional<platform::MonitorLayout> monitors;  // none: one screen
    int closeRequests = 0;
    std::unique_ptr<Engine> engine;
};

}  // namespace kestrine::engine::test
