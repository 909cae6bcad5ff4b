// How the settings window drives the engine: requests through the engine's endpoint,
// or, when no engine runs, a start of the engine program with "-next" or "-prev".
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/command_protocol.h"
#include "platform/command_endpoint.h"

namespace kestrine::settings {

class TEngineLink {
  public:
    virtual ~TEngineLink() = default;
    // One request to the endpoint "Kestrine", answered when the engine has handled it,
    // or TimedOut after `timeout`.
    virtual platform::SendResult Send(const protocol::CommandRequest& request,
                                      std::chrono::milliseconds timeout) = 0;
    // Starts a program from its argument vector in `folder`, detached; false when it
    // could not be started.
    virtual bool Start(const std::vector<std::string>& argv, const std::string& folder) = 0;
};

// The endpoint and real processes.
std::unique_ptr<TEngineLink> MakeEngineLink();

enum class EngineStep { Sent, Started, NotDelivered };

// Next or previous wallpaper, after the caller has saved: the engine is told when it
// runs; when none runs, programFolder + "kestrine" is started with "-next" / "-prev".
// An engine that runs but does not answer is not started a second time.
EngineStep ChangeWallpaper(TEngineLink& link, const std::string& programFolder, bool next);

// Tells a running engine to read its settings again; false when none answered.
bool ReloadEngine(TEngineLink& link);

// Asks the engine to open the desktop's dialog for the hot keys it binds; false
// when no engine answered or the desktop has no such dialog.
bool OpenDesktopHotKeyDialog(TEngineLink& link);

// The engine's run time in milliseconds (a signed 32-bit number), none without an engine.
std::optional<std::int32_t> EngineUptime(TEngineLink& link);

}  // namespace kestrine::settings
