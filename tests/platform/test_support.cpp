/*
 * Gives tests a throwaway home folder and a second process to talk to. IsolatedHome points the
 * process-wide environment at a temporary tree and puts it back when destroyed; a Peer started in
 * between inherits those values. A Peer is driven through pipes on its standard input and output,
 * and its exit is collected by Wait, which sets the flag that Kill and the destructor consult.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kestrine::testing {
namespace {

// A variable that the constructor changes must be listed here, or its old value is not restored.
const char* const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};

}  // namespace

IsolatedHome::IsolatedHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrine-test-XXXXXX";
    // mkdtemp writes the final name into the pattern itself, so root_ can only be taken
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (const char* name : kVariables) {
        if (const char* value = std::getenv(name)) {
            saved_.emplace_back(name, value);
        } else {
            // Absent variables are kept apart from empty ones, so that the destructor removes them
            // instead of setting them to "".
            unset_.emplace_back(name);
        }
    }
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
    std::filesystem::create_directories(root_ + "/home");
}

IsolatedHome::~IsolatedHome() {
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : unset_) unsetenv(name.c_str());
    // With an error code remove_all reports a failed deletion without throwing from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::vector<std::string> PeerCommand(std::initializer_list<std::string> arguments) {
    std::vector<std::string> command(arguments.size() + 1);
    command[0] = KESTRINE_TEST_PEER;
    std::copy(arguments.begin(), arguments.end(), command.begin() + 1);
    return command;
}

Peer::Peer(const std::vector<std::string>& arguments) {
    int input[2], output[2];
    // Close-on-exec leaves the child only the two dup2 copies. If it also held the write end of
    // its own input, CloseInput would never give it an end of file.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; with output[1] still open here, ReadLine would see no end
    // of file after the peer exits.
    close(input[0]);
    close(output[1]);
    in_ = input[1];
    out_ = output[0];
    if (error != 0) throw std::runtime_error("cannot start " + arguments[0]);
}

// Closing the input lets a peer that waits for it end by itself; one still running after two
// seconds is killed and collected.
Peer::~Peer() {
    CloseInput();
    if (!reaped_ && Wait(std::chrono::seconds{2}) == -1000) {
        Kill(SIGKILL);
        Wait();
    }
    if (out_ >= 0) close(out_);
}

// Returns the line without its newline, or "" on timeout, end of file or error, so an empty line
// looks the same. Text after the newline stays in buffered_: reading "ready\nrun" returns "ready"
// and keeps "run". The deadline is fixed at the start, so partial lines do not extend it.
std::string Peer::ReadLine(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{out_, POLLIN, 0};
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) return "";
        char chunk[256];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) return "";
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

void Peer::CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

void Peer::Kill(int signal) {
    // Once reaped, the process id may belong to another process.
    if (!reaped_) kill(pid_, signal);
}

// Gives the exit code, or the negated signal, such as -9 for SIGKILL; -1000 lies outside both and
// means timeout or a failed waitpid. The state is checked before the deadline, so a zero timeout
// still collects a finished peer.
int Peer::Wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        if (done < 0) return -1000;
        if (std::chrono::steady_clock::now() >= deadline) return -1000;
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
}

}  // namespace kestrine::testing
