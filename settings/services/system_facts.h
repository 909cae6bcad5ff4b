// The statistics page's and the error report's facts, gathered from this system
// and from the store. Plain values out; nothing here throws.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/setting_access.h"
#include "settings/services/statistics.h"

namespace kestrine::settings {

// Names of this computer and its user. The owner and organisation registered for
// a Windows installation have no counterpart here and stay empty.
IdentityFacts CollectIdentity();
// The system rows: the environment's "OS" (else the kernel's name), the
// distribution, the architecture and the kernel release; no service packs here.
SystemFacts CollectSystem();
// "NUMBER_OF_PROCESSORS" when set, else the processors online.
std::string ProcessorsCountText();
// Everything the page collects once, except the screen, which the caller knows.
StaticFacts CollectStaticFacts(const ScreenFacts& screen);

// What the running engine answered to WM_ENGINE_UPTIME.
struct EngineUptime {
    enum class State { NotRunning, Answered, Silent } state = State::NotRunning;
    std::int64_t runMs = 0;  // the engine's 32-bit tick difference, read unsigned
};
// A busy engine answers when its change is done; the page waits no longer than `timeout`.
EngineUptime AskEngineUptime(std::chrono::milliseconds timeout);

// Section 1's facts; nullopt when the engine runs but stayed silent. Values that
// cannot be read give their defaults.
std::optional<EngineFigures> CollectEngineFigures(const SettingAccess& store,
                                                  std::int64_t filesCount,
                                                  const EngineUptime& uptime);

}  // namespace kestrine::settings
