// A private X server for one test: Xvfb on a free display, DISPLAY set while it lives.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kestrine::testing {

class XvfbSession {
  public:
    explicit XvfbSession(const std::string& geometry = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            // -noreset keeps the root window's picture when the last client leaves.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
                   "-screen", "0", geometry.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // A server that neither writes its display nor exits must not hold the test.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (char c = 0; c != '\n';) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                number.clear();
                break;
            }
            if (read(fds[0], &c, 1) != 1) break;
            if (c != '\n') number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            stop();
            throw std::runtime_error("Xvfb did not start");
        }
        display_ = ":" + number;
        const char* old = std::getenv("DISPLAY");
        if (old) oldDisplay_ = old;
        hadDisplay_ = old != nullptr;
        setenv("DISPLAY", display_.c_str(), 1);
    }
    ~XvfbSession() {
        stop();
        if (hadDisplay_)
            setenv("DISPLAY", oldDisplay_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    const std::string& display() const { return display_; }

    // Ends the server now, as a crash or the end of a plain X session would.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // A server that does not end on SIGTERM within a few seconds is killed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            usleep(10000);
        }
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    std::string display_;
    std::string oldDisplay_;
    bool hadDisplay_ = false;
};

}  // namespace kestrine::testing
