#include "engine/core/picture_set.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kestrine::engine {
namespace {

constexpr auto W = Shape::Wide;
constexpr auto T = Shape::Tall;
constexpr auto S = Shape::Square;

TEST(PictureSet, PositionsForEachMonitor) {
    struct Case {
        const char* what;
        SetStep step;
        std::vector<Shape> monitors;
        bool match;
        std::map<int32_t, Shape> shapes;  // positions not named: unknown
        std::vector<int32_t> positions;
        int32_t index;
    };
    const ChangeDirection next = ChangeDirection::Next, previous = ChangeDirection::Previous;
    const Case cases[] = {
        {"forward, one per monitor", {0, 5, 0, next}, {W, W}, false, {}, {1, 2}, 2},
        {"wraps at the end", {4, 5, 0, next}, {W, W, W}, false, {}, {0, 1, 2}, 2},
        {"backward order", {2, 5, 1, next}, {W, W}, false, {}, {1, 0}, 0},
        {"shuffled order goes forward", {1, 5, 2, next}, {W, W}, false, {}, {2, 3}, 3},
        {"previous: the set before", {4, 6, 0, previous}, {W, W}, false, {}, {1, 2}, 2},
        {"previous wraps", {1, 6, 0, previous}, {W, W}, false, {}, {4, 5}, 5},
        {"previous in backward order", {1, 6, 1, previous}, {W, W}, false, {}, {4, 3}, 3},
        {"previous with one monitor is one back", {3, 6, 0, previous}, {W}, false, {}, {2}, 2},
        {"a portrait monitor passes over wide pictures",
         {0, 6, 0, next},
         {W, T},
         true,
         {{1, W}, {2, W}, {3, T}, {4, W}},
         {1, 3},
         3},
        {"no shape without matching", {0, 6, 0, next}, {W, T}, false, {{1, W}, {2, W}}, {1, 2}, 2},
        {"nothing fits: the next picture",
         {0, 30, 0, next},
         {T},
         true,
         {{1, W}, {2, W}, {21, T}},
         {1},
         1},
        {"the twentieth picture is still looked at",
         {0, 30, 0, next},
         {T},
         true,
         {{20, T}},
         {20},
         20},
        {"a square picture fits a portrait monitor", {0, 5, 0, next}, {T}, true, {{1, S}}, {1}, 1},
        {"a square monitor takes any picture", {0, 5, 0, next}, {S}, true, {}, {1}, 1},
        {"an unknown size fits no shape", {0, 5, 0, next}, {W}, true, {{2, W}}, {2}, 2},
        {"later monitors go on after the last one used",
         {0, 8, 0, next},
         {T, W},
         true,
         {{1, W}, {2, W}, {3, T}, {4, W}},
         {3, 4},
         4},
    };
    for (const Case& c : cases) {
        const PictureSet set =
            ChoosePictureSet(c.step, c.monitors, c.match, [&](int32_t p) -> std::optional<Shape> {
                auto at = c.shapes.find(p);
                if (at == c.shapes.end()) return std::nullopt;
                return at->second;
            });
        EXPECT_EQ(set.positions, c.positions) << c.what;
        EXPECT_EQ(set.index, c.index) << c.what;
    }
}

TEST(PictureSet, ShapesOfSizes) {
    EXPECT_EQ(ShapeOf(1920, 1080), W);
    EXPECT_EQ(ShapeOf(1080, 1920), T);
    EXPECT_EQ(ShapeOf(500, 500), S);
    EXPECT_FALSE(Fits(T, std::nullopt));
    EXPECT_TRUE(Fits(S, std::nullopt));
    EXPECT_FALSE(Fits(W, T));
}

// Next after previous comes back to the set shown before.
TEST(PictureSet, PreviousThenNextReturns) {
    const auto any = [](int32_t) -> std::optional<Shape> { return std::nullopt; };
    const PictureSet shown = ChoosePictureSet({0, 7, 0, ChangeDirection::Next}, {W, W}, false, any);
    const PictureSet after =
        ChoosePictureSet({shown.index, 7, 0, ChangeDirection::Next}, {W, W}, false, any);
    const PictureSet back =
        ChoosePictureSet({after.index, 7, 0, ChangeDirection::Previous}, {W, W}, false, any);
    EXPECT_EQ(back.positions, shown.positions);
    EXPECT_EQ(back.index, shown.index);
}

}  // namespace
}  // namespace kestrine::engine
