#include "engine/ctl/ctl_commands.h"

#include "common/engine_settings.h"
#include "common/engine_text.h"
#include "common/settings_schema.h"
#include "common/text1251.h"

namespace kestrine::ctl {
namespace {

struct Command {
    const char* name;
    protocol::CommandRequest request;
    const char* startSwitch;  // null: --start does not apply
};

const Command kCommands[] = {
    {"next", {protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL, 0}, "-next"},
    {"previous", {protocol::WM_ENGINE_COMMAND, protocol::CMD_PREV_WALL, 0}, "-prev"},
    {"settings", {protocol::WM_ENGINE_COMMAND, protocol::CMD_SHOW_UI, 0}, nullptr},
    {"reload", {protocol::WM_ENGINE_RELOAD, 0, 0}, nullptr},
    {"uptime", {protocol::WM_ENGINE_UPTIME, 0, 0}, nullptr},
    {"quit", {protocol::WM_CLOSE, 0, 0}, nullptr},
};

Invocation Usage(std::string error) {
    Invocation invocation;
    invocation.error = std::move(error);
    return invocation;
}

}  // namespace

Invocation ParseArguments(const std::vector<std::string>& args) {
    Invocation invocation;
    const Command* command = nullptr;
    bool start = false;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            invocation.action = Action::Help;
            return invocation;
        }
        if (arg == "--version") {
            invocation.action = Action::Version;
            return invocation;
        }
        if (arg == "--start") {
            start = true;
            continue;
        }
        if (!arg.empty() && arg[0] == '-') return Usage("unknown option \"" + arg + "\"");
        if (command) return Usage("one command at a time, not \"" + arg + "\" as well");
        for (const Command& c : kCommands) {
            if (arg == c.name) command = &c;
        }
        if (!command) return Usage("unknown command \"" + arg + "\"");
    }
    if (!command) return Usage("no command given");
    if (start && !command->startSwitch) {
        return Usage(std::string("--start goes with next and previous only, not with ") +
                     command->name);
    }
    invocation.action = Action::Send;
    invocation.command = command->name;
    invocation.request = command->request;
    invocation.start = start;
    invocation.startSwitch = command->startSwitch ? command->startSwitch : "";
    return invocation;
}

std::string UsageText() {
    return "Usage: kestrinectl COMMAND [--start]\n"
           "Drives the running Kestrine engine, for desktop shortcuts and scripts.\n"
           "\n"
           "Commands:\n"
           "  next       change to the next wallpaper\n"
           "  previous   change to the previous wallpaper\n"
           "  settings   show the settings program\n"
           "  reload     make the engine read its settings again\n"
           "  uptime     print how long the engine has been running\n"
           "  quit       end the engine\n"
           "\n"
           "Options:\n"
           "  --start    with next or previous: start the engine for that change when none runs\n"
           "  --help     show this text\n"
           "  --version  show the version\n"
           "\n"
           "Exit status: 0 done, 1 no engine runs (or it did not answer), 2 bad arguments.\n";
}

std::string VersionText() {
    return std::string("kestrinectl ") + KESTRINE_VERSION_TEXT + "\n";
}

DurationLabels UserDurationLabels(const std::filesystem::path& storeFile,
                                  const std::filesystem::path& languageFolder) {
    DurationLabels labels{"months", "days", "hours", "minutes", "seconds"};
    const EngineSettings settings(storeFile);
    const std::string name = settings.Read(schema::kLanguage);
    // "Language" names a file in the language folder, never a path elsewhere.
    if (name.empty() || name.find('/') != std::string::npos) return labels;
    EngineTextTable table;
    if (!table.Load(languageFolder / name)) return labels;
    std::string* words[] = {&labels.months, &labels.days, &labels.hours, &labels.minutes,
                            &labels.seconds};
    const char* keys[] = {"Months", "Days", "Hours", "Minutes", "Seconds"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        std::string word = table.EngineText(keys[i]);
        if (!word.empty()) *words[i] = Cp1251ToUtf8(word);
    }
    return labels;
}

std::string UptimeText(std::int64_t ms, const DurationLabels& labels) {
    std::string text = FormatDuration(ms, labels);
    return text + "(" + std::to_string(ms) + " ms)";
}

}  // namespace kestrine::ctl
