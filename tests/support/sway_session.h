// A headless sway of its own, for the end-to-end tests: its own user (sway
// will not run as root), runtime folder and home, and commands run inside it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e_engine/harness.h"
#include "tests/support/session_user.h"

namespace kestrine::e2e {

class SwaySession {
  public:
    // `config` is sway's whole configuration; `outputs` the headless outputs it
    // starts with. ready() tells whether its sockets came up within 20 s.
    SwaySession(const std::string& config, int outputs);
    virtual ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    bool ready() const { return ready_; }
    const std::string& socket() const { return socket_; }
    const std::string& display() const { return display_; }
    const std::string& root() const { return root_; }
    const std::string& runtimeDir() const { return run_; }
    std::string log() const;

    // A command in the session, as its user, with only the session's environment.
    std::vector<std::string> as(const std::vector<std::string>& command) const;
    int swaymsg(const std::string& command, std::string* out = nullptr) const;
    // A reply of sway's IPC, such as get_tree, raw.
    std::string ask(const std::string& type) const;
    // Learns the X display sway gives its clients, as they would see it; false
    // when there is none within 20 s. Later commands get it as DISPLAY.
    bool learnDisplay();

  private:
    std::string root_, run_, socket_, wayland_, display_;
    std::unique_ptr<Process> sway_;
    bool ready_ = false;
};

}  // namespace kestrine::e2e
