/*
 * Walks the list from the last shown position and picks one position per monitor. Each monitor
 * starts one step after the previous monitor's pick, with NextListPosition deciding what a step
 * is. Nothing is stored here: the caller gets the positions and the new index back.
 */
#include "engine/core/picture_set.h"

#include <map>

#include "common/list_files.h"

namespace kestrine::engine {

Shape ShapeOf(int32_t width, int32_t height) {
    if (width > height) return Shape::Wide;
    if (height > width) return Shape::Tall;
    return Shape::Square;
}

bool Fits(Shape monitor, std::optional<Shape> picture) {
    if (monitor == Shape::Square) return true;
    return picture && (*picture == Shape::Square || *picture == monitor);
}

PictureSet ChoosePictureSet(const SetStep& step, const std::vector<Shape>& monitors,
                            bool matchShape,
                            const std::function<std::optional<Shape>(int32_t)>& shapeAt) {
    const auto move = [&](int32_t position, kestrine::ChangeDirection direction) {
        return NextListPosition(position, step.entries, step.changeType, direction);
    };
    const auto ahead = [&](int32_t position) {
        return move(position, kestrine::ChangeDirection::Next);
    };
    // A position's shape is asked once a change, however often it is looked at.
    std::map<int32_t, std::optional<Shape>> known;
    const auto shape = [&](int32_t position) {
        // An unknown shape is remembered too, so it is not asked for again either.
        auto [at, added] = known.try_emplace(position);
        if (added) at->second = shapeAt(position);
        return at->second;
    };

    int32_t position = step.index;
    if (step.direction == ChangeDirection::Previous) {
        // Twice the monitor count: once over the set now shown, once over the one before. In plain
        // list order with two monitors and index 7, this goes back to 3, and the loop below then
        // picks 4 and 5.
        for (std::size_t n = 0; n < 2 * monitors.size(); ++n) {
            position = move(position, kestrine::ChangeDirection::Previous);
        }
    }
    PictureSet set;
    for (Shape monitor : monitors) {
        position = ahead(position);
        if (matchShape && monitor != Shape::Square) {
            int32_t look = position;
            // The first look is at the next position itself. If none of the looks fits, position
            // is unchanged and the monitor takes that next picture whatever its shape.
            for (int32_t n = 0; n < kShapeLookAhead; ++n, look = ahead(look)) {
                if (Fits(monitor, shape(look))) {
                    position = look;
                    break;
                }
            }
        }
        set.positions.push_back(position);
    }
    set.index = position;
    return set;
}

}  // namespace kestrine::engine
