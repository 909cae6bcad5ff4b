// The request/answer frames both programs exchange over their command endpoints,
// and the meaning of the engine's messages. Pure: no sockets here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kestrine::protocol {

// Message numbers keep their window-message values so every port speaks the same language.
inline constexpr std::uint32_t WM_CLOSE = 16;
inline constexpr std::uint32_t WM_ENGINE_COMMAND = 32769;
inline constexpr std::uint32_t WM_ENGINE_UPTIME = 32770;
inline constexpr std::uint32_t WM_ENGINE_RELOAD = 32771;
// Asks the settings program to bring its window to the front (what finding and
// activating its window did where windows can be found by title).
inline constexpr std::uint32_t WM_RAISE_WINDOW = 32772;

// wParam of WM_ENGINE_COMMAND; also the ids of the engine's hot keys.
inline constexpr std::uint32_t CMD_PREV_WALL = 23432;
inline constexpr std::uint32_t CMD_NEXT_WALL = 23433;
inline constexpr std::uint32_t CMD_SHOW_UI = 23434;

struct CommandRequest {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    bool operator==(const CommandRequest&) const = default;
};

// A request is three 32-bit little-endian numbers; the answer one signed 64-bit little-endian.
inline constexpr std::size_t kRequestSize = 12;
inline constexpr std::size_t kAnswerSize = 8;

std::array<std::uint8_t, kRequestSize> EncodeRequest(const CommandRequest& request);
// Empty unless `frame` is exactly one request.
std::optional<CommandRequest> DecodeRequest(std::span<const std::uint8_t> frame);

std::array<std::uint8_t, kAnswerSize> EncodeAnswer(std::int64_t answer);
// Empty unless `frame` is exactly one answer.
std::optional<std::int64_t> DecodeAnswer(std::span<const std::uint8_t> frame);

// What a request asks of the engine; lParam never matters.
enum class EngineRequest {
    Ignored,         // unknown message, or WM_ENGINE_COMMAND with an unknown command: answer 0
    ChangePrevious,  // WM_ENGINE_COMMAND + CMD_PREV_WALL
    ChangeNext,      // WM_ENGINE_COMMAND + CMD_NEXT_WALL
    ShowSettings,    // WM_ENGINE_COMMAND + CMD_SHOW_UI
    QueryUptime,     // WM_ENGINE_UPTIME: answer UptimeAnswer(...)
    Reload,          // WM_ENGINE_RELOAD
    Close,           // WM_CLOSE
};

EngineRequest ClassifyEngineRequest(const CommandRequest& request);

// The answer to WM_ENGINE_UPTIME: milliseconds since `startTick` as an unsigned
// 32-bit number, wrapping modulo 2^32 like the tick counter it stands for.
std::int64_t UptimeAnswer(std::uint64_t nowTick, std::uint64_t startTick);

}  // namespace kestrine::protocol
