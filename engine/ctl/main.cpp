// kestrinectl: sends one request to the engine's endpoint and says how it went.
// Exit 0 when the engine answered (or was started), 1 when none runs or it did
// not answer, 2 on bad arguments, 3 when a change did not reach the desktop.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/registry_store.h"
#include "engine/ctl/ctl_commands.h"
#include "platform/command_endpoint.h"
#include "platform/paths.h"
#include "platform/single_instance.h"

extern char** environ;

namespace {

using namespace kestrine;

// The lock that gives one kestrinectl at a time the turn to start the engine.
constexpr const char* kStartTurnName = "kestrinectl start";
constexpr std::chrono::milliseconds kStartPoll{20};

// Read only when there is something to say: a change that went well prints
// nothing and does not open the store.
const ctl::CtlTexts& Texts() {
    static const ctl::CtlTexts texts = ctl::UserTexts(
        RegistryStorePath(), platform::ProgramFolder() + "Languages/", UserLocales());
    return texts;
}

void Say(const std::string& text) {
    std::fprintf(stderr, "kestrinectl: %s\n", text.c_str());
}

// The engine from the program folder, in a session of its own so that it
// outlives the terminal it was asked from.
bool StartEngine(const char* startSwitch, pid_t& pid) {
    const std::string engine = platform::ProgramFolder() + "kestrine";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv = {const_cast<char*>(engine.c_str()), const_cast<char*>(startSwitch),
                               nullptr};
    int rc = posix_spawn(&pid, engine.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        Say(ctl::Fill(Texts().cannotStart, {engine, std::strerror(rc)}));
        return false;
    }
    return true;
}

int Report(const ctl::Invocation& invocation, const platform::SendResult& result) {
    switch (result.status) {
        case platform::SendStatus::Answered:
            if (invocation.request.message == protocol::WM_ENGINE_UPTIME) {
                std::printf("%s\n", ctl::UptimeText(result.answer, Texts().duration).c_str());
            }
            if (invocation.request.lParam == protocol::kAskChangeAnswer && result.answer != 0) {
                Say(ctl::ChangeAnswerText(result.answer, Texts()));
                return ctl::kExitNotChanged;
            }
            return ctl::kExitDone;
        case platform::SendStatus::NotRunning:
            Say(Texts().notRunning);
            return ctl::kExitNoEngine;
        case platform::SendStatus::NoAnswer:
            Say(Texts().noAnswer);
            return ctl::kExitNoEngine;
        case platform::SendStatus::TimedOut:
            Say(Texts().timedOut);
            return ctl::kExitNoEngine;
        case platform::SendStatus::Failed:
            break;
    }
    Say(result.error);
    return ctl::kExitNoEngine;
}

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Left(Clock::time_point deadline) {
    return std::max(std::chrono::milliseconds(1),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// Starts the engine for the request. One kestrinectl at a time does it, and
// holds that turn until the engine it started listens: another one run
// meanwhile (a shortcut pressed twice) then sends its request to that engine,
// instead of starting a second one that would only say that one runs.
int StartForRequest(const ctl::Invocation& invocation) {
    const Clock::time_point deadline = Clock::now() + platform::kDefaultSendTimeout;
    platform::InstanceLock turn = platform::InstanceLock::Acquire(kStartTurnName);
    while (turn.GetStatus() == platform::InstanceLock::Status::AlreadyRunning &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(kStartPoll);
        turn = platform::InstanceLock::Acquire(kStartTurnName);
    }
    if (!turn.Held()) {
        Say(turn.Error().empty() ? Texts().notStarted : turn.Error());
        return ctl::kExitNoEngine;
    }
    // An engine that came up while this one waited takes the request as it is.
    platform::SendResult result =
        platform::SendCommand(platform::kEngineInstanceName, invocation.request, Left(deadline));
    if (result.status != platform::SendStatus::NotRunning) return Report(invocation, result);

    pid_t engine = 0;
    if (!StartEngine(invocation.startSwitch, engine)) return ctl::kExitNoEngine;
    const protocol::CommandRequest uptime{protocol::WM_ENGINE_UPTIME, 0, 0};
    for (;;) {
        result = platform::SendCommand(platform::kEngineInstanceName, uptime, Left(deadline));
        if (result.status == platform::SendStatus::Answered) return ctl::kExitDone;
        int status = 0;
        if (waitpid(engine, &status, WNOHANG) == engine) {
            // Ended by itself once its start was over ("CloseAfterChange"): it
            // made the change first.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ctl::kExitDone;
            Say(Texts().endedEarly);
            return ctl::kExitNoEngine;
        }
        // Refused unanswered: it may be on its way out after its change.
        const bool mayAnswerLater = result.status == platform::SendStatus::NotRunning ||
                                    result.status == platform::SendStatus::NoAnswer;
        if (!mayAnswerLater) return Report(invocation, result);
        if (Clock::now() >= deadline) {
            Say(Texts().notStarted);
            return ctl::kExitNoEngine;
        }
        std::this_thread::sleep_for(kStartPoll);
    }
}

int Send(const ctl::Invocation& invocation) {
    platform::SendResult result =
        platform::SendCommand(platform::kEngineInstanceName, invocation.request);
    if (result.status == platform::SendStatus::NotRunning && invocation.start) {
        return StartForRequest(invocation);
    }
    return Report(invocation, result);
}

}  // namespace

int main(int argc, char** argv) {
    const ctl::Invocation invocation =
        ctl::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (invocation.action) {
        case ctl::Action::Help:
            std::printf("%s\n", Texts().usage.c_str());
            return ctl::kExitDone;
        case ctl::Action::Version:
            std::fputs(ctl::VersionText().c_str(), stdout);
            return ctl::kExitDone;
        case ctl::Action::Usage:
            Say(ctl::UsageErrorText(invocation, Texts()));
            std::fprintf(stderr, "%s\n", Texts().tryHelp.c_str());
            return ctl::kExitUsage;
        case ctl::Action::Send:
            break;
    }
    return Send(invocation);
}
