// A headless KDE Plasma of its own, for the end-to-end tests: KWin on virtual
// outputs and plasmashell, run as the session's user in a runtime folder and
// home under `root`, with commands run inside it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/wallpaper/bmp_pixels.h"
#include "tests/e2e_engine/harness.h"
#include "tests/support/session_user.h"

namespace kestrine::e2e {

class KdeSession {
  public:
    // `kwinArguments` replace the one 1024x768 output (`--output-count 2`,
    // `--xwayland`, ...); `outputSettings` are kscreen-doctor's, made before
    // the shell starts (`output.Virtual-1.scale.2`). ready() tells whether the
    // shell answered within 60 s.
    explicit KdeSession(const std::string& root, const std::vector<std::string>& kwinArguments = {},
                        const std::string& outputSettings = {});
    ~KdeSession();
    KdeSession(const KdeSession&) = delete;
    KdeSession& operator=(const KdeSession&) = delete;

    bool ready() const { return ready_; }
    const std::string& runtimeDir() const { return run_; }
    std::string log() const;
    std::string desktopHotKeys() const { return readText(run_ + "/kestrine/HotKeys"); }

    // A command as the session's user with the session's environment.
    std::vector<std::string> as(const std::vector<std::string>& command) const;
    // What the shell's script printed, or nullopt when it failed.
    std::optional<std::string> script(const std::string& text) const;
    // One output as KWin draws it, in its pixels.
    std::optional<platform::BmpPixels> screenshot(const std::string& output) const;

  private:
    std::string root_, run_, home_, log_;
    bool ready_ = false;
};

}  // namespace kestrine::e2e
