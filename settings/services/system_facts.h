// The statistics page's and the error report's facts, gathered from this system
// and from the store. Plain values out; nothing here throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/setting_access.h"
#include "settings/services/engine_control.h"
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
struct EngineAnswer {
    enum class State { NotRunning, Answered, Silent } state = State::NotRunning;
    std::int64_t runMs = 0;  // the engine's 32-bit tick difference, read unsigned
};
// An engine that does not answer within a quarter of a second (busy with a change, or
// hanging) counts as silent, not as stopped; the page keeps its last figures.
EngineAnswer AskEngineUptime(TEngineLink& link);

// Section 1's facts; nullopt when the engine runs but stayed silent. Values that
// cannot be read give their defaults.
std::optional<EngineFigures> CollectEngineFigures(const SettingAccess& store,
                                                  std::int64_t filesCount,
                                                  const EngineAnswer& uptime);

// Everything a refresh shows: the clock texts (the caller's locale formats), the
// time since boot, section 1's facts, memory and the process table.
LiveFacts CollectLiveFacts(const SettingAccess& store, TEngineLink& link, std::int64_t filesCount,
                           std::string date, std::string time);

}  // namespace kestrine::settings
