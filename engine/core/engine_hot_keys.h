// The engine's three global hot keys: read from the store at every reload and
// registered again, each failure reported with the combination's name.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/core/ports.h"
#include "platform/hotkeys.h"

namespace kestrine::engine {

struct HotKeyRow {
    schema::StringValue setting;
    uint32_t id;  // the command a press stands for
};

// In registration order: Next, Previous, Show.
std::span<const HotKeyRow> EngineHotKeyRows();

using HotKeyNotify =
    std::function<void(const std::string& title, const std::string& text, IconKind)>;

// Drops and registers all three rows; a row that stores nothing, or a bare
// Shift, Ctrl or Alt, is left unregistered.
void RegisterEngineHotKeys(platform::HotKeys& keys, SettingsStore& settings, const Texts& texts,
                           const HotKeyNotify& notify);

}  // namespace kestrine::engine
