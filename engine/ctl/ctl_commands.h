// The command line of kestrinectl, parsed without touching the endpoint, and
// the texts it prints.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "common/command_protocol.h"
#include "common/format.h"
#include "common/user_locale.h"

namespace kestrine::ctl {

// Exit codes: done, no engine runs (or it did not answer), bad arguments.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNoEngine = 1;
inline constexpr int kExitUsage = 2;
// next or previous: the engine answered, but the wallpaper on the desktop did not change.
inline constexpr int kExitNotChanged = 3;

enum class Action { Help, Version, Send, Usage };

// What is wrong with a command line; `Invocation::argument` names the word.
enum class UsageError { None, UnknownOption, TwoCommands, UnknownCommand, NoCommand, StartNotHere };

struct Invocation {
    Action action = Action::Usage;
    std::string command;  // "next", "previous", "settings", "reload", "uptime", "quit"
    protocol::CommandRequest request;
    bool start = false;                   // --start: start the engine when none runs
    const char* startSwitch = "";         // the engine's switch for that start
    UsageError error = UsageError::None;  // for Action::Usage
    std::string argument;                 // the word the error is about
};

// Everything kestrinectl says, in the language the user chose for the engine
// (the "Language" value in the store, a file of the program folder's
// "Languages/"; while none is stored, the file of the user's locale, as the
// engine takes it); English where that file gives no text. Every "%Br%" is a line
// break, so a whole help text fits one line of the file.
struct CtlTexts {
    DurationLabels duration{"months", "days", "hours", "minutes", "seconds"};
    std::string usage =
        "Usage: kestrinectl COMMAND [--start]\n"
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
        "Exit status: 0 done, 1 no engine runs (or it did not answer), 2 bad arguments, "
        "3 not changed.";
    std::string tryHelp = "Try 'kestrinectl --help' for more.";
    std::string unknownOption = "unknown option \"%s\"";
    std::string twoCommands = "one command at a time, not \"%s\" as well";
    std::string unknownCommand = "unknown command \"%s\"";
    std::string noCommand = "no command given";
    std::string startNotHere = "--start goes with next and previous only, not with %s";
    std::string notRunning = "Kestrine is not running";
    std::string noAnswer = "Kestrine closed the connection without an answer";
    std::string timedOut = "Kestrine did not answer in time";
    std::string notStarted = "Kestrine did not start in time";
    std::string endedEarly = "Kestrine ended before it could take the request";
    std::string cannotStart = "cannot start %s: %s";
    // Why the engine's change did not reach the desktop, by its answer.
    std::string notChanged = "the wallpaper did not change";
    std::string guarded = "the wallpaper did not change: an application of the list is in front";
    std::string emptyList = "the wallpaper did not change: the wallpaper list is empty";
    std::string storeBusy =
        "the wallpaper did not change: another program holds the settings store";
    std::string noPicture =
        "the wallpaper did not change: no picture was found at the next place of the list";
    std::string noImageLibrary =
        "the wallpaper did not change: the image library could not be loaded";
    std::string notConverted = "the wallpaper did not change: the picture could not be read";
    std::string noScreen =
        "the wallpaper did not change: the size of the screen could not be found out";
    std::string notShown = "the wallpaper did not change: the desktop did not take it";
};

// `args` without the program name.
Invocation ParseArguments(const std::vector<std::string>& args);

std::string VersionText();
CtlTexts UserTexts(const std::filesystem::path& storeFile,
                   const std::filesystem::path& languageFolder,
                   std::span<const LocaleName> locales);
// The text of a usage error, its word filled in.
std::string UsageErrorText(const Invocation& invocation, const CtlTexts& texts);
// A text with its "%s" filled in as the language files' texts are.
std::string Fill(const std::string& pattern, std::initializer_list<std::string> args);
// The reason for a change's answer; empty for a change the desktop took.
std::string ChangeAnswerText(std::int64_t answer, const CtlTexts& texts);
// The engine's run time as "01 hours 30 min (5400000 ms)": the duration text,
// then the milliseconds, which scripts can read whatever the language.
std::string UptimeText(std::int64_t ms, const DurationLabels& labels);

}  // namespace kestrine::ctl
