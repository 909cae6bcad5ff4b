// A second process for the endpoint and lock tests. Commands:
//   serve <name> <uptime>   hold the lock, serve until WM_CLOSE; says "ready" first
//   hold <name>             try the lock; says "acquired", "running" or "failed", then
//                           keeps it until its standard input closes
//   send <name> <message> <wParam> <lParam> <timeout-ms>
//                           prints "<status> <answer>"
// The serve handler answers WM_ENGINE_UPTIME with <uptime>, WM_CLOSE with 0 and
// anything else with wParam - lParam, so that signs and both fields show.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/command_protocol.h"
#include "platform/command_endpoint.h"
#include "platform/single_instance.h"

namespace {

using namespace kestrine;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void WaitForStdinClose() {
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

int Serve(const std::string& name, std::int64_t uptime) {
    platform::InstanceLock lock = platform::InstanceLock::Acquire(name);
    if (!lock.Held()) {
        Say("no-lock");
        return 3;
    }
    platform::EndpointServer server = platform::EndpointServer::Listen(lock);
    Say("ready");
    bool closing = false;
    auto handler = [&](const protocol::CommandRequest& request) -> std::int64_t {
        switch (request.message) {
            case protocol::WM_ENGINE_UPTIME:
                return uptime;
            case protocol::WM_CLOSE:
                closing = true;
                return 0;
            default:
                return std::int64_t{request.wParam} - std::int64_t{request.lParam};
        }
    };
    while (!closing) {
        pollfd entry{server.ListeningFd(), POLLIN, 0};
        if (poll(&entry, 1, -1) > 0) server.ServePending(handler);
    }
    return 0;
}

int Hold(const std::string& name) {
    platform::InstanceLock lock = platform::InstanceLock::Acquire(name);
    switch (lock.GetStatus()) {
        case platform::InstanceLock::Status::Acquired:
            Say("acquired");
            break;
        case platform::InstanceLock::Status::AlreadyRunning:
            Say("running");
            break;
        case platform::InstanceLock::Status::Failed:
            Say("failed " + lock.Error());
            break;
    }
    WaitForStdinClose();
    return 0;
}

const char* StatusName(platform::SendStatus status) {
    switch (status) {
        case platform::SendStatus::Answered:
            return "answered";
        case platform::SendStatus::NotRunning:
            return "not-running";
        case platform::SendStatus::NoAnswer:
            return "no-answer";
        case platform::SendStatus::TimedOut:
            return "timed-out";
        case platform::SendStatus::Failed:
            return "failed";
    }
    return "?";
}

int Send(char** argv) {
    protocol::CommandRequest request{static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 0)),
                                     static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 0)),
                                     static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 0))};
    platform::SendResult result = platform::SendCommand(
        argv[2], request, std::chrono::milliseconds{std::strtol(argv[6], nullptr, 10)});
    Say(std::string(StatusName(result.status)) + " " + std::to_string(result.answer));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "serve" && argc == 4) return Serve(argv[2], std::strtoll(argv[3], nullptr, 10));
    if (command == "hold" && argc == 3) return Hold(argv[2]);
    if (command == "send" && argc == 7) return Send(argv);
    std::fprintf(stderr, "usage: see the head of test_peer.cpp\n");
    return 2;
}
