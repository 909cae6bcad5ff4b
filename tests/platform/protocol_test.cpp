#include "common/command_protocol.h"

#include <gtest/gtest.h>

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
        {{WM_ENGINE_COMMAND, 23435, 0}, EngineRequest::Ignored},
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
