// A helper-program runner for the wallpaper backends' tests.
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/wallpaper_setter.h"

namespace kestrine::platform {

using Argv = std::vector<std::string>;

// Records every command; answers from a table of {command prefix → output},
// or passes it on to a real runner.
class RecordingRunner final : public ProgramRunner {
  public:
    explicit RecordingRunner(ProgramRunner* real = nullptr) : real_(real) {}
    ProgramResult run(const Argv& argv) override {
        calls.push_back(argv);
        if (real_) return real_->run(argv);
        for (const auto& [prefix, output] : answers)
            if (argv.size() >= prefix.size() &&
                std::equal(prefix.begin(), prefix.end(), argv.begin()))
                return {true, 0, output};
        return {true, 0, ""};
    }
    bool available(const std::string& program) override {
        return real_ ? real_->available(program) : installed.count(program) > 0;
    }
    std::vector<Argv> calls;
    std::vector<std::pair<Argv, std::string>> answers;
    std::set<std::string> installed;

  private:
    ProgramRunner* real_;
};

}  // namespace kestrine::platform
