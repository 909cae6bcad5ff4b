// A headless sway of its own, for the end-to-end tests: its own user (sway
// will not run as root), runtime folder and home, and commands run inside it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {

// The session's user when the tests run as root: nobody.
inline constexpr uid_t kSessionUser = 65534;

// A whole file, or "" when it cannot be read.
std::string readText(const std::string& path);

// Kills every process given `runtimeDir` as its XDG_RUNTIME_DIR, so what a
// session leaves behind goes and no other test's processes are touched.
void endSessionProcesses(const std::string& runtimeDir);

// Hands the sandbox to the session's user when the tests run as root, so the
// engine started inside the session can write its home. Fails the test
// (ASSERT) on an error: call it in ASSERT_NO_FATAL_FAILURE.
void giveToSessionUser(const Sandbox& box);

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
