// An isolated HOME and XDG folders for one test, and a child process to talk to.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

namespace kestrine::testing {

// Points HOME and the XDG folders into a fresh temporary folder; restores and
// removes everything afterwards.
class IsolatedHome {
  public:
    IsolatedHome();
    ~IsolatedHome();
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

    const std::string& Root() const { return root_; }  // no trailing "/"
    std::string Runtime() const { return root_ + "/runtime"; }

  private:
    std::string root_;
    std::vector<std::pair<std::string, std::string>> saved_;
    std::vector<std::string> unset_;
};

// A child process running the test peer, with its standard input and output as pipes.
class Peer {
  public:
    explicit Peer(const std::vector<std::string>& arguments);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // The next line of its output without the line end; "" on time-out or end.
    std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds{10});
    void CloseInput();
    void Kill(int signal);
    // Exit code, or -signal; -1000 when it did not end within the timeout.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds{10});
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffered_;
    bool reaped_ = false;
};

// The test peer's path followed by `arguments`.
std::vector<std::string> PeerCommand(std::initializer_list<std::string> arguments);

}  // namespace kestrine::testing
