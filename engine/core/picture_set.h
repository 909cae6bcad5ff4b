// Which list positions one change gives the monitors when each shows its own
// picture: the next ones in the change order, one per monitor in monitor order,
// a portrait monitor taking a portrait picture and a landscape one a landscape
// picture where one lies close enough ahead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/types.h"

namespace kestrine::engine {

enum class Shape { Wide, Tall, Square };

Shape ShapeOf(int32_t width, int32_t height);

// A square picture fits every monitor, every picture a square monitor; a
// picture of unknown shape fits no monitor that has one.
bool Fits(Shape monitor, std::optional<Shape> picture);

// How many pictures a monitor looks at for one of its shape.
inline constexpr int32_t kShapeLookAhead = 20;

struct SetStep {
    int32_t index = 0;    // the position last shown ("Index")
    int32_t entries = 0;  // list entries, above 0
    int32_t changeType = 0;
    ChangeDirection direction = ChangeDirection::Next;
};

struct PictureSet {
    std::vector<int32_t> positions;  // one per monitor, in monitor order
    int32_t index = 0;               // the new "Index": the last position used
};

// Previous goes back a whole set: the set that ended as many positions before
// `index` as there are monitors. Passed-over positions are not shown in this
// change. `shapeAt` gives a list position's picture shape, nullopt when unknown.
PictureSet ChoosePictureSet(const SetStep& step, const std::vector<Shape>& monitors,
                            bool matchShape,
                            const std::function<std::optional<Shape>(int32_t)>& shapeAt);

}  // namespace kestrine::engine
