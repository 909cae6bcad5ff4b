// The command line of kestrinectl, parsed without touching the endpoint, and
// the texts it prints.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/command_protocol.h"
#include "common/format.h"

namespace kestrine::ctl {

// Exit codes: done, no engine runs (or it did not answer), bad arguments.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNoEngine = 1;
inline constexpr int kExitUsage = 2;

enum class Action { Help, Version, Send, Usage };

struct Invocation {
    Action action = Action::Usage;
    std::string command;  // "next", "previous", "settings", "reload", "uptime", "quit"
    protocol::CommandRequest request;
    bool start = false;            // --start: start the engine when none runs
    const char* startSwitch = "";  // the engine's switch for that start
    std::string error;             // what is wrong, for Action::Usage
};

// `args` without the program name.
Invocation ParseArguments(const std::vector<std::string>& args);

std::string UsageText();
std::string VersionText();
// The duration words of the language the user chose for the engine (the
// "Language" value in the store, a file of the program folder's "Languages/"),
// as the information window shows them; English words where that file gives none.
DurationLabels UserDurationLabels(const std::filesystem::path& storeFile,
                                  const std::filesystem::path& languageFolder);
// The engine's run time as "01 hours 30 min (5400000 ms)": the duration text,
// then the milliseconds, which scripts can read whatever the language.
std::string UptimeText(std::int64_t ms, const DurationLabels& labels);

}  // namespace kestrine::ctl
