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

}  // namespace kestrine::settings
