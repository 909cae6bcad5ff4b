#include "engine/core/engine_hot_keys.h"

#include <array>

#include "common/command_protocol.h"
#include "common/settings_schema.h"
#include "common/shortcut.h"

namespace kestrine::engine {
namespace {

constexpr std::array<HotKeyRow, 3> kRows{{
    {schema::kNextWallShortCut, protocol::CMD_NEXT_WALL},
    {schema::kPrevWallShortCut, protocol::CMD_PREV_WALL},
    {schema::kShowUIShortCut, protocol::CMD_SHOW_UI},
}};

}  // namespace

std::span<const HotKeyRow> EngineHotKeyRows() {
    return kRows;
}

void RegisterEngineHotKeys(platform::HotKeys& keys, SettingsStore& settings, const Texts& texts,
                           const HotKeyNotify& notify) {
    for (const HotKeyRow& row : kRows) {
        keys.unregisterHotKey(static_cast<int>(row.id));
        const std::optional<HotKeyRegistration> hotKey =
            DecodeHotKey(ParseHotKeyText(settings.read(row.setting)));
        if (!hotKey) continue;
        if (keys.registerHotKey(static_cast<int>(row.id), hotKey->modifiers, hotKey->keyCode))
            continue;
        const char* reason =
            keys.keyExists(hotKey->keyCode) ? "CantSetHotKey" : "HotKeyNotOnKeyboard";
        notify(texts.text("SetHotKeyError"), texts.format(reason, {HotKeyDisplayName(*hotKey)}),
               IconKind::Error);
    }
}

}  // namespace kestrine::engine
