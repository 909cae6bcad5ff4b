#include "common/command_protocol.h"

namespace kestrine::protocol {
namespace {

void PutLe(std::uint8_t* out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLe(const std::uint8_t* in, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t{in[i]} << (8 * i);
    return value;
}

}  // namespace

std::array<std::uint8_t, kRequestSize> EncodeRequest(const CommandRequest& request) {
    std::array<std::uint8_t, kRequestSize> frame{};
    PutLe(frame.data(), request.message, 4);
    PutLe(frame.data() + 4, request.wParam, 4);
    PutLe(frame.data() + 8, request.lParam, 4);
    return frame;
}

std::optional<CommandRequest> DecodeRequest(std::span<const std::uint8_t> frame) {
    if (frame.size() != kRequestSize) return std::nullopt;
    return CommandRequest{static_cast<std::uint32_t>(GetLe(frame.data(), 4)),
                          static_cast<std::uint32_t>(GetLe(frame.data() + 4, 4)),
                          static_cast<std::uint32_t>(GetLe(frame.data() + 8, 4))};
}

std::array<std::uint8_t, kAnswerSize> EncodeAnswer(std::int64_t answer) {
    std::array<std::uint8_t, kAnswerSize> frame{};
    PutLe(frame.data(), static_cast<std::uint64_t>(answer), kAnswerSize);
    return frame;
}

std::optional<std::int64_t> DecodeAnswer(std::span<const std::uint8_t> frame) {
    if (frame.size() != kAnswerSize) return std::nullopt;
    return static_cast<std::int64_t>(GetLe(frame.data(), kAnswerSize));
}

EngineRequest ClassifyEngineRequest(const CommandRequest& request) {
    switch (request.message) {
        case WM_ENGINE_COMMAND:
            switch (request.wParam) {
                case CMD_PREV_WALL:
                    return EngineRequest::ChangePrevious;
                case CMD_NEXT_WALL:
                    return EngineRequest::ChangeNext;
                case CMD_SHOW_UI:
                    return EngineRequest::ShowSettings;
                default:
                    return EngineRequest::Ignored;
            }
        case WM_ENGINE_UPTIME:
            return EngineRequest::QueryUptime;
        case WM_ENGINE_RELOAD:
            return EngineRequest::Reload;
        case WM_CLOSE:
            return EngineRequest::Close;
        default:
            return EngineRequest::Ignored;
    }
}

std::int64_t UptimeAnswer(std::uint64_t nowTick, std::uint64_t startTick) {
    return static_cast<std::uint32_t>(nowTick - startTick);
}

}  // namespace kestrine::protocol
