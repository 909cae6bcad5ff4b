// A second start that meets a first copy still starting up.
#include "settings/services/second_start.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrine::settings {
namespace {

using namespace std::chrono_literals;

TEST(SecondStart, WaitsForTheFirstCopyToAnswerOrEnd) {
    struct Case {
        const char* what;
        int raisedOnTry;    // 0: never
        int lockFreeOnTry;  // 0: never
        TSecondStart want;
    };
    const Case cases[] = {
        {"first copy already up", 1, 0, TSecondStart::Raised},
        {"first copy not listening yet", 4, 0, TSecondStart::Raised},
        {"first copy ended meanwhile", 0, 3, TSecondStart::TookOver},
        {"first copy hangs", 0, 0, TSecondStart::NoAnswer},
    };
    for (const Case& c : cases) {
        int tries = 0;
        TFirstCopy copy;
        copy.raise = [&] { return ++tries == c.raisedOnTry; };
        copy.takeOver = [&] { return tries == c.lockFreeOnTry; };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(HandOverToFirstCopy(copy, 200ms, 5ms), c.want) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.what;
        if (c.want == TSecondStart::NoAnswer) {
            EXPECT_GT(tries, 3) << c.what;
        }
    }
}

TEST(SecondStart, PassesOnTheLaunchersTokenThatCanTravel) {
    using protocol::CommandRequest;
    using protocol::kStartupNotifyId;
    using protocol::kXdgActivationToken;
    using protocol::WM_RAISE_WINDOW;
    const std::string tooLong(protocol::kMaxTokenLength + 1, 'x');
    struct Case {
        const char* activationToken;
        const char* startupId;
        CommandRequest want;
    };
    const Case cases[] = {
        {nullptr, nullptr, {WM_RAISE_WINDOW, 0, 0}},
        {"", "", {WM_RAISE_WINDOW, 0, 0}},
        {"wl-42", nullptr, {WM_RAISE_WINDOW, kXdgActivationToken, 5, "wl-42"}},
        {"wl-42", "x11_TIME7", {WM_RAISE_WINDOW, kXdgActivationToken, 5, "wl-42"}},
        {nullptr, "x11_TIME7", {WM_RAISE_WINDOW, kStartupNotifyId, 9, "x11_TIME7"}},
        {"bad token", "x11_TIME7", {WM_RAISE_WINDOW, kStartupNotifyId, 9, "x11_TIME7"}},
        {tooLong.c_str(), "with\ttab", {WM_RAISE_WINDOW, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SecondStartRaiseRequest(c.activationToken, c.startupId), c.want)
            << (c.activationToken ? c.activationToken : "(none)") << " / "
            << (c.startupId ? c.startupId : "(none)");
    }
}

}  // namespace
}  // namespace kestrine::settings
