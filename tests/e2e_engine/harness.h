// What the engine's end-to-end tests share: a private desktop (Xvfb and an
// isolated home with its XDG folders), a copy of the program folder, real
// processes, the real store and list files, and the root window's pixels.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/command_protocol.h"
#include "common/registry_store.h"
#include "platform/command_endpoint.h"
#include "platform/wallpaper/bmp_pixels.h"
#include "support/xvfb_session.h"

namespace kestrine::e2e {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// A child process with its output in files.
class Process {
  public:
    Process(const std::vector<std::string>& argv, const std::string& outputPrefix);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The exit code, or nullopt when it is still running after `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running();
    void signal(int signo);
    std::string output() const;  // standard output
    std::string errors() const;  // standard error
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::string outFile_, errFile_;
};

// One user's world: home, XDG folders, the program folder copy and the store.
class Sandbox {
  public:
    Sandbox();
    ~Sandbox();

    std::string root;
    std::string programFolder;  // with a trailing "/"
    std::string dataFolder;     // $XDG_DATA_HOME/kestrine/
    std::string storeFile;
    std::string engine() const { return programFolder + "kestrine"; }
    std::string ctl() const { return programFolder + "kestrinectl"; }

    // The key and the given values, as the settings program saves them.
    void setInteger(const std::string& name, int32_t value) const;
    void setString(const std::string& name, const std::string& value) const;
    std::optional<int32_t> integer(const std::string& name) const;
    std::optional<std::string> string(const std::string& name) const;
    std::optional<StoredValue> desktopValue(const std::string& name) const;

    // Pictures made by ImageMagick, listed in both list files with "Count".
    std::vector<std::string> makePictures(const std::vector<std::string>& recipes);
    void writeList(const std::vector<std::string>& paths) const;

    std::vector<std::string> engineCommand(const std::vector<std::string>& args = {}) const;
    // Sends one request to the running engine.
    platform::SendResult send(uint32_t message, uint32_t wParam = 0) const;
    // Waits until the engine answers on its endpoint.
    bool waitForEngine(std::chrono::milliseconds timeout) const;

    std::string readFile(const std::string& path) const;
};

// Polls `condition` until it holds or `timeout` passes.
template <typename F>
bool eventually(F condition, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        usleep(20000);
    }
    return condition();
}

// The root window's pixels as 0x00RRGGBB rows.
std::vector<uint32_t> rootPixels();
// What `rastrel convert` makes of `picture` for the test screen.
std::optional<platform::BmpPixels> referenceConversion(const std::string& picture,
                                                       const std::string& outBmp);
// Runs a program to its end with the test's environment; its exit code, or -1 when it
// has not ended within `limit` (it is then killed).
int runToEnd(const std::vector<std::string>& argv, std::string* output = nullptr,
             std::chrono::milliseconds limit = std::chrono::seconds(60));
// Its standard output.
std::string outputOf(const std::vector<std::string>& argv);
// A session bus of the test's own that starts no service of the machine (a
// desktop's notification server or portal would answer in place of the
// test's), only those of `serviceFolder` when given: the command that runs it
// in the foreground and prints its address.
std::vector<std::string> privateBusCommand(const std::string& folder,
                                           const std::string& serviceFolder = {});
// xdotool with these arguments.
void xdotool(const std::vector<std::string>& args);
// Visible windows whose name matches, as xdotool lists them.
std::vector<std::string> visibleWindows(const std::string& name);
// Presses Return in the shown window titled `caption` until `program` ends; the
// exit code. Without that within 15 s the test fails naming the visible windows, and
// the result is nullopt.
std::optional<int> answerMessageBox(Process& program, const std::string& caption);
// The folder KESTRINE_SCREENSHOTS names for the documentation's pictures;
// empty when none is named, and the tests then take none.
std::string screenshotFolder();

}  // namespace kestrine::e2e
