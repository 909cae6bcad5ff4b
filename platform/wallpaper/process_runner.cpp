/*
 * Runs a helper program to its end and collects what it writes to standard output, and separately
 * tells whether a program could be found to run. A run goes through a fixed sequence: pipe, spawn,
 * read until the output ends or time is up, then wait for the child so that it is reaped. A result
 * with started unset by this code means that nothing was launched.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wallpaper_setter.h"

extern char** environ;

namespace kestrine::platform {
namespace {

// A desktop's helper answers in well under a second; one that hangs must not
// hold the engine's thread for ever.
constexpr int kTimeoutMs = 10000;
constexpr std::size_t kMaxOutput = 1 << 20;

class ProcessRunner final : public ProgramRunner {
  public:
    ProgramResult run(const std::vector<std::string>& argv) override {
        ProgramResult result;
        if (argv.empty()) return result;
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);

        pid_t pid = 0;
        int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // While this process holds a write end itself, the read below would never see end of file.
        close(pipeFds[1]);
        if (rc != 0) {
            close(pipeFds[0]);
            return result;
        }
        result.started = true;

        // One deadline covers the whole run, so a helper that prints a line every second is still
        // stopped after ten.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        bool timedOut = false;
        char buffer[4096];
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            pollfd p{pipeFds[0], POLLIN, 0};
            int n = poll(&p, 1, static_cast<int>(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                timedOut = n == 0;
                break;
            }
            ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            // The size is checked before appending, so the output can end up to 4095 bytes above
            // the limit. Beyond it the data is still read and dropped, which keeps the helper from
            // blocking on a full pipe.
            if (result.output.size() < kMaxOutput) result.output.append(buffer, std::size_t(got));
        }
        close(pipeFds[0]);
        // Must come before waitpid: until it is reaped the child keeps its pid, so the signal
        // cannot hit another process.
        if (timedOut) kill(pid, SIGKILL);

        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A helper that timed out or died from a signal has no exit status of its own and gets -1.
        result.exitCode = (!timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
        return result;
    }

    bool available(const std::string& program) override {
        if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
        const char* path = std::getenv("PATH");
        std::string_view dirs = path ? std::string_view(path) : "/usr/local/bin:/usr/bin:/bin";
        std::size_t start = 0;
        // With "<=", a trailing colon yields one last empty entry: for "/bin:" start reaches 5,
        // the size, is skipped as empty, and 6 ends the loop.
        while (start <= dirs.size()) {
            std::size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            // An empty entry would mean the current folder; it is not searched.
            if (end == start) {
                start = end + 1;
                continue;
            }
            std::string candidate(dirs.substr(start, end - start));
            candidate += '/';
            candidate += program;
            struct stat st {};
            // Directories can carry the execute permission too, hence the test for a regular file.
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return true;
            start = end + 1;
        }
        return false;
    }
};

}  // namespace

std::unique_ptr<ProgramRunner> makeProcessRunner() {
    return std::make_unique<ProcessRunner>();
}

}  // namespace kestrine::platform
