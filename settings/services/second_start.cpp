#include "settings/services/second_start.h"

#include <thread>

namespace kestrine::settings {

TSecondStart HandOverToFirstCopy(const TFirstCopy& copy, std::chrono::milliseconds patience,
                                 std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (copy.raise()) return TSecondStart::Raised;
        if (copy.takeOver()) return TSecondStart::TookOver;
        if (std::chrono::steady_clock::now() >= deadline) return TSecondStart::NoAnswer;
        std::this_thread::sleep_for(pause);
    }
}

protocol::CommandRequest SecondStartRaiseRequest(const char* activationToken,
                                                 const char* startupId) {
    if (activationToken && protocol::IsTransferableToken(activationToken)) {
        return protocol::RaiseRequest(protocol::kXdgActivationToken, activationToken);
    }
    if (startupId && protocol::IsTransferableToken(startupId)) {
        return protocol::RaiseRequest(protocol::kStartupNotifyId, startupId);
    }
    return protocol::RaiseRequest(0, "");
}

}  // namespace kestrine::settings
