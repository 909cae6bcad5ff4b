#include "common/command_protocol.h"

#include <algorithm>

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

bool CarriesToken(std::uint32_t message, std::uint32_t wParam) {
    return message == WM_RAISE_WINDOW &&
           (wParam == kXdgActivationToken || wParam == kStartupNotifyId);
}

}  // namespace

bool IsTransferableToken(std::string_view token) {
    if (token.empty() || token.size() > kMaxTokenLength) return false;
    for (const char c : token) {
        if (c <= ' ' || c > '~') return false;
    }
    return true;
}

CommandRequest RaiseRequest(std::uint32_t kind, std::string_view token) {
    if (!CarriesToken(WM_RAISE_WINDOW, kind) || !IsTransferableToken(token)) {
        return {WM_RAISE_WINDOW, 0, 0, {}};
    }
    return {WM_RAISE_WINDOW, kind, static_cast<std::uint32_t>(token.size()), std::string(token)};
}

std::optional<std::size_t> RequestSize(std::span<const std::uint8_t, kRequestSize> header) {
    const auto message = static_cast<std::uint32_t>(GetLe(header.data(), 4));
    const auto wParam = static_cast<std::uint32_t>(GetLe(header.data() + 4, 4));
    if (!CarriesToken(message, wParam)) return kRequestSize;
    const std::uint64_t length = GetLe(header.data() + 8, 4);
    if (length == 0 || length > kMaxTokenLength) return std::nullopt;
    return kRequestSize + static_cast<std::size_t>(length);
}

std::vector<std::uint8_t> EncodeRequest(const CommandRequest& request) {
    const bool carries = CarriesToken(request.message, request.wParam);
    std::vector<std::uint8_t> frame(kRequestSize + (carries ? request.token.size() : 0));
    PutLe(frame.data(), request.message, 4);
    PutLe(frame.data() + 4, request.wParam, 4);
    PutLe(frame.data() + 8, carries ? request.token.size() : request.lParam, 4);
    if (carries) {
        std::copy(request.token.begin(), request.token.end(), frame.begin() + kRequestSize);
    }
    return frame;
}

std::optional<CommandRequest> DecodeRequest(std::span<const std::uint8_t> frame) {
    if (frame.size() < kRequestSize) return std::nullopt;
    const std::optional<std::size_t> size = RequestSize(frame.first<kRequestSize>());
    if (!size || frame.size() != *size) return std::nullopt;
    CommandRequest request{static_cast<std::uint32_t>(GetLe(frame.data(), 4)),
                           static_cast<std::uint32_t>(GetLe(frame.data() + 4, 4)),
                           static_cast<std::uint32_t>(GetLe(frame.data() + 8, 4)),
                           {}};
    if (*size == kRequestSize) return request;
    request.token.assign(frame.begin() + kRequestSize, frame.end());
    if (!IsTransferableToken(request.token)) return std::nullopt;
    return request;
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
                case CMD_CONFIGURE_HOT_KEYS:
                    return EngineRequest::ConfigureHotKeys;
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
