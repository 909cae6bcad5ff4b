#include "engine/core/info_preview.h"

#include "common/list_files.h"

namespace kestrine::engine {

bool PreviewPageShown(int32_t count) {
    return count > 2;
}

Neighbours NeighbourPositions(int32_t index, int32_t count) {
    return {WrapListPosition(int64_t(index) - 1, count),
            WrapListPosition(int64_t(index) + 1, count)};
}

ScreenPoint InfoWindowPosition(const ScreenRect& workArea, int outerWidth, int outerHeight) {
    return {workArea.x + workArea.width - outerWidth - 10,
            workArea.y + workArea.height - outerHeight - 10};
}

bool PointInside(const ScreenRect& rect, ScreenPoint point) {
    return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y &&
           point.y <= rect.y + rect.height;
}

std::string PreviewPathText(const Texts& texts, const std::string& current, const std::string& next,
                            const std::string& previous) {
    return texts.text("CurrentWall") + ": " + current + "\r\n" + texts.text("NextWall") + ": " +
           next + "\r\n" + texts.text("PrevWall") + ": " + previous;
}

}  // namespace kestrine::engine
