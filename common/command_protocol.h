// The request/answer frames both programs exchange over their command endpoints,
// and the meaning of the engine's messages. Pure: no sockets here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine::protocol {

// Message numbers keep their window-message values so every port speaks the same language.
inline constexpr std::uint32_t WM_CLOSE = 16;
inline constexpr std::uint32_t WM_ENGINE_COMMAND = 32769;
inline constexpr std::uint32_t WM_ENGINE_UPTIME = 32770;
inline constexpr std::uint32_t WM_ENGINE_RELOAD = 32771;
// Asks the settings program to bring its window to the front (what finding and
// activating its window did where windows can be found by title).
inline constexpr std::uint32_t WM_RAISE_WINDOW = 32772;

// A raise request may carry the token the sender's launcher gave it, without which a
// Wayland window cannot take the focus: wParam names the kind, lParam the token's length,
// and the token's bytes follow the three numbers. With any other wParam a raise request
// is the plain 12 bytes older senders send.
inline constexpr std::uint32_t kXdgActivationToken = 0x4B544158;  // "XATK"
inline constexpr std::uint32_t kStartupNotifyId = 0x44494E53;     // "SNID", X11's startup id
// Compositors' tokens and startup ids are far shorter; a longer one is garbage.
inline constexpr std::size_t kMaxTokenLength = 255;

// wParam of WM_ENGINE_COMMAND; also the ids of the engine's hot keys.
inline constexpr std::uint32_t CMD_PREV_WALL = 23432;
inline constexpr std::uint32_t CMD_NEXT_WALL = 23433;
inline constexpr std::uint32_t CMD_SHOW_UI = 23434;
// Opens the desktop's own dialog for the hot keys it binds; the answer is 1 when
// the desktop was asked, 0 where it has no such dialog.
inline constexpr std::uint32_t CMD_CONFIGURE_HOT_KEYS = 23435;

// lParam of a WM_ENGINE_COMMAND change with which the answer tells how the change
// went (a ChangeAnswer); with any other lParam the answer stays 0.
inline constexpr std::uint32_t kAskChangeAnswer = 0x4C54434B;  // "KCTL"

// How a change went, numbered for the answer.
enum class ChangeAnswer : std::int64_t {
    Changed = 0,         // the desktop shows the picture
    Guarded = 1,         // an application of "Applications" was in front
    EmptyList = 2,       // "Count" is 0
    StoreBusy = 3,       // another program held the settings store
    NoPicture = 4,       // no existing picture at the list's position
    NoImageLibrary = 5,  // the image library or its export could not be loaded
    NotConverted = 6,    // the library could not make the wallpaper bitmap
    NoScreen = 7,        // the library found no screen to size the bitmap for
    NotShown = 8,        // the desktop did not take the bitmap
};

struct CommandRequest {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    // Only in a raise request whose wParam names a token kind. The initialiser keeps the
    // three-number requests everywhere free of missing-initialiser warnings.
    std::string token{};
    bool operator==(const CommandRequest&) const = default;
};

// A request is three 32-bit little-endian numbers; the answer one signed 64-bit little-endian.
inline constexpr std::size_t kRequestSize = 12;
inline constexpr std::size_t kAnswerSize = 8;
inline constexpr std::size_t kMaxRequestSize = kRequestSize + kMaxTokenLength;

// Whether `token` may travel in a request: 1 to kMaxTokenLength printable ASCII
// characters without spaces, as tokens and startup ids are.
bool IsTransferableToken(std::string_view token);
// WM_RAISE_WINDOW carrying `token` of `kind`, or the plain one when the token cannot travel.
CommandRequest RaiseRequest(std::uint32_t kind, std::string_view token);

// The size of the whole request whose first kRequestSize bytes are `header`; empty when
// the header announces a token no request may carry.
std::optional<std::size_t> RequestSize(std::span<const std::uint8_t, kRequestSize> header);

// A request with a token kind carries `token` and its length in lParam.
std::vector<std::uint8_t> EncodeRequest(const CommandRequest& request);
// Empty unless `frame` is exactly one request, a carried token included and transferable.
std::optional<CommandRequest> DecodeRequest(std::span<const std::uint8_t> frame);

std::array<std::uint8_t, kAnswerSize> EncodeAnswer(std::int64_t answer);
// Empty unless `frame` is exactly one answer.
std::optional<std::int64_t> DecodeAnswer(std::span<const std::uint8_t> frame);

// What a request asks of the engine; lParam matters only for the answer of a change.
enum class EngineRequest {
    Ignored,           // unknown message, or WM_ENGINE_COMMAND with an unknown command: answer 0
    ChangePrevious,    // WM_ENGINE_COMMAND + CMD_PREV_WALL
    ChangeNext,        // WM_ENGINE_COMMAND + CMD_NEXT_WALL
    ShowSettings,      // WM_ENGINE_COMMAND + CMD_SHOW_UI
    ConfigureHotKeys,  // WM_ENGINE_COMMAND + CMD_CONFIGURE_HOT_KEYS
    QueryUptime,       // WM_ENGINE_UPTIME: answer UptimeAnswer(...)
    Reload,            // WM_ENGINE_RELOAD
    Close,             // WM_CLOSE
};

EngineRequest ClassifyEngineRequest(const CommandRequest& request);

// The answer to WM_ENGINE_UPTIME: milliseconds since `startTick` as an unsigned
// 32-bit number, wrapping modulo 2^32 like the tick counter it stands for.
std::int64_t UptimeAnswer(std::uint64_t nowTick, std::uint64_t startTick);

}  // namespace kestrine::protocol
