// What the engine's logic needs from the world around it. The program wires
// real implementations; the tests wire the same store and files with a clock
// they control.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings_schema.h"
#include "engine/core/choices.h"
#include "engine/core/picture_set.h"
#include "engine/core/types.h"

namespace kestrine::engine {

// The engine's view of the settings store: the program key for the five
// accessors, and the desktop key for the wallpaper values written at a change.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual std::string readString(std::string_view name, std::string_view fallback) = 0;
    virtual int32_t readInteger(std::string_view name, int32_t fallback) = 0;
    virtual bool readBool(std::string_view name, bool fallback) = 0;
    virtual void writeString(std::string_view name, std::string_view value) = 0;
    virtual void writeInteger(std::string_view name, int32_t value) = 0;
    virtual void writeDesktopString(std::string_view name, std::string_view value) = 0;
    virtual void writeDesktopInteger(std::string_view name, int32_t value) = 0;
    // Read, add, write back: a 32-bit counter that wraps, or a decimal text of a
    // 64-bit number held at its limits.
    virtual void addToInteger(std::string_view name, int32_t delta);
    virtual void addToNumberText(std::string_view name, int64_t delta);
    // Reads so far that found the store held by another program and had nothing
    // to give but their default; a step taken on them would be taken blind.
    virtual uint64_t unansweredReads() { return 0; }
    // The calls between these two share one connection to the store instead of
    // opening it for each; they nest. Every call still reads the store afresh.
    virtual void beginOperation() {}
    virtual void endOperation() {}

    // A value of the schema, read with the engine's default.
    int32_t read(const schema::IntegerValue& v) { return readInteger(v.name, v.engineDefault); }
    bool read(const schema::BoolValue& v) { return readBool(v.name, v.engineDefault); }
    std::string read(const schema::StringValue& v) { return readString(v.name, v.engineDefault); }
    // A choice, its default for a value outside its range.
    int32_t read(const Choice& c) { return readChoice(c, c.value.engineDefault); }
    // The same with another default, for a reader that has its own.
    int32_t readChoice(const Choice& c, int32_t fallback);

  private:
    // The values outside their range already told on standard error, one line each.
    std::map<std::string, int32_t, std::less<>> toldChoices_;
};

// One operation's calls of the store, such as a whole change, share its connection.
class StoreOperation {
  public:
    explicit StoreOperation(SettingsStore& store) : store_(store) { store_.beginOperation(); }
    ~StoreOperation() { store_.endOperation(); }
    StoreOperation(const StoreOperation&) = delete;
    StoreOperation& operator=(const StoreOperation&) = delete;

  private:
    SettingsStore& store_;
};

// Translated texts of the current language file.
class Texts {
  public:
    virtual ~Texts() = default;
    virtual std::string text(std::string_view key) const = 0;
    virtual std::string format(std::string_view key,
                               const std::vector<std::string>& args) const = 0;
    virtual std::string duration(int64_t ms) const = 0;
};

// The wallpaper list: position arithmetic and entry resolution, each of which
// reports its own failures to the user.
class WallpaperList {
  public:
    virtual ~WallpaperList() = default;
    struct Pick {
        enum class Outcome { Picture, EmptyList, StoreBusy, NoPicture };
        Outcome outcome = Outcome::NoPicture;
        std::string path;  // for Picture
    };
    // One change's step and its entry: stores the new position and returns the
    // existing image file there.
    virtual Pick pick(ChangeDirection direction) = 0;
    struct SetPick {
        Pick::Outcome outcome = Pick::Outcome::NoPicture;
        std::vector<std::string> paths;  // for Picture: one a monitor
    };
    // The same for monitors that each show a picture of their own
    // (ChoosePictureSet); `shapeOf` tells a picture file's shape.
    virtual SetPick pickSet(
        ChangeDirection direction, const std::vector<Shape>& monitors, bool matchShape,
        const std::function<std::optional<Shape>(const std::string&)>& shapeOf) = 0;
    // The existing image file at `index` of the active list.
    virtual std::optional<std::string> resolve(int32_t index) = 0;
};

// Where a balloon goes once the title rule and "ShowBaloons" have been applied.
class BalloonSink {
  public:
    virtual ~BalloonSink() = default;
    virtual void showBalloon(const std::string& title, const std::string& text, IconKind kind) = 0;
};

// Milliseconds of a clock that never goes back.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t nowMs() const = 0;
};

// A repeating timer: stopped or running. Starting arms it for its full
// interval from now; a tick does not stop it; setting the interval it already
// has does nothing, a different one re-arms a running timer.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    virtual void setInterval(int32_t ms) = 0;
    virtual int32_t interval() const = 0;
};

}  // namespace kestrine::engine
