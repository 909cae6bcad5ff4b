#include "common/command_protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrine::protocol {
namespace {

TEST(CommandProtocol, RequestFramesAreThreeLittleEndianNumbers) {
    struct Case {
        CommandRequest request;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {{WM_ENGINE_UPTIME, 0, 0}, {0x02, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{WM_ENGINE_COMMAND, CMD_NEXT_WALL, 7}, {0x01, 0x80, 0, 0, 0x89, 0x5B, 0, 0, 7, 0, 0, 0}},
        {{WM_CLOSE, 0xFFFFFFFF, 0x80000000}, {16, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80}},
    };
    for (const Case& c : cases) {
        auto frame = EncodeRequest(c.request);
        EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.end()), c.bytes);
        EXPECT_EQ(DecodeRequest(c.bytes), c.request);
    }
}

TEST(CommandProtocol, FramesOfAnyOtherLengthAreRefused) {
    std::vector<std::uint8_t> bytes(kRequestSize + 1, 0x11);
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        std::span<const std::uint8_t> frame(bytes.data(), size);
        EXPECT_EQ(DecodeRequest(frame).has_value(), size == kRequestSize) << "size " << size;
        EXPECT_EQ(DecodeAnswer(frame).has_value(), size == kAnswerSize) << "size " << size;
    }
}

// The three numbers of a request as bytes, and `tail` after them.
std::vector<std::uint8_t> Frame(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam,
                                const std::string& tail = {}) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t n : {message, wParam, lParam}) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(CommandProtocol, RaiseRequestsCarryABoundedPrintableToken) {
    const std::string longest(kMaxTokenLength, 'z');
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<CommandRequest> want;
    };
    const Case cases[] = {
        {"plain raise of older senders", Frame(WM_RAISE_WINDOW, 0, 0),
         CommandRequest{WM_RAISE_WINDOW, 0, 0}},
        {"activation token", Frame(WM_RAISE_WINDOW, kXdgActivationToken, 5, "a1:B~"),
         CommandRequest{WM_RAISE_WINDOW, kXdgActivationToken, 5, "a1:B~"}},
        {"startup id", Frame(WM_RAISE_WINDOW, kStartupNotifyId, 10, "foot-_TIME"),
         CommandRequest{WM_RAISE_WINDOW, kStartupNotifyId, 10, "foot-_TIME"}},
        {"longest token", Frame(WM_RAISE_WINDOW, kXdgActivationToken, kMaxTokenLength, longest),
         CommandRequest{WM_RAISE_WINDOW, kXdgActivationToken, kMaxTokenLength, longest}},
        {"token kind in another message stays three numbers",
         Frame(WM_ENGINE_COMMAND, kXdgActivationToken, 5),
         CommandRequest{WM_ENGINE_COMMAND, kXdgActivationToken, 5}},
        {"other wParam of a raise stays three numbers", Frame(WM_RAISE_WINDOW, 1, 2),
         CommandRequest{WM_RAISE_WINDOW, 1, 2}},
        {"empty token", Frame(WM_RAISE_WINDOW, kXdgActivationToken, 0), std::nullopt},
        {"token one byte too long",
         Frame(WM_RAISE_WINDOW, kXdgActivationToken, kMaxTokenLength + 1, longest + "z"),
         std::nullopt},
        {"huge announced length", Frame(WM_RAISE_WINDOW, kStartupNotifyId, 0xFFFFFFFF, "abc"),
         std::nullopt},
        {"token shorter than announced", Frame(WM_RAISE_WINDOW, kXdgActivationToken, 5, "abcd"),
         std::nullopt},
        {"token longer than announced", Frame(WM_RAISE_WINDOW, kXdgActivationToken, 3, "abcd"),
         std::nullopt},
        {"space", Frame(WM_RAISE_WINDOW, kXdgActivationToken, 3, "a b"), std::nullopt},
        {"NUL", Frame(WM_RAISE_WINDOW, kXdgActivationToken, 3, std::string("a\0b", 3)),
         std::nullopt},
        {"line break", Frame(WM_RAISE_WINDOW, kStartupNotifyId, 3, "ab\n"), std::nullopt},
        {"DEL", Frame(WM_RAISE_WINDOW, kXdgActivationToken, 3, "ab\x7f"), std::nullopt},
        {"not ASCII", Frame(WM_RAISE_WINDOW, kXdgActivationToken, 3, "a\xC3\xA9"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeRequest(c.bytes), c.want) << c.name;
        const std::optional<std::size_t> size =
            RequestSize(std::span(c.bytes).first<kRequestSize>());
        if (c.want) {
            EXPECT_EQ(size, c.bytes.size()) << c.name;
            EXPECT_EQ(EncodeRequest(*c.want), c.bytes) << c.name;
        }
    }
}

TEST(CommandProtocol, ARaiseRequestLeavesOutATokenThatCannotTravel) {
    struct Case {
        std::uint32_t kind;
        std::string token;
        CommandRequest want;
    };
    const Case cases[] = {
        {kXdgActivationToken, "tok-1", {WM_RAISE_WINDOW, kXdgActivationToken, 5, "tok-1"}},
        {kStartupNotifyId, "id_TIME9", {WM_RAISE_WINDOW, kStartupNotifyId, 8, "id_TIME9"}},
        {kXdgActivationToken, "", {WM_RAISE_WINDOW, 0, 0}},
        {kXdgActivationToken, "two words", {WM_RAISE_WINDOW, 0, 0}},
        {kStartupNotifyId, std::string(kMaxTokenLength + 1, 'x'), {WM_RAISE_WINDOW, 0, 0}},
        {12345, "tok-1", {WM_RAISE_WINDOW, 0, 0}},
    };
    for (const Case& c : cases) {
        const CommandRequest request = RaiseRequest(c.kind, c.token);
        EXPECT_EQ(request, c.want) << c.token;
        EXPECT_EQ(DecodeRequest(EncodeRequest(request)), c.want) << c.token;
    }
}

TEST(CommandProtocol, AnswersAreSignedSixtyFourBitLittleEndian) {
    struct Case {
        std::int64_t answer;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {4294967295, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {INT64_MIN, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {0x0102030405060708, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        auto frame = EncodeAnswer(c.answer);
        EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.end()), c.bytes);
        EXPECT_EQ(DecodeAnswer(c.bytes), c.answer);
    }
}

TEST(CommandProtocol, EngineRequestsIgnoreLParamAndUnknownValues) {
    struct Case {
        CommandRequest request;
        EngineRequest want;
    };
    const Case cases[] = {
        {{WM_ENGINE_COMMAND, CMD_PREV_WALL, 0}, EngineRequest::ChangePrevious},
        {{WM_ENGINE_COMMAND, CMD_NEXT_WALL, 99}, EngineRequest::ChangeNext},
        {{WM_ENGINE_COMMAND, CMD_SHOW_UI, 0}, EngineRequest::ShowSettings},
        {{WM_ENGINE_COMMAND, 0, 0}, EngineRequest::Ignored},
        {{WM_ENGINE_COMMAND, CMD_CONFIGURE_HOT_KEYS, 0}, EngineRequest::ConfigureHotKeys},
        {{WM_ENGINE_COMMAND, 23436, 0}, EngineRequest::Ignored},
        {{WM_ENGINE_UPTIME, 12, 34}, EngineRequest::QueryUptime},
        {{WM_ENGINE_RELOAD, 0, 1}, EngineRequest::Reload},
        {{WM_CLOSE, 0, 0}, EngineRequest::Close},
        {{786, CMD_NEXT_WALL, 0}, EngineRequest::Ignored},
        {{0, 0, 0}, EngineRequest::Ignored},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyEngineRequest(c.request), c.want)
            << "message " << c.request.message << " wParam " << c.request.wParam;
    }
}

TEST(CommandProtocol, UptimeWrapsModuloTwoToThe32) {
    struct Case {
        std::uint64_t now, start;
        std::int64_t want;
    };
    const Case cases[] = {
        {1000, 1000, 0},
        {1001, 1000, 1},
        {1000 + 0xFFFFFFFFull, 1000, 0xFFFFFFFF},
        {1000 + 0x100000000ull, 1000, 0},
        {1000 + 0x100000005ull, 1000, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UptimeAnswer(c.now, c.start), c.want) << c.now << " - " << c.start;
    }
}

}  // namespace
}  // namespace kestrine::protocol
