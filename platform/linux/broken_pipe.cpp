/*
 * Gives SIGPIPE an empty handler, so writes fail with EPIPE instead of ending the process; exec
 * restores the default action.
 */
#include "platform/broken_pipe.h"

#include <signal.h>

namespace kestrine::platform {
namespace {

void OnBrokenPipe(int) {}

}  // namespace

void SurviveBrokenPipes() {
    struct sigaction action {};
    action.sa_handler = OnBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace kestrine::platform
