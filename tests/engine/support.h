// Test-side pieces for the engine's logic: a store held in memory, a text
// table, a list of entries and a balloon recorder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/ports.h"

namespace kestrine::engine::test {

class MemoryStore final : public SettingsStore {
public:
    using Value = std::variant<std::string, int32_t>;
    std::string readString(std::string_view name, std::string_view fallback) override {
        auto it = values.find(std::string(name));
        if (it == values.end()) return std::string(fallback);
        auto* s = std::get_if<std::string>(&it->second);
        return s ? *s : std::string();
    }
    int32_t readInteger(std::string_view name, int32_t fallback) override {
        auto it = values.find(std::string(name));
        if (it == values.end()) return fallback;
        auto* i = std::get_if<int32_t>(&it->second);
        return i ? *i : 0;
    }
    bool readBool(std::string_view name, bool fallback) override {
        auto it = values.find(std::string(name));
        if (it == values.end()) return fallback;
        auto* i = std::get_if<int32_t>(&it->second);
        return i && (*i & 0xFF) != 0;
    }
    void writeString(std::string_view name, std::string_view value) override {
        values[std::string(name)] = std::string(value);
    }
    void writeInteger(std::string_view name, int32_t value) override {
        values[std::string(name)] = value;
    }
    void writeDesktopString(std::string_view name, std::string_view value) override {
        desktop[std::string(name)] = std::string(value);
    }
    void writeDesktopInteger(std::string_view name, int32_t value) override {
        desktop[std::string(name)] = value;
    }
    std::map<std::string, Value> values;
    std::map<std::string, Value> desktop;
};

// Each key's text is "<key>" unless set; "%s" markers are filled in order;
// durations read "<ms>ms".
class TableTexts final : public Texts {
public:
    std::string text(std::string_view key) const override {
        auto it = table.find(std::string(key));
        return it == table.end() ? "<" + std::string(key) + ">" : it->second;
    }
    std::string format(std::string_view key, const std::vector<std::string>& args) const override {
        std::string t = text(key), out;
        std::size_t next = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t.compare(i, 2, "%s") == 0 && next < args.size()) {
                out += args[next++];
                ++i;
            } else {
                out += t[i];
            }
        }
        for (; next < args.size(); ++next) out += "|" + args[next];
        return out;
    }
    std::string duration(int64_t ms) const override { return std::to_string(ms) + "ms"; }
    std::map<std::string, std::string> table;
};

// A list whose positions step forward and wrap, and whose entries all exist.
class VectorList final : public WallpaperList {
public:
    explicit VectorList(std::vector<std::string> e) : entries(std::move(e)) {}
    std::optional<int32_t> stepIndex(ChangeDirection direction) override {
        ++steps;
        if (entries.empty()) {
            if (onEmpty) onEmpty();
            return std::nullopt;
        }
        int32_t n = int32_t(entries.size());
        index += direction == ChangeDirection::Previous ? -1 : 1;
        if (index >= n) index = 0;
        if (index < 0) index = n - 1;
        return index;
    }
    std::optional<std::string> resolve(int32_t i) override { return entries.at(std::size_t(i)); }
    std::vector<std::string> entries;
    int32_t index = 0;
    int steps = 0;
    std::function<void()> onEmpty;
};

struct Balloon {
    std::string title, text;
    IconKind kind;
};

class RecordingBalloons final : public BalloonSink {
public:
    void showBalloon(const std::string& title, const std::string& text, IconKind kind) override {
        shown.push_back({title, text, kind});
    }
    std::vector<Balloon> shown;
};

}  // namespace kestrine::engine::test
