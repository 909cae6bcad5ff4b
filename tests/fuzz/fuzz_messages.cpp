// What other processes hand the programs as text or frames: requests on the
// command endpoints, compositors' IPC answers (sway/i3 JSON, Hyprland's),
// the engine's hot-key report, "CurrentMonitors" and language and list files.
// The first byte picks the reader; the rest is its input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/command_protocol.h"
#include "common/current_monitors.h"
#include "common/language_file.h"
#include "common/list_files.h"
#include "common/portal_trigger.h"
#include "common/user_locale.h"
#include "platform/foreground_app.h"
#include "platform/monitors.h"

namespace {

namespace protocol = kestrine::protocol;

void Frames(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= protocol::kRequestSize) {
        const auto size = protocol::RequestSize(bytes.first<protocol::kRequestSize>());
        if (size && *size <= bytes.size()) {
            if (const auto request = protocol::DecodeRequest(bytes.first(*size))) {
                // A decoded request encodes back to the very bytes it came from.
                if (protocol::EncodeRequest(*request) !=
                    std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + *size)) {
                    __builtin_trap();
                }
                (void)protocol::ClassifyEngineRequest(*request);
            }
        }
    }
    (void)protocol::DecodeRequest(bytes);
    (void)protocol::DecodeAnswer(bytes);
}

void LanguageText(std::string_view bytes) {
    const std::string text = kestrine::LanguageFileText(bytes);
    for (const auto ends : {kestrine::LineEnds::CrLfCrOrLf, kestrine::LineEnds::CrLfOrCr}) {
        for (const std::string& line :
             kestrine::KeepLanguageLines(kestrine::SplitLines(text, ends))) {
            if (kestrine::LineKey(line)) (void)kestrine::LineValue(line);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    const std::string text(reinterpret_cast<const char*>(rest.data()), rest.size());
    switch (data[0] % 8) {
        case 0:
            Frames(rest);
            break;
        case 1:
            (void)kestrine::platform::focusedPidInTree(text);
            break;
        case 2:
            (void)kestrine::platform::pidOfObject(text);
            break;
        case 3:
            (void)kestrine::platform::VisibleWorkspaceRects(text);
            break;
        case 4:
            (void)kestrine::ParseDesktopShortcuts(text);
            break;
        case 5:
            (void)kestrine::ParseCurrentMonitors(text);
            break;
        case 6:
            LanguageText(text);
            break;
        case 7:
            (void)kestrine::SplitListLines(text);
            (void)kestrine::SplitEditorLines(text);
            (void)kestrine::ParseLocaleName(text);
            break;
    }
    return 0;
}
