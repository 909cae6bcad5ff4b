// kestrinectl: sends one request to the engine's endpoint and says how it went.
// Exit 0 when the engine answered (or was started), 1 when none runs or it did
// not answer, 2 on bad arguments.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ctl/ctl_commands.h"
#include "platform/command_endpoint.h"
#include "platform/paths.h"

extern char** environ;

namespace {

using namespace kestrine;

// The engine from the program folder, in a session of its own so that it
// outlives the terminal it was asked from.
bool StartEngine(const char* startSwitch) {
    const std::string engine = platform::ProgramFolder() + "kestrine";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv = {const_cast<char*>(engine.c_str()), const_cast<char*>(startSwitch),
                               nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, engine.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        std::fprintf(stderr, "kestrinectl: cannot start %s: %s\n", engine.c_str(),
                     std::strerror(rc));
        return false;
    }
    return true;
}

int Send(const ctl::Invocation& invocation) {
    platform::SendResult result = platform::SendCommand("Kestrine", invocation.request);
    switch (result.status) {
        case platform::SendStatus::Answered:
            if (invocation.request.message == protocol::WM_ENGINE_UPTIME) {
                std::printf("%s\n", ctl::UptimeText(result.answer).c_str());
            }
            return ctl::kExitDone;
        case platform::SendStatus::NotRunning:
            if (invocation.start) {
                return StartEngine(invocation.startSwitch) ? ctl::kExitDone : ctl::kExitNoEngine;
            }
            std::fprintf(stderr, "kestrinectl: Kestrine is not running\n");
            return ctl::kExitNoEngine;
        case platform::SendStatus::NoAnswer:
            std::fprintf(stderr, "kestrinectl: Kestrine closed the connection without an answer\n");
            return ctl::kExitNoEngine;
        case platform::SendStatus::TimedOut:
            std::fprintf(stderr, "kestrinectl: Kestrine did not answer in time\n");
            return ctl::kExitNoEngine;
        case platform::SendStatus::Failed:
            break;
    }
    std::fprintf(stderr, "kestrinectl: %s\n", result.error.c_str());
    return ctl::kExitNoEngine;
}

}  // namespace

int main(int argc, char** argv) {
    const ctl::Invocation invocation =
        ctl::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (invocation.action) {
        case ctl::Action::Help:
            std::fputs(ctl::UsageText().c_str(), stdout);
            return ctl::kExitDone;
        case ctl::Action::Version:
            std::fputs(ctl::VersionText().c_str(), stdout);
            return ctl::kExitDone;
        case ctl::Action::Usage:
            std::fprintf(stderr, "kestrinectl: %s\n", invocation.error.c_str());
            std::fputs("Try 'kestrinectl --help' for more.\n", stderr);
            return ctl::kExitUsage;
        case ctl::Action::Send:
            break;
    }
    return Send(invocation);
}
