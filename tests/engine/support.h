// Test-side pieces for the engine's logic: a text table that shows which
// key was used, and a balloon recorder.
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
