/*
 * Turns the words of a command line into an Invocation and supplies the texts that answer it.
 * ParseArguments looks the command up in a fixed table that holds the request to send and, where
 * starting makes sense, the engine's switch. UserTexts begins with the built-in English and
 * replaces each text the language file provides; the remaining functions choose or fill one of
 * those texts for a usage error, a change's answer or an uptime. Nothing here sends a request or
 * prints.
 */
#include "engine/ctl/ctl_commands.h"

#include "common/engine_settings.h"
#include "common/engine_text.h"
#include "common/settings_schema.h"
#include "common/text1251.h"

#include <utility>
#include <vector>

namespace kestrine::ctl {
namespace {

// One row of the command table. `startSwitch` decides whether --start is accepted for the command,
// so a new row needs no change in the parser.
struct Command {
    const char* name;
    protocol::CommandRequest request;
    const char* startSwitch;  // null: --start does not apply
};

// Only the two changes ask for an answer about the outcome and can start the engine. The other
// rows send plain requests and refuse --start.
const Command kCommands[] = {
    {"next",
     {protocol::WM_ENGINE_COMMAND, protocol::CMD_NEXT_WALL, protocol::kAskChangeAnswer},
     "-next"},
    {"previous",
     {protocol::WM_ENGINE_COMMAND, protocol::CMD_PREV_WALL, protocol::kAskChangeAnswer},
     "-prev"},
    {"settings", {protocol::WM_ENGINE_COMMAND, protocol::CMD_SHOW_UI, 0}, nullptr},
    {"reload", {protocol::WM_ENGINE_RELOAD, 0, 0}, nullptr},
    {"uptime", {protocol::WM_ENGINE_UPTIME, 0, 0}, nullptr},
    {"quit", {protocol::WM_CLOSE, 0, 0}, nullptr},
};

// The action is left at its default, Action::Usage, which is what marks the result as an error.
Invocation Usage(UsageError error, std::string argument = {}) {
    Invocation invocation;
    invocation.error = error;
    invocation.argument = std::move(argument);
    return invocation;
}

}  // namespace

// Words are judged from left to right and the first decisive one wins: "--help bogus" shows the
// help, "bogus --help" reports an unknown command.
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
        // Only noted here, since the command may still follow: "--start next" and "next --start"
        // mean the same. Whether the two fit is checked after the loop.
        if (arg == "--start") {
            start = true;
            continue;
        }
        // An empty word is not an option; it goes on to the command checks and is reported there.
        if (!arg.empty() && arg[0] == '-') return Usage(UsageError::UnknownOption, arg);
        if (command) return Usage(UsageError::TwoCommands, arg);
        for (const Command& c : kCommands) {
            if (arg == c.name) command = &c;
        }
        // A command found earlier has already returned above, so null here means that this very
        // word matched no row.
        if (!command) return Usage(UsageError::UnknownCommand, arg);
    }
    if (!command) return Usage(UsageError::NoCommand);
    if (start && !command->startSwitch) return Usage(UsageError::StartNotHere, command->name);
    invocation.action = Action::Send;
    invocation.command = command->name;
    invocation.request = command->request;
    invocation.start = start;
    // Null becomes an empty string, so the field can be read as text for every command.
    invocation.startSwitch = command->startSwitch ? command->startSwitch : "";
    return invocation;
}

std::string VersionText() {
    return std::string("kestrinectl ") + KESTRINE_VERSION_TEXT + "\n";
}

// Each early return hands back the English defaults, so a missing or unusable language file still
// leaves every text filled.
CtlTexts UserTexts(const std::filesystem::path& storeFile,
                   const std::filesystem::path& languageFolder,
                   std::span<const LocaleName> locales) {
    CtlTexts texts;
    const EngineSettings settings(storeFile);
    // The locale's language is worked out on every call, as it is passed in as the fallback for a
    // store without "Language".
    const std::string name =
        settings.ReadString(schema::kLanguage.name, FirstStartLanguage(languageFolder, locales));
    // "Language" names a file in the language folder, never a path elsewhere.
    if (name.empty() || name.find('/') != std::string::npos) return texts;
    EngineTextTable table;
    if (!table.Load(languageFolder / name)) return texts;
    // Pairs each key with the field it fills. The pointers lead into the local `texts`, so the
    // table must not outlive this call.
    const std::pair<const char*, std::string*> entries[] = {
        {"Months", &texts.duration.months},        {"Days", &texts.duration.days},
        {"Hours", &texts.duration.hours},          {"Minutes", &texts.duration.minutes},
        {"Seconds", &texts.duration.seconds},      {"Ctl.Usage", &texts.usage},
        {"Ctl.TryHelp", &texts.tryHelp},           {"Ctl.UnknownOption", &texts.unknownOption},
        {"Ctl.TwoCommands", &texts.twoCommands},   {"Ctl.UnknownCommand", &texts.unknownCommand},
        {"Ctl.NoCommand", &texts.noCommand},       {"Ctl.StartNotHere", &texts.startNotHere},
        {"Ctl.NotRunning", &texts.notRunning},     {"Ctl.NoAnswer", &texts.noAnswer},
        {"Ctl.TimedOut", &texts.timedOut},         {"Ctl.NotStarted", &texts.notStarted},
        {"Ctl.EndedEarly", &texts.endedEarly},     {"Ctl.CannotStart", &texts.cannotStart},
        {"Ctl.NotChanged", &texts.notChanged},     {"Ctl.Guarded", &texts.guarded},
        {"Ctl.EmptyList", &texts.emptyList},       {"Ctl.StoreBusy", &texts.storeBusy},
        {"Ctl.NoPicture", &texts.noPicture},       {"Ctl.NoImageLibrary", &texts.noImageLibrary},
        {"Ctl.NotConverted", &texts.notConverted}, {"Ctl.NoScreen", &texts.noScreen},
        {"Ctl.NotShown", &texts.notShown},
    };
    for (const auto& [key, text] : entries) {
        std::string found = table.EngineText(key);
        // An empty result keeps the English text. The bytes are converted from code page 1251 to
        // UTF-8 before line breaks are put in.
        if (!found.empty()) *text = ReplaceEveryLineBreak(Cp1251ToUtf8(found));
    }
    return texts;
}

std::string Fill(const std::string& pattern, std::initializer_list<std::string> args) {
    const std::vector<std::string> values(args);
    return FillTemplate(pattern, values);
}

// A missing command has no word to name, so its text is used unfilled. Without an error the result
// is empty.
std::string UsageErrorText(const Invocation& invocation, const CtlTexts& texts) {
    switch (invocation.error) {
        case UsageError::UnknownOption:
            return Fill(texts.unknownOption, {invocation.argument});
        case UsageError::TwoCommands:
            return Fill(texts.twoCommands, {invocation.argument});
        case UsageError::UnknownCommand:
            return Fill(texts.unknownCommand, {invocation.argument});
        case UsageError::NoCommand:
            return texts.noCommand;
        case UsageError::StartNotHere:
            return Fill(texts.startNotHere, {invocation.argument});
        case UsageError::None:
            break;
    }
    return {};
}

std::string ChangeAnswerText(std::int64_t answer, const CtlTexts& texts) {
    using protocol::ChangeAnswer;
    // The switch has no default branch: a number that matches no case falls through to the general
    // text below, so a newer engine's answer is still reported as a failed change.
    switch (static_cast<ChangeAnswer>(answer)) {
        case ChangeAnswer::Changed:
            return {};
        case ChangeAnswer::Guarded:
            return texts.guarded;
        case ChangeAnswer::EmptyList:
            return texts.emptyList;
        case ChangeAnswer::StoreBusy:
            return texts.storeBusy;
        case ChangeAnswer::NoPicture:
            return texts.noPicture;
        case ChangeAnswer::NoImageLibrary:
            return texts.noImageLibrary;
        case ChangeAnswer::NotConverted:
            return texts.notConverted;
        case ChangeAnswer::NoScreen:
            return texts.noScreen;
        case ChangeAnswer::NotShown:
            return texts.notShown;
    }
    // A reason a later engine may give.
    return texts.notChanged;
}

std::string UptimeText(std::int64_t ms, const DurationLabels& labels) {
    // No blank is added before the bracket; one that appears there is the end of the duration
    // text.
    std::string text = FormatDuration(ms, labels);
    return text + "(" + std::to_string(ms) + " ms)";
}

}  // namespace kestrine::ctl
